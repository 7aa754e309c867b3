// The data visualiser's dock content: the configuration column left of the plot. It follows the
// current actor (its joints fill the table and its frames alone are plotted), the play
// controller's files and the dock's visibility (collecting only while shown). GUI thread only.
#pragma once

#include <QStringList>
#include <QWidget>

#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/dock_panel.h"

class VTDataVlCanvasWidget;
class VTDataVlConfigWidget;

namespace tlcore {
namespace solver {
class OutputPipe;
class OutputSettings;
}  // namespace solver
}  // namespace tlcore

class VTDataVlPanel : public QWidget,
                      public tlcore::solver::ActorsManager::IDelegate,
                      public tlcore::solver::PlayController::IDelegate,
                      public tlsdk::DockPanel::IDelegate {
  Q_OBJECT

 public:
  VTDataVlPanel(tlcore::solver::ActorsManager* actors, tlcore::solver::OutputPipe* pipe,
                tlcore::solver::OutputSettings* settings, QWidget* parent = nullptr);
  ~VTDataVlPanel() override;

  void setupWidgets();
  void retranslate();

  void OnCurrentActorChanged(tlcore::solver::Actor* newActor, tlcore::solver::Actor* oldActor,
                             tlcore::solver::ActorsManager*) override;
  void OnFileOpened(const std::string& path, int kind, tlcore::solver::PlayController*) override;
  void OnFileClosing(int reason, tlcore::solver::PlayController*) override;
  void onPanelHidden(tlsdk::DockPanel*) override;
  void onPanelShown(tlsdk::DockPanel*) override;

  VTDataVlCanvasWidget* plot() const { return plot_; }
  VTDataVlConfigWidget* column() const { return column_; }

 public slots:
  void initSensorNames();

 private:
  void followCurrentActor();

  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::OutputPipe* pipe_;
  tlcore::solver::OutputSettings* settings_;
  VTDataVlConfigWidget* column_ = nullptr;
  VTDataVlCanvasWidget* plot_ = nullptr;
  QStringList names_;
};
