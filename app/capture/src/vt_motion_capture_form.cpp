#include "capture/vt_motion_capture_form.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "host/language_manager.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/tl_application.h"
#include "widgets/q_tool_bar_ex.h"

VTMotionCaptureForm::VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
  formLayout_ = new QVBoxLayout(this);
  formLayout_->setContentsMargins(0, 0, 0, 0);
  formLayout_->setSpacing(0);
  auto* content = new QWidget(this);
  contentLayout_ = new QHBoxLayout(content);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);

  toolBar_ = new QToolBarEx(QString(), content);
  toolBar_->setObjectName("MotionCaptureToolBar");
  toolBar_->setIconSize(QSize(32, 32));
  toolBar_->setOrientation(Qt::Vertical);
  toolBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  textFunctions_.push_back([this] { toolBar_->setWindowTitle(tr("&Motion Capture Toolbar")); });
  contentLayout_->addWidget(toolBar_);
  formLayout_->addWidget(content);

  OnTranslate();
  TellurApplication* app = TellurApplication::instance();
  if (app && app->languageManager()) {
    connect(app->languageManager(), &LanguageManager::LanguageChanged, this,
            &VTMotionCaptureForm::OnTranslate);
  }
}

QToolBar* VTMotionCaptureForm::captureToolBar() const { return toolBar_; }

void VTMotionCaptureForm::SetSceneToolBar(QToolBar* toolBar) {
  sceneToolBar_ = toolBar;
  formLayout_->insertWidget(0, toolBar);
}

void VTMotionCaptureForm::InsertCentralWidget(QWidget* widget) {
  contentLayout_->insertWidget(0, widget);
}

void VTMotionCaptureForm::ReconnectActor(tlcore::DeviceActor* actor) {
  TellurApplication* app = TellurApplication::instance();
  if (app == nullptr || actor == nullptr) return;
  if (app->guiManager()) app->guiManager()->showStatusMessage(tr("Reconnecting"), 0);
  const std::uint32_t gyroType =
      app->settings() ? app->settings()->uintValue("Settings/Advanced/gyroType", 2) : 2;
  app->backend()->reconnectDevice(actor, gyroType);
}

void VTMotionCaptureForm::ZeroOutActor(tlcore::DeviceActor* actor) {
  TellurApplication* app = TellurApplication::instance();
  if (app != nullptr && actor != nullptr) app->backend()->zeroOutActor(actor);
}

// The sidecar of a recording: the path with its last four characters (".raw") replaced.
static QString parameterFilePath(const QString& rawFilePath) {
  return rawFilePath.left(rawFilePath.size() - 4) + ".xml";
}

bool VTMotionCaptureForm::BeginRecord(const QString& rawFilePath) {
  TellurApplication* app = TellurApplication::instance();
  if (!app || !app->guiManager() || recording_) return false;
  VTGuiManager* gui = app->guiManager();
  HostBackend* backend = app->backend();
  if (!backend->hasDeviceActor()) {
    gui->messageBox(tr("There is no device connecting."), 2);
    return false;
  }
  const QStringList unsupported = backend->actorsWithoutCombination();
  if (!unsupported.isEmpty()) {
    gui->messageBox(
        tr("Recording can not start, because actor %1 is not in a supported combination mode.")
            .arg(unsupported.first()),
        2);
    return false;
  }
  if (gui->messageBox(
          tr("Some paremeters will be locked during recording, are you ready to record?"), 1) ==
      QMessageBox::No) {
    return false;
  }
  // The record-settings dialog that names a recording comes with the capture tool bar; until
  // then a recording needs its path.
  if (rawFilePath.isEmpty() || !backend->startRecording(rawFilePath)) return false;
  recording_ = true;
  recordPath_ = rawFilePath;
  app->setRecordState(1);
  emit OnBeginRecord(rawFilePath);
  if (tlsdk::TLApplication* framework = app->framework()) {
    framework->deviceParameters()->exportTo(backend->parameterActors(),
                                            parameterFilePath(rawFilePath));
  }
  return true;
}

void VTMotionCaptureForm::EndRecord() {
  TellurApplication* app = TellurApplication::instance();
  if (!recording_ || !app) return;
  app->setRecordState(2);
  app->backend()->stopRecording();
  recording_ = false;
  const QString path = recordPath_;
  recordPath_.clear();
  VTRecentRecorder* recent = app->recentRecorder();
  const QFileInfo file(path);
  if (recent && file.absoluteDir() != recent->workDirectory()) {
    recent->openWorkDirectory(file.absolutePath(), file.fileName());
  }
  app->setRecordState(0);
  emit OnEndRecord(path);
}

void VTMotionCaptureForm::OnTranslate() {
  for (const auto& setText : textFunctions_) setText();
}
