// The capture form: the main window's central widget. The scene tool bar stands above a content row
// that holds the central widgets (the 3D scene) and, at its right edge, the vertical capture tool
// bar. Recordings start and end here. It reaches the application through the module-host
// framework. GUI thread only.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "tlsdk/capture_form.h"

class QHBoxLayout;
class QToolBarEx;
class QVBoxLayout;

class VTMotionCaptureForm : public tlsdk::ICaptureForm {
  Q_OBJECT

 public:
  explicit VTMotionCaptureForm(QWidget* parent = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());

  // Keeps the tool bar and puts it at the top of the form, above the content row.
  void SetSceneToolBar(QToolBar* toolBar) override;
  // At index 0 of the content row, left of the capture tool bar.
  void InsertCentralWidget(QWidget* widget) override;

  // Starts recording every actor's device data into rawFilePath: refused with a warning while no
  // device actor exists or one has no supported sensor combination, and when the user declines
  // the question. Once started: record state 1, OnBeginRecord, and every actor's device
  // parameters written beside the recording (same name, ".xml").
  bool BeginRecord(const QString& rawFilePath) override;
  // Ends the running recording: record state 2, the file put in place, its folder made the work
  // directory when it is another, record state 0, OnEndRecord. Nothing when none runs.
  void EndRecord() override;
  bool IsRecording() const override { return recording_; }

  // The actor rows' commands. Reconnecting says "Reconnecting" on the status bar and connects the
  // actor's device again through its family's helper (a hub with the stored gyro type). Zeroing
  // asks a hub-family actor's hub and zeroes any other actor in the solver.
  void ReconnectActor(tlcore::DeviceActor* actor) override;
  void ZeroOutActor(tlcore::DeviceActor* actor) override;

  QToolBar* sceneToolBar() const override { return sceneToolBar_; }
  QToolBar* captureToolBar() const override;

 public slots:
  void OnTranslate();

 private:
  QToolBarEx* toolBar_ = nullptr;
  QVBoxLayout* formLayout_ = nullptr;
  QHBoxLayout* contentLayout_ = nullptr;
  bool recording_ = false;
  QString recordPath_;  // the running recording's path
  QToolBar* sceneToolBar_ = nullptr;
  std::vector<std::function<void()>> textFunctions_;
};
