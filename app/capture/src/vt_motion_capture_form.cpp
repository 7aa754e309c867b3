#include "capture/vt_motion_capture_form.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "tlbase/vt_settings.h"
#include "tlsdk/application_host.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/tl_application.h"
#include "widgets/q_tool_bar_ex.h"

namespace {

// The application's host, through the running framework; null outside the application.
tlsdk::IApplicationHost* host() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  return framework ? framework->host() : nullptr;
}

}  // namespace

VTMotionCaptureForm::VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags)
    : tlsdk::ICaptureForm(parent, flags) {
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
  if (tlsdk::IApplicationHost* application = host()) {
    tlsdk::ApplicationEvents events;
    events.languageChanged = [this] { OnTranslate(); };
    application->connectEvents(this, events);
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
  tlsdk::IApplicationHost* application = host();
  if (application == nullptr || actor == nullptr) return;
  application->showStatusMessage(tr("Reconnecting"), 0, true, true);
  VTSettings* settings = VTSettings::application();
  const std::uint32_t gyroType =
      settings ? settings->uintValue("Settings/Advanced/gyroType", 2) : 2;
  application->backend()->reconnectDevice(actor, gyroType);
}

void VTMotionCaptureForm::ZeroOutActor(tlcore::DeviceActor* actor) {
  tlsdk::IApplicationHost* application = host();
  if (application != nullptr && actor != nullptr) application->backend()->zeroOutActor(actor);
}

// The sidecar of a recording: the path with its last four characters (".raw") replaced.
static QString parameterFilePath(const QString& rawFilePath) {
  return rawFilePath.left(rawFilePath.size() - 4) + ".xml";
}

bool VTMotionCaptureForm::BeginRecord(const QString& rawFilePath) {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  tlsdk::IApplicationHost* application = host();
  // The boxes below are the GUI manager's, which comes with the main window.
  if (!application || !application->mainWindow() || recording_) return false;
  HostBackend* backend = application->backend();
  if (!backend->hasDeviceActor()) {
    application->messageBox(tr("There is no device connecting."), 2, nullptr);
    return false;
  }
  const QStringList unsupported = backend->actorsWithoutCombination();
  if (!unsupported.isEmpty()) {
    application->messageBox(
        tr("Recording can not start, because actor %1 is not in a supported combination mode.")
            .arg(unsupported.first()),
        2, nullptr);
    return false;
  }
  if (application->messageBox(
          tr("Some paremeters will be locked during recording, are you ready to record?"), 1,
          nullptr) == QMessageBox::No) {
    return false;
  }
  // The record-settings dialog that names a recording comes with the capture tool bar; until
  // then a recording needs its path.
  if (rawFilePath.isEmpty() || !backend->startRecording(rawFilePath)) return false;
  recording_ = true;
  recordPath_ = rawFilePath;
  framework->setRecordState(1);
  emit OnBeginRecord(rawFilePath);
  if (tlsdk::DeviceParameterStore* parameters = framework->deviceParameters()) {
    parameters->exportTo(backend->parameterActors(), parameterFilePath(rawFilePath));
  }
  return true;
}

void VTMotionCaptureForm::EndRecord() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  tlsdk::IApplicationHost* application = host();
  if (!recording_ || !application) return;
  framework->setRecordState(2);
  application->backend()->stopRecording();
  recording_ = false;
  const QString path = recordPath_;
  recordPath_.clear();
  const QString workDirectory = application->workDirectory();
  const QFileInfo file(path);
  if (!workDirectory.isEmpty() && file.absoluteDir() != QDir(workDirectory)) {
    application->openWorkDirectory(file.absolutePath(), file.fileName());
  }
  framework->setRecordState(0);
  emit OnEndRecord(path);
}

void VTMotionCaptureForm::OnTranslate() {
  for (const auto& setText : textFunctions_) setText();
}
