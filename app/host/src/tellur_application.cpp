#include "host/tellur_application.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QSplashScreen>
#include <QStandardPaths>

#include "appcomm/app_comm_channel.h"
#include "frame_host.h"
#include "host/file_version.h"
#include "host/k_proxy_style.h"
#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/process_message.h"
#include "host/sample_copy.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_shortcut_manager.h"
#include "tlbase/process_statics.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/tl_application.h"

namespace {

const char kWindowIcon[] = ":/icon/AppInfo/KinodePro.ico";
const char kSplashPicture[] = ":/pic/resources/pic/SplashScreenPro.png";
// The name under which the quick-start guide and other companions find this program.
const char kNodeServerName[] = "ORVANE_TELLUR_KINODE_NODE_SVR";

const char kWelcomeKey[] = "TELLUR_PRO_UILayout/EnableWelcomeShow";

// The program's own version, as its version block gives it; empty without one.
QString programVersion() {
  const std::unique_ptr<FileVersion> version(loadFileVersion(1));
  return version ? version->fileVersion() : QString();
}

}  // namespace

const char TellurApplication::kExpertOption[] = "3E19B0F2-7C48-4D05-9A6E-02B8F1C7E93D";
const char TellurApplication::kInstanceLockName[] = "TellurPro";
const char TellurApplication::kSiblingLockName[] = "Tellur";
const char TellurApplication::kServerName[] = "ORVANE#TELLUR_KINODE#PROCESS_MESSAGE_SERVER";

// The frame's side of the equipments manager's net-address statuses, which the backend passes on:
// what the user is told when the address the devices listen on changes. The first status after
// the start is dropped when it only repeats what the start already met.
class TellurApplication::Impl {
 public:
  explicit Impl(TellurApplication& app) : app_(app) {}

  bool StartEquipments() {
    starting_ = true;
    app_.backend_->setNetAddressListener([this](int status, bool atStart) {
      if (atStart) {
        OnStartupStatus(status);
      } else {
        OnNetAddressEvent(status);
      }
    });
    return app_.backend_->startDevices();
  }

  void OnStartupStatus(int status) {
    if (status == 0) return;
    startupStatus_ = status;
    // With the welcome dialog off nothing covers the start; the handler then only ends it.
    if (!app_.settings_->boolValue(kWelcomeKey, true) || status == 1 || status == 2) {
      OnNetAddressEvent(startupStatus_);
    }
  }

  void OnNetAddressEvent(int status) {
    if (starting_) {
      starting_ = false;
      if (startupStatus_ != -1 && (status < 3 || status == startupStatus_)) return;
    }
    if (!app_.settings_->boolValue("Settings/General/EnableWifi", true)) return;
    VTGuiManager* gui = app_.guiManager_;
    if (!gui) return;
    switch (status) {
      case 1:
        gui->showStatusMessage(tr("Net address changed!"), 0, true, true);
        break;
      case 2:
        gui->showStatusMessage(tr("A new net address is configured!"), 0, true, true);
        break;
      case 3:
        gui->messageBox(tr("There's no available net address!Please check your network settings."),
                        2);
        break;
      case 4:
        gui->messageBox(tr("Net address bind failed! Maybe another software used the same port."),
                        0);
        break;
      default:
        break;
    }
  }

 private:
  static QString tr(const char* text) { return TellurApplication::tr(text); }

  TellurApplication& app_;
  bool starting_ = false;
  int startupStatus_ = -1;
};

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

void TellurApplication::setWarningBox(WarningBox box) { warningBox_ = std::move(box); }

QString TellurApplication::rawFileArgument(const QStringList& arguments) {
  if (arguments.size() < 2 || arguments[1].startsWith('-')) return QString();
  const QFileInfo file(arguments[1]);
  if (!file.exists() || file.suffix().compare("raw", Qt::CaseInsensitive) != 0) return QString();
  return file.filePath();
}

TellurApplication::CommandLine TellurApplication::parseCommandLine(const QStringList& arguments) {
  CommandLine commandLine;
  if (arguments.size() < 2) return commandLine;
  commandLine.filePath = rawFileArgument(arguments);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption expert(QString::fromLatin1(kExpertOption));
  parser.addOption(expert);
  parser.process(arguments);
  commandLine.expertMode = parser.isSet(expert);
  return commandLine;
}

void TellurApplication::ParseCommandLine() {
  commandLine_ =
      parseCommandLine(commandLineArguments_.isEmpty() ? arguments() : commandLineArguments_);
}

bool TellurApplication::Initialize() {
  ParseCommandLine();
  processEvents();
  if (!CheckSingleInstance()) return false;

  if (!splash_) {
    splash_ = new QSplashScreen(QPixmap(kSplashPicture));
    splash_->show();
    // Painted now, while the start keeps the event loop busy; nothing else is handled yet.
    processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  }
  if (!impl_) impl_ = std::make_unique<Impl>(*this);
  setStyle(new KProxyStyle());
  SetStyleSheet(0);
  setApplicationName("Tellur Kinode Pro");
  setOrganizationName("Orvane");
  setWindowIcon(QIcon(kWindowIcon));
  if (!settings_) {
    settings_ = new VTSettings(this);
    VTSettings::setApplication(settings_);
  }
  copySamplesAfterUpgrade(*settings_, programVersion());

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
  backend_->createStatusIndicator(this);
  return true;
}

QString TellurApplication::runtimeFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString TellurApplication::serverPath() {
  return QDir(runtimeFolder()).filePath(QString::fromLatin1(kServerName));
}

void TellurApplication::showSiblingWarning(QWidget* parent, const QString& text) {
  const QString title = tr("Tellur Kinode Pro");
  if (warningBox_) {
    warningBox_(parent, title, text);
  } else {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
  }
}

// The lock is a lock file of this user's, taken over from a copy that died; the server is a socket
// in the same folder that only this user may open. Both have fixed names: the application is not
// named yet.
bool TellurApplication::CheckSingleInstance() {
  if (server_) return true;  // this copy is the first already
  const QDir folder(runtimeFolder());
  folder.mkpath(".");
  auto lock = std::make_unique<QLockFile>(folder.filePath(kInstanceLockName));
  lock->setStaleLockTime(0);  // only a dead holder makes a lock stale, never its age
  // A lock that cannot be written at all says nothing about another copy: go on as the first.
  const bool lockedHere = lock->tryLock(0) || lock->error() != QLockFile::LockFailedError;

  QLocalSocket socket;
  socket.connectToServer(serverPath(), QIODevice::ReadWrite);
  if (socket.waitForConnected(500)) {
    // Someone serves the name while this edition's lock was free: the sibling edition.
    if (lockedHere) {
      showSiblingWarning(
          nullptr,
          QMessageBox::tr("Please quit Tellur Kinode when you need use Tellur Kinode Pro."));
    }
    // A relative path would be resolved in the other copy's folder.
    const QByteArray record =
        commandLine_.filePath.isEmpty()
            ? makeActiveMessage()
            : makeOpenMessage(QFileInfo(commandLine_.filePath).absoluteFilePath());
    if (socket.write(record) != record.size() || !socket.waitForBytesWritten(2000)) {
      qDebug() << socket.errorString();
      socket.disconnectFromServer();
    }
    return false;
  }
  if (!lockedHere) return false;

  QLockFile sibling(folder.filePath(kSiblingLockName));
  sibling.setStaleLockTime(0);
  if (!sibling.tryLock(0) && sibling.error() == QLockFile::LockFailedError) {
    showSiblingWarning(
        nullptr, QMessageBox::tr("Please quit Tellur Kinode when you need use Tellur Kinode Pro."));
    return false;
  }
  qDebug() << socket.errorString();
  // A socket left by a copy that died: ours to remove now that the lock is.
  QLocalServer::removeServer(serverPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &TellurApplication::localSocketConnected);
  if (!server_->listen(serverPath())) {
    qDebug() << server_->errorString();
    delete server_;
    server_ = nullptr;
    return false;
  }
  qDebug() << server_->fullServerName();
  instanceLock_ = std::move(lock);
  return true;
}

void TellurApplication::localSocketConnected() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    readers_.insert(socket, std::make_shared<ProcessMessageReader>());
    connect(socket, &QLocalSocket::readyRead, this, &TellurApplication::localSocketReadyRead);
    connect(socket, &QLocalSocket::disconnected, this,
            [this, socket] { forgetConnection(socket); });
  }
}

void TellurApplication::localSocketReadyRead() {
  QPointer<QLocalSocket> socket = qobject_cast<QLocalSocket*>(sender());
  if (!socket || !readers_.contains(socket)) return;
  // Handling a record may run a nested event loop (a question box) in which the connection goes:
  // the reader is held here, and the socket checked after every record. The socket itself stays
  // until this handler is over, since the signal that called it still uses it on return.
  QLocalSocket* const connection = socket.data();
  reading_.insert(connection);
  const auto done = qScopeGuard([this, socket, connection] {
    reading_.remove(connection);
    if (unread_.remove(connection) && socket) socket->deleteLater();
  });
  const std::shared_ptr<ProcessMessageReader> reader = readers_.value(socket);
  reader->append(socket->readAll());
  ProcessMessage message;
  for (;;) {
    const ProcessMessageReader::Result result = reader->take(message);
    if (result == ProcessMessageReader::Result::kIncomplete) return;
    if (result == ProcessMessageReader::Result::kGarbage) {
      if (socket) dropConnection(socket);
      return;
    }
    handleMessage(socket, message);
    if (!socket || !readers_.contains(socket)) return;
  }
}

void TellurApplication::handleMessage(QLocalSocket* socket, const ProcessMessage& message) {
  if (message.kind == 0) {
    ActivateMainWindow();
    showSiblingWarning(mainWindow_,
                       tr("Please quit Tellur Kinode Pro when you need use Tellur Kinode."));
    return;
  }
  if (message.kind != 1) return;
  const QString text = QString::fromLocal8Bit(message.text);
  if (text.startsWith("Active")) {
    ActivateMainWindow();
  } else if (text.startsWith("Open ")) {
    handleOpenMessage(text.mid(5));
  } else if (text.startsWith("Self Introduction ")) {
    const QString name = text.mid(18);
    connect(socket, &QLocalSocket::disconnected, this, &TellurApplication::localSocketDisconnected,
            Qt::UniqueConnection);
    peersByName_.insert(name, socket);
    peersBySocket_.insert(socket, name);
  } else {
    qDebug().noquote() << text;
  }
}

void TellurApplication::handleOpenMessage(const QString& path) {
  // Before the window exists the file waits for the end of the start, as a file-open event does.
  if (!guiManager_ || !commandLine_.started) {
    commandLine_.filePath = path;
    return;
  }
  const int mode = backend_->runningMode();
  QString question;
  if (mode == 1) {
    question =
        tr("There are devices connected, these devices will be sleeped before file open, continue "
           "anyway?");
  } else if (mode == 2 || mode == 3) {
    question = tr("A file has been opened, close this opened file and continue?");
  }
  if (!question.isEmpty() && guiManager_->messageBox(question, 1) != QMessageBox::Yes) return;
  OpenFile(path);
}

void TellurApplication::localSocketDisconnected() {
  auto* socket = qobject_cast<QLocalSocket*>(sender());
  const auto found = peersBySocket_.find(socket);
  if (found == peersBySocket_.end()) return;
  peersByName_.remove(found.value());
  peersBySocket_.erase(found);
}

void TellurApplication::dropConnection(QLocalSocket* socket) {
  qDebug() << "single-instance channel: a connection sent no record and was closed";
  forgetConnection(socket);
  socket->abort();
}

void TellurApplication::forgetConnection(QLocalSocket* socket) {
  if (!readers_.remove(socket)) return;
  if (reading_.contains(socket)) {
    unread_.insert(socket);  // deleted once its handler returns
  } else {
    socket->deleteLater();
  }
}

void TellurApplication::ActivateMainWindow() {
  if (!mainWindow_) return;
  if (mainWindow_->isMinimized()) mainWindow_->showNormal();
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

bool TellurApplication::event(QEvent* event) {
  if (event->type() != QEvent::FileOpen) return QApplication::event(event);
  const QString file = static_cast<QFileOpenEvent*>(event)->file();
  if (QFileInfo(file).suffix().compare("raw", Qt::CaseInsensitive) == 0) {
    commandLine_.filePath = file;
    if (commandLine_.started) OpenFile(file);
  }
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
  if (splash_) {
    splash_->finish(mainWindow_);
    delete splash_;
    splash_ = nullptr;
  }
  if (!impl_->StartEquipments()) {
    qDebug() << "tlcore::EquipmentsManagerExt initialize failed!";
    return false;
  }
  // The capture form's listener hears of every equipment from now on.
  if (tlsdk::ICaptureForm* form = mainWindow_->captureForm()) form->attachEquipmentDelegate();
  shortcutManager_->load();
  mainWindow_->reapplyLayout();
  ApplySolverSettings();
  processEvents();
  if (!commandLine_.filePath.isEmpty()) OpenFile(commandLine_.filePath);
  commandLine_.started = true;
  if (settings_->boolValue(kWelcomeKey, true)) mainWindow_->ShowWelcome();
  if (settings_->boolValue("UILayout3/EnableWizardShow", true)) mainWindow_->ShowQuickStartGuide();
  return true;
}

void TellurApplication::Shutdown() {
  backend_->closeRecording();
  if (shortcutManager_) shortcutManager_->saveAndClear();
  if (framework_) framework_->uninitialize();
  backend_->stopDevices();
  backend_->releaseSolver();
  if (languageManager_) languageManager_->uninstallTranslator();
}

void TellurApplication::Release() {
  AppCommChannel::Release(appComm_);
  delete framework_;
  framework_ = nullptr;
  readers_.clear();
  peersByName_.clear();
  peersBySocket_.clear();
  if (server_) {
    server_->close();
    delete server_;  // with the connections it accepted
    server_ = nullptr;
  }
  // The recent-file recorder stores its lists as it goes, while the settings store still exists.
  delete recentRecorder_;
  recentRecorder_ = nullptr;
  delete shortcutManager_;
  shortcutManager_ = nullptr;
  commandLine_ = CommandLine();
  delete languageManager_;
  languageManager_ = nullptr;
  instanceLock_.reset();
  backend_->setNetAddressListener(nullptr);
  impl_.reset();
  delete splash_;  // still there when the start never came
  splash_ = nullptr;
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
  const bool opened = backend_->openRecording(file);
  // What was held back while the recording loaded goes on now.
  busyEvents_.release();
  return opened ? file : QString();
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

void TellurApplication::ApplySolverSettings() { backend_->applySolverSettings(); }

void TellurApplication::ResetSettings() {
  settings_->remove("Settings");
  ApplySolverSettings();
  if (framework_) framework_->notifySettingsReset();
}

void TellurApplication::setRecordState(int state) {
  if (framework_) framework_->setRecordState(state);
}

int TellurApplication::recordState() const { return framework_ ? framework_->recordState() : 0; }

int TellurApplication::gyroType() const {
  return settings_ ? settings_->value("Settings/Advanced/gyroType", 2).toInt() : 2;
}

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
