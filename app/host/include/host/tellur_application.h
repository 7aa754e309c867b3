// The program's application object. It owns the process-wide services of the desktop program
// (settings store, recent-file recorder, shortcut manager, GUI manager, language manager, the
// module-host facade, the channel to companion programs) and runs the start-up and shutdown in a
// fixed order around the event loop:
//   TellurApplication app; Initialize; MainWindow; SetMainWindow; show; Start; exec;
//   Shutdown; delete the window; Release.
// The solver and device layers take part through the HostBackend at one named point each; the
// capture form through the capture workflow the program installs. Modules reach the services
// through the module-host framework, which reaches them through the application's host (the
// frame's implementation of tlsdk::IApplicationHost); the frame's own parts through
// TellurApplication::instance. GUI thread only.
#pragma once

#include <QApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "host/busy_events.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/module_table.h"

namespace tlcore {
class DeviceActor;
}

class AppCommChannel;
class LanguageManager;
class MainWindow;
class ProcessMessageReader;
struct ProcessMessage;
class QLocalServer;
class QLocalSocket;
class QLockFile;
class QSplashScreen;
class VTGuiManager;
class VTRecentRecorder;
class VTSettings;
class VTShortCutManager;

namespace tlsdk {
class IApplicationHost;
class TLApplication;
}  // namespace tlsdk

class TellurApplication : public QApplication {
  Q_OBJECT

 public:
  // What the command line asked for: expert mode (the hidden option), a recording to open at the
  // end of the start, and whether the start has got that far (file-open events then open at once).
  struct CommandLine {
    bool expertMode = false;
    bool started = false;
    QString filePath;
  };
  // Shows one of the sibling-edition warnings, made before the GUI manager exists (a plain
  // QMessageBox::warning with one Ok button unless a test answers it).
  using WarningBox =
      std::function<void(QWidget* parent, const QString& title, const QString& text)>;

  // The hidden command-line option that turns expert mode on.
  static const char kExpertOption[];
  // The lock of this edition and the one of the sibling edition ("Tellur Kinode"), files in the
  // user's runtime folder, and the local server both editions serve there.
  static const char kInstanceLockName[];
  static const char kSiblingLockName[];
  static const char kServerName[];

  TellurApplication(int& argc, char** argv);
  ~TellurApplication() override;

  // Null when the running application object is of another class.
  static TellurApplication* instance();

  // Installs the solver and device layers; call before Initialize.
  void setBackend(std::unique_ptr<HostBackend> backend);
  HostBackend* backend() const { return backend_.get(); }
  // The modules the framework facade loads; call before Initialize. Until then every slot holds a
  // module that declines to initialise.
  void setModuleTable(tlsdk::ModuleTable modules) { moduleTable_ = std::move(modules); }
  // What the capture workflow puts into the main window; call before the main window is made.
  // Until then the window has no capture form.
  void setCaptureWorkflow(tlsdk::CaptureWorkflow workflow) {
    captureWorkflow_ = std::move(workflow);
  }
  const tlsdk::CaptureWorkflow& captureWorkflow() const { return captureWorkflow_; }
  // The arguments Initialize parses, the program's name first; the process's own while empty.
  void setCommandLine(const QStringList& arguments) { commandLineArguments_ = arguments; }
  void setWarningBox(WarningBox box);

  // Everything before the main window, in order: the command line, the single-instance check
  // (false at once when another copy runs: it has been handed this copy's wish), the splash
  // screen, the style, names, settings store, the version check with the sample copy, the channel
  // to companion programs, language, the solver, the recent-file recorder, the shortcut manager,
  // the framework facade and the status indicator. Also false when the solver cannot be created.
  bool Initialize();
  // Keeps the window, creates the GUI manager, prepares playback, loads the modules through the
  // framework facade and lets the window finish its menus. Always true.
  bool SetMainWindow(MainWindow* window);
  // After the window is shown: the splash screen ends, the devices (false when they cannot
  // start), the layout, the solver settings, the command-line file, the welcome dialog and the
  // quick-start guide.
  bool Start();
  // After the event loop: the open recording, the modules, the devices, the solver and the
  // translator.
  void Shutdown();
  // Deletes the members that Initialize created, in order; the instance lock last but one.
  void Release();

  // Opens a raw recording after the checks; a null path asks with a file dialog. Returns the path
  // opened, empty when nothing was (the messages are shown here).
  QString OpenFile(const QString& path);
  // Asks for a work directory and makes it current.
  void OpenDirectory();
  // 0 the dark style sheet, 1 the light one, anything else none.
  void SetStyleSheet(int style);
  // 0 idle, 1 recording, 2 a recording is being finished; set by the capture form and kept by the
  // framework facade (0 while there is none).
  void setRecordState(int state);
  int recordState() const;
  // The stored solver and output settings and the join-map files beside the program, into the
  // solver layer (at the start and after a reset of the settings).
  void ApplySolverSettings();
  // Removes the group "Settings/", applies the solver settings again, now at their defaults, and
  // tells the modules.
  void ResetSettings();
  // Refused with a warning while a recording runs.
  void calibrateActor(tlcore::DeviceActor* actor);
  // Refused with a warning while a recording runs and when no device actor exists.
  void calibrateAllActors();
  // The main window restored from a minimised state, shown, raised and activated.
  void ActivateMainWindow();

  // Turned on for the whole run by the hidden command-line option.
  bool isExpertMode() const { return commandLine_.expertMode; }
  // "Settings/Advanced/gyroType" as an int, 2 when absent.
  int gyroType() const;

  VTSettings* settings() const { return settings_; }
  MainWindow* mainWindow() const { return mainWindow_; }
  VTGuiManager* guiManager() const { return guiManager_; }
  VTRecentRecorder* recentRecorder() const { return recentRecorder_; }
  VTShortCutManager* shortcutManager() const { return shortcutManager_; }
  LanguageManager* languageManager() const { return languageManager_; }
  // The module-host facade, from Initialize to Release.
  tlsdk::TLApplication* framework() const { return framework_; }
  // The channel to companion programs, from Initialize to Release.
  AppCommChannel* appCommChannel() const { return appComm_; }
  // What the GUI thread handles while it opens a recording.
  BusyEvents& busyEvents() { return busyEvents_; }
  // Shown from the single-instance check until the start ends it; null otherwise.
  QSplashScreen* splashScreen() const { return splash_; }

  const CommandLine& commandLine() const { return commandLine_; }
  // The file named on the command line, kept by Initialize and opened by Start.
  QString commandLineFile() const { return commandLine_.filePath; }
  // The first argument after the program when it names an existing file with the suffix "raw" in
  // any case and does not begin with "-"; empty otherwise.
  static QString rawFileArgument(const QStringList& arguments);
  // The command line of these arguments (the program's name first). An option other than the
  // expert option ends the program, as Qt's parser does.
  static CommandLine parseCommandLine(const QStringList& arguments);

  // The user's runtime folder, where the instance locks and the server live.
  static QString runtimeFolder();
  // The path the single-instance server listens on.
  static QString serverPath();
  // The copies that introduced themselves over the channel, by name.
  QStringList peerNames() const { return peersByName_.keys(); }
  int peerConnectionCount() const { return peersBySocket_.size(); }

 protected:
  // A file-open event of a raw recording opens it, at once once started, else at the start's end.
  bool event(QEvent* event) override;

 private slots:
  void localSocketConnected();
  void localSocketReadyRead();
  void localSocketDisconnected();

 private:
  class Impl;

  void ParseCommandLine();
  // True when this copy is the first: it holds the instance lock and serves the channel. False
  // when another copy runs (it was handed this copy's wish) or the sibling edition does.
  bool CheckSingleInstance();
  void showSiblingWarning(QWidget* parent, const QString& text);
  void handleMessage(QLocalSocket* socket, const ProcessMessage& message);
  void handleOpenMessage(const QString& path);
  // A connection that sent what is no record goes.
  void dropConnection(QLocalSocket* socket);
  void forgetConnection(QLocalSocket* socket);
  bool isRecording() const;

  std::unique_ptr<HostBackend> backend_;
  // The framework's way to the frame; lives as long as the application object.
  std::unique_ptr<tlsdk::IApplicationHost> host_;
  std::unique_ptr<Impl> impl_;
  VTSettings* settings_ = nullptr;
  MainWindow* mainWindow_ = nullptr;
  VTGuiManager* guiManager_ = nullptr;
  VTRecentRecorder* recentRecorder_ = nullptr;
  QSplashScreen* splash_ = nullptr;
  VTShortCutManager* shortcutManager_ = nullptr;
  QLocalServer* server_ = nullptr;
  CommandLine commandLine_;
  QStringList commandLineArguments_;
  LanguageManager* languageManager_ = nullptr;
  tlsdk::TLApplication* framework_ = nullptr;
  AppCommChannel* appComm_ = nullptr;
  // The peer registry, both ways; and what each connection sent that is not yet a whole record.
  QMap<QString, QLocalSocket*> peersByName_;
  QMap<QLocalSocket*, QString> peersBySocket_;
  QHash<QLocalSocket*, std::shared_ptr<ProcessMessageReader>> readers_;
  // The connections whose records are being handled now, and those of them that closed meanwhile
  // (deleted when their handler returns).
  QSet<QLocalSocket*> reading_;
  QSet<QLocalSocket*> unread_;
  std::unique_ptr<QLockFile> instanceLock_;
  tlsdk::ModuleTable moduleTable_ = tlsdk::standardModuleTable();
  tlsdk::CaptureWorkflow captureWorkflow_;
  WarningBox warningBox_;
  BusyEvents busyEvents_;
};
