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
#include <QString>
#include <QStringList>

#include <memory>

#include "tlsdk/capture_form.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/module_table.h"

namespace tlcore {
class DeviceActor;
}

class AppCommChannel;
class LanguageManager;
class MainWindow;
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

  // Everything before the main window: the command line, names, settings store, the channel to
  // companion programs (connected to a host when this program was started by one), language, the
  // solver, the recent-file recorder, the shortcut manager and the framework facade. false when the
  // solver cannot be created.
  bool Initialize();
  // Keeps the window, creates the GUI manager, prepares playback, loads the modules through the
  // framework facade and lets the window finish its menus. Always true.
  bool SetMainWindow(MainWindow* window);
  // After the window is shown: the devices (false when they cannot start), the layout, the solver
  // settings, the command-line file, the welcome dialog and the quick-start guide.
  bool Start();
  // After the event loop: the open recording, the modules, the devices, the solver and the
  // translator.
  void Shutdown();
  // Deletes the members that Initialize created, in order.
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
  // Removes the group "Settings/", applies the solver settings again, now at their defaults, and
  // tells the modules.
  void ResetSettings();
  // Refused with a warning while a recording runs.
  void calibrateActor(tlcore::DeviceActor* actor);
  // Refused with a warning while a recording runs and when no device actor exists.
  void calibrateAllActors();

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

  // The file named on the command line, kept by Initialize and opened by Start.
  QString commandLineFile() const { return commandLineFile_; }
  // The first argument after the program when it names an existing file with the suffix "raw" in
  // any case and does not begin with "-"; empty otherwise.
  static QString rawFileArgument(const QStringList& arguments);

 private:
  bool isRecording() const;

  std::unique_ptr<HostBackend> backend_;
  // The framework's way to the frame; lives as long as the application object.
  std::unique_ptr<tlsdk::IApplicationHost> host_;
  VTSettings* settings_ = nullptr;
  MainWindow* mainWindow_ = nullptr;
  VTGuiManager* guiManager_ = nullptr;
  VTRecentRecorder* recentRecorder_ = nullptr;
  VTShortCutManager* shortcutManager_ = nullptr;
  LanguageManager* languageManager_ = nullptr;
  tlsdk::TLApplication* framework_ = nullptr;
  AppCommChannel* appComm_ = nullptr;
  tlsdk::ModuleTable moduleTable_ = tlsdk::standardModuleTable();
  tlsdk::CaptureWorkflow captureWorkflow_;
  QString commandLineFile_;
  bool started_ = false;
};
