// The hint shown when a hub's sensors form no supported combination: a picture of the supported
// combinations on which the markers of the bones the hub's sensors are bound to light up, with
// "Reconnect" and "Continue". The template follows the language ("zh_cn" has its own). The
// equipment delegate makes it on its stack for one question. GUI thread only.
#pragma once

#include <QDialog>

#include <vector>

#include "modelview/model_view.h"

class QPushButton;

namespace tlcore {
class DeviceActor;
}

// Every bone marker starts hidden at level 3 (green); the dialog shows those of bound bones.
class ModeMatchHintModelView : public ModelView {
  Q_OBJECT

 public:
  explicit ModeMatchHintModelView(QWidget* parent = nullptr);

  void registerNode(NodeBase* node) override;
};

class ModeMatchHintDlg : public QDialog {
  Q_OBJECT

 public:
  explicit ModeMatchHintDlg(QWidget* parent = nullptr);

  // Shows the markers of the bones the actor's equipment's sensors are bound to and runs the
  // dialog through the UI manager's modal runner: 0 when "Reconnect" was pressed, 1 when
  // "Continue" was or the dialog was closed otherwise.
  int ExecForActor(tlcore::DeviceActor* actor);
  // Shows, on every figure, the markers whose bone ((id mod 200) - 1) is one of bones.
  void ShowSensorNodes(const std::vector<int>& bones);

  ModeMatchHintModelView* modelView() const { return modelView_; }

 protected:
  // The model view always covers its container.
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void on_bthReconnect_clicked();
  void on_btnContinue_clicked();

 private:
  QWidget* container_ = nullptr;
  QPushButton* reconnectButton_ = nullptr;
  QPushButton* continueButton_ = nullptr;
  ModeMatchHintModelView* modelView_ = nullptr;
  int answer_ = 1;
};
