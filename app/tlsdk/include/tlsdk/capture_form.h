// The capture form as the frame sees it: the main window's central widget, with the scene tool bar
// above a content row of central widgets and, at its right edge, the capture tool bar; recordings
// start and end here. The capture workflow makes the form; the program installs its maker on the
// application object, so that the frame holds the form without knowing its class. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QDialog;
class QToolBar;

namespace tlcore {
class DeviceActor;
}

namespace tlsdk {

class ICaptureForm : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Keeps the tool bar and puts it at the top of the form, above the content row.
  virtual void SetSceneToolBar(QToolBar* toolBar) = 0;
  // At index 0 of the content row, left of the capture tool bar.
  virtual void InsertCentralWidget(QWidget* widget) = 0;

  // Starts recording every actor's device data into the file; false when refused (the form shows
  // why). Ends the running recording; nothing when none runs.
  virtual bool BeginRecord(const QString& rawFilePath) = 0;
  virtual void EndRecord() = 0;
  virtual bool IsRecording() const = 0;

  // The actor rows' commands: connect the actor's device again, zero the actor.
  virtual void ReconnectActor(tlcore::DeviceActor* actor) = 0;
  virtual void ZeroOutActor(tlcore::DeviceActor* actor) = 0;

  virtual QToolBar* sceneToolBar() const = 0;
  virtual QToolBar* captureToolBar() const = 0;

 signals:
  void OnBeginRecord(QString strPath);
  void OnEndRecord(QString strPath);
};

// What the capture workflow puts into the main window; the program installs it on the application
// object before the window is made. An empty function leaves its part out.
struct CaptureWorkflow {
  // The capture form, a child of the main window.
  std::function<ICaptureForm*(QWidget* parent)> createForm;
  // The joint/sensor map generator dialog, without a parent; the main window runs it modally.
  std::function<std::unique_ptr<QDialog>()> createBoneMapGenerator;
};

}  // namespace tlsdk
