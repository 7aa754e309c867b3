#include "host/tellur_application.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include "appcomm/app_comm_channel.h"
#include "frame_host.h"
#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_shortcut_manager.h"
#include "tlbase/process_statics.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/tl_application.h"

namespace {

const char kWindowIcon[] = ":/icon/AppInfo/KinodePro.ico";
// The name under which the quick-start guide and other companions find this program.
const char kNodeServerName[] = "ORVANE_TELLUR_KINODE_NODE_SVR";

}  // namespace

TellurApplication::TellurApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      backend_(std::make_unique<HostBackend>()),
      host_(std::make_unique<FrameHost>(*this)) {
  tlbase::registerCompiledResources();
  SetStyleSheet(0);
  setWindowIcon(QIcon(kWindowIcon));
}

TellurApplication::~TellurApplication() = default;

TellurApplication* TellurApplication::instance() {
  return qobject_cast<TellurApplication*>(QCoreApplication::instance());
}

void TellurApplication::setBackend(std::unique_ptr<HostBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<HostBackend>();
}

QString TellurApplication::rawFileArgument(const QStringList& arguments) {
  if (arguments.size() < 2 || arguments[1].startsWith('-')) return QString();
  const QFileInfo file(arguments[1]);
  if (!file.exists() || file.suffix().compare("raw", Qt::CaseInsensitive) != 0) return QString();
  return file.filePath();
}

bool TellurApplication::Initialize() {
  commandLineFile_ = rawFileArgument(arguments());
  started_ = false;
  processEvents();
  SetStyleSheet(0);
  setApplicationName("Tellur Kinode Pro");
  setOrganizationName("Orvane");
  setWindowIcon(QIcon(kWindowIcon));
  if (!settings_) {
    settings_ = new VTSettings(this);
    VTSettings::setApplication(settings_);
  }

  if (!appComm_) {
    AppCommChannel::Create(appComm_);
    // Started by no host, the program runs on its own: the result does not matter.
    appComm_->ConnectToHost(kNodeServerName, /*standaloneOk=*/true);
  }

  languageManager_ = new LanguageManager();
  languageManager_->initialize();

  if (!backend_->createSolver()) return false;

  recentRecorder_ = new VTRecentRecorder(this);
  shortcutManager_ = new VTShortCutManager();
  if (!framework_) framework_ = new tlsdk::TLApplication(moduleTable_, host_.get());
  return true;
}

bool TellurApplication::SetMainWindow(MainWindow* window) {
  mainWindow_ = window;
  // The GUI manager goes with the application object; it reaches the window through it.
  if (!guiManager_) guiManager_ = new VTGuiManager(this);
  backend_->initializePlayback();
  if (framework_) framework_->initialize();
  window->finishSetup();
  return true;
}

bool TellurApplication::Start() {
  if (!backend_->startDevices()) {
    qDebug() << "tlcore::EquipmentsManagerExt initialize failed!";
    return false;
  }
  mainWindow_->reapplyLayout();
  backend_->applySolverSettings();
  processEvents();
  if (!commandLineFile_.isEmpty()) OpenFile(commandLineFile_);
  started_ = true;
  if (settings_->boolValue("TELLUR_PRO_UILayout/EnableWelcomeShow", true)) {
    mainWindow_->ShowWelcome();
  }
  if (settings_->boolValue("UILayout3/EnableWizardShow", true)) mainWindow_->ShowQuickStartGuide();
  return true;
}

void TellurApplication::Shutdown() {
  backend_->closeRecording();
  if (framework_) framework_->uninitialize();
  backend_->stopDevices();
  backend_->releaseSolver();
  if (languageManager_) languageManager_->uninstallTranslator();
}

void TellurApplication::Release() {
  AppCommChannel::Release(appComm_);
  delete framework_;
  framework_ = nullptr;
  // The recent-file recorder stores its lists as it goes, while the settings store still exists.
  delete recentRecorder_;
  recentRecorder_ = nullptr;
  delete shortcutManager_;
  shortcutManager_ = nullptr;
  commandLineFile_.clear();
  delete languageManager_;
  languageManager_ = nullptr;
  mainWindow_ = nullptr;
}

bool TellurApplication::isRecording() const {
  return mainWindow_ && mainWindow_->captureForm() && mainWindow_->captureForm()->IsRecording();
}

QString TellurApplication::OpenFile(const QString& path) {
  if (isRecording() &&
      guiManager_->messageBoxWithDontShow(
          "TellurApplication::OpenFile",
          tr("Tellur is recording, open file will cause recording stop, continue anyway?"),
          1) == QMessageBox::No) {
    return QString();
  }
  QString file = path;
  if (file.isEmpty()) {
    file = QFileDialog::getOpenFileName(mainWindow_, tr("Open Raw File"),
                                        recentRecorder_->workDirectory().path(),
                                        tr("RAW Files (*.raw)"));
    if (file.isEmpty()) return QString();
  }
  if (!QFile::exists(file)) {
    guiManager_->messageBox(tr("This file does not exist."), 2);
    return QString();
  }
  if (backend_->isRecordingOpen(file)) {
    guiManager_->messageBox(tr("This file has already been opened."), 0);
    return QString();
  }
  // The recording's device parameters are written beside it: refuse a folder that takes no file.
  const QFileInfo info(file);
  QFile sibling(info.absoluteDir().filePath(info.completeBaseName() + ".xml"));
  const bool existed = sibling.exists();
  if (!sibling.open(QIODevice::WriteOnly | QIODevice::Append)) {
    guiManager_->messageBox(
        tr("Insufficient permission, please contact the administrator to obtain permission."), 2);
    return QString();
  }
  sibling.close();
  if (!existed) sibling.remove();
  if (!backend_->openRecording(file)) return QString();
  return file;
}

void TellurApplication::OpenDirectory() {
  const QString folder = QFileDialog::getExistingDirectory(mainWindow_, tr("Open Directory"),
                                                           recentRecorder_->workDirectory().path(),
                                                           QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) recentRecorder_->openWorkDirectory(folder, QString());
}

void TellurApplication::SetStyleSheet(int style) {
  const char* sheets[] = {":/qss/resources/qss/dark.qss", ":/qss/resources/qss/light.qss"};
  QString sheet;
  if (style == 0 || style == 1) {
    QFile file(sheets[style]);
    if (file.open(QIODevice::ReadOnly)) sheet = QString::fromLatin1(file.readAll());
  }
  setStyleSheet(sheet);
}

void TellurApplication::ResetSettings() {
  settings_->remove("Settings");
  backend_->applySolverSettings();
  if (framework_) framework_->notifySettingsReset();
}

void TellurApplication::setRecordState(int state) {
  if (framework_) framework_->setRecordState(state);
}

int TellurApplication::recordState() const { return framework_ ? framework_->recordState() : 0; }

// The posture-calibration dialogs calibrate; these guards come first.
void TellurApplication::calibrateActor(tlcore::DeviceActor*) {
  if (isRecording()) guiManager_->messageBox(tr("Can not calibrate during recording."), 2);
}

void TellurApplication::calibrateAllActors() {
  if (isRecording()) {
    guiManager_->messageBox(tr("Can not calibrate during recording."), 2);
  } else if (!backend_->hasDeviceActor()) {
    guiManager_->messageBox(tr("There is no device detected."), 2);
  }
}
