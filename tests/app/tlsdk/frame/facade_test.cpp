/*
 * Runs the module framework inside a live application and compares the result with exact call
 * logs. A HostFrame brings the application up on a RecordingBackend, and the modules made here
 * write into that backend's log, so one vector shows how module calls fall between solver and
 * device calls. The listener tests go the other way: they register an EventLog at the facade,
 * raise the host's signals and read back what was heard. Every test builds its HostFrame before it
 * takes TLApplication::instance(), and listeners declared after the frame are taken off again
 * before they go out of scope.
 */
#include <QDir>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "tlbase/data_folders.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/tl_settings.h"

namespace {

using hosttest::HostFrame;
using hosttest::RecordingBackend;
using tlsdk::TLApplication;
using Calls = std::vector<std::string>;

// Module calls go into the backend's log, between the calls of the solver and device layers.
void log(const std::string& call) {
  // The cast is unchecked, so it relies on the running application having been built on a
  // RecordingBackend; with another backend type this push would be undefined behaviour.
  static_cast<RecordingBackend*>(TellurApplication::instance()->backend())->calls.push_back(call);
}

// Lives on the heap and ends itself in release(), so whoever holds one must neither delete it nor
// touch it after that call.
class RecordingModule : public tlsdk::IModule {
 public:
  RecordingModule(std::string name, bool accepts) : name_(std::move(name)), accepts_(accepts) {}

  bool initialize(TLApplication* app) override {
    // Checked at the moment of the call, so it shows that the services stand before a module is
    // initialised. A missing one needs no assertion here: the entry becomes "initialize DirModule
    // without services" and no longer equals the expected "initialize DirModule".
    const bool served = app == TLApplication::instance() && app->uiManager() && app->settings() &&
                        app->bodyDimensionManager() && app->deviceParameters();
    log("initialize " + name_ + (served ? "" : " without services"));
    return accepts_;
  }
  void uninitialize() override { log("uninitialize " + name_); }
  void release() override {
    // Logged first, because name_ is gone once the object has deleted itself.
    log("release " + name_);
    delete this;
  }

 private:
  std::string name_;
  bool accepts_;
};

// Every slot makes a recording module named after the slot's module; the declining slots' modules
// refuse to initialise.
tlsdk::ModuleTable recordingModules(const std::set<size_t>& declining = {}) {
  // Starts from the standard table and replaces just the factories, so slot order and names are
  // the real ones.
  tlsdk::ModuleTable table = tlsdk::standardModuleTable();
  for (size_t slot = 0; slot < table.size(); ++slot) {
    const std::string name = table[slot].name;
    const bool accepts = declining.count(slot) == 0;
    // The name and the flag are captured by value: both are locals of this loop pass, while the
    // factory runs later, when the application loads its modules.
    table[slot].create = [name, accepts]() -> tlsdk::IModule* {
      log("create " + name);
      return new RecordingModule(name, accepts);
    };
  }
  return table;
}

// The prefix brings its own trailing space: prefixed("create ", {"DirModule"}) gives {"create
// DirModule"}.
Calls prefixed(const std::string& prefix, const std::vector<std::string>& names) {
  Calls calls;
  for (const auto& name : names) calls.push_back(prefix + name);
  return calls;
}

// Written out by hand and not read from the table, so a moved or renamed slot makes the order
// tests fail.
const std::vector<std::string> kModuleNames = {
    "ContactEditModule", "PlayControllerModule", "DirModule",
    "ParaManagerModule", "SensorManagerModule",  "VTDVmodule",
    "FileExportModule",  "BroadcastModule",      "dataservermodule",
    "MR_Module",         "DrivaraToolModule"};

Calls concat(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ModuleHost, ModulesLoadInTableOrderAndUnloadModuleAfterModule) {
  HostFrame frame(true, recordingModules());
  // Loading takes two passes: every module is created before the first is initialised. Both passes
  // fall after the solver and playback are ready and before the devices start.
  EXPECT_EQ(frame.backend().calls, concat({{"createSolver", "initializePlayback"},
                                           prefixed("create ", kModuleNames),
                                           prefixed("initialize ", kModuleNames),
                                           {"startDevices", "applySolverSettings"}}));
  frame.backend().calls.clear();
  frame.app()->Shutdown();
  Calls unloading;
  // Unloading goes through the table forwards, not in reverse, and finishes each module before the
  // next: "uninitialize ContactEditModule", "release ContactEditModule", then "uninitialize
  // PlayControllerModule". Later modules are thus still initialised while an earlier one is freed.
  for (const auto& name : kModuleNames) {
    unloading.push_back("uninitialize " + name);
    unloading.push_back("release " + name);
  }
  // The open recording is closed before the first module goes; devices and solver go after the
  // last.
  EXPECT_EQ(frame.backend().calls,
            concat({{"closeRecording"}, unloading, {"stopDevices", "releaseSolver"}}));
}

TEST(ModuleHost, AModuleThatDeclinesIsReleasedAtOnceAndNeverCalledAgain) {
  HostFrame frame(true, recordingModules({tlsdk::kPlayControllerModule, tlsdk::kMRModule}));
  const Calls& calls = frame.backend().calls;
  // Cuts the initialising pass out of the startup log: it skips the two backend calls and one
  // "create" per slot in front, and the two backend calls at the end. With the eleven names above
  // it begins at index 13 and holds 13 entries, eleven "initialize" and two "release". It is a
  // copy, because calls refers to the live log, which is cleared below.
  Calls initialising(calls.begin() + 2 + tlsdk::kModuleCount, calls.end() - 2);
  Calls expected;
  for (const auto& name : kModuleNames) {
    expected.push_back("initialize " + name);
    // The release must come straight after the module's own refusal, before the next slot is
    // initialised, and without an "uninitialize".
    if (name == "PlayControllerModule" || name == "MR_Module")
      expected.push_back("release " + name);
  }
  EXPECT_EQ(initialising, expected);
  frame.backend().calls.clear();
  frame.app()->Shutdown();
  Calls unloading{"closeRecording"};
  for (const auto& name : kModuleNames) {
    // These two were released during startup and have deleted themselves, so any call at shutdown
    // would reach a freed object.
    if (name == "PlayControllerModule" || name == "MR_Module") continue;
    unloading.push_back("uninitialize " + name);
    unloading.push_back("release " + name);
  }
  unloading.insert(unloading.end(), {"stopDevices", "releaseSolver"});
  EXPECT_EQ(frame.backend().calls, unloading);
}

TEST(ModuleHost, TheStandardTableLoadsNoModule) {
  HostFrame frame;
  frame.backend().calls.clear();
  frame.app()->Shutdown();
  EXPECT_EQ(frame.backend().calls, (Calls{"closeRecording", "stopDevices", "releaseSolver"}));
}

// Writes every event it hears; may unregister another listener when it hears one.
struct EventLog : TLApplication::IDelegate {
  void onFullScreenEntered() override { heard("fullScreenEntered"); }
  void onFullScreenExited() override { heard("fullScreenExited"); }
  void onBeginRecord(const QString& path) override { heard("beginRecord " + path); }
  void onEndRecord(const QString& path) override { heard("endRecord " + path); }
  void onLanguageChanged() override { heard("languageChanged"); }
  void onWorkDirectoryChanged(const QString& path) override { heard("workDirectory " + path); }
  void onSettingsReset() override { heard("settingsReset"); }

  void heard(const QString& event) {
    events.push_back(event.toStdString());
    // The removal runs inside the notification and again at each further event while the pointer
    // is set, so removing a listener that is no longer registered has to be harmless.
    if (removeOnEvent) TLApplication::instance()->removeDelegate(removeOnEvent);
  }

  Calls events;
  TLApplication::IDelegate* removeOnEvent = nullptr;
};

TEST(ModuleHost, ListenersHearTheApplicationsEvents) {
  HostFrame frame;
  TLApplication* host = TLApplication::instance();
  ASSERT_EQ(host, frame.app()->framework());
  EventLog listener;
  ASSERT_TRUE(host->addDelegate(&listener));
  EXPECT_FALSE(host->addDelegate(&listener)) << "registered already";

  // The recent work directories are empty: the work directory is the default data folder.
  const std::string workDirectory = QDir(motionFilesDirectory()).absolutePath().toStdString();
  // Guards the expected value itself: the facade is to report an absolute path even if the default
  // data folder is given as a relative one.
  ASSERT_TRUE(QDir::isAbsolutePath(QString::fromStdString(workDirectory)));
  MainWindow* window = frame.window();
  tlsdk::ICaptureForm* form = window->captureForm();
  // Each row pairs a way of raising an event on the host's side with the complete log it must
  // leave. The whole vector is compared, so an event heard twice or an extra one fails as well as
  // a missing one.
  const struct {
    const char* what;
    std::function<void()> raise;
    Calls heard;
  } cases[] = {
      {"full screen entered", [&] { emit window->OnFullScreen(true); }, {"fullScreenEntered"}},
      {"full screen left", [&] { emit window->OnFullScreen(false); }, {"fullScreenExited"}},
      {"recording begun",
       [&] { emit form->OnBeginRecord("/takes/a.raw"); },
       {"beginRecord /takes/a.raw"}},
      {"recording ended",
       [&] { emit form->OnEndRecord("/takes/a.raw"); },
       {"endRecord /takes/a.raw"}},
      {"language",
       [&] { emit frame.app()->languageManager()->LanguageChanged(); },
       {"languageChanged"}},
      {"work directories",
       [&] { emit frame.app()->recentRecorder()->UpdateRecentWorkDirectoryMenu(); },
       {"workDirectory " + workDirectory}},
      {"settings reset", [&] { frame.app()->ResetSettings(); }, {"settingsReset"}},
  };
  for (const auto& c : cases) {
    listener.events.clear();
    c.raise();
    EXPECT_EQ(listener.events, c.heard) << c.what;
  }

  EventLog stranger;
  host->removeDelegate(&stranger);  // unknown: nothing changes
  host->removeDelegate(&listener);
  listener.events.clear();
  // Told to the facade directly, with no signal in between, so silence here comes from the removal
  // alone.
  host->notifySettingsReset();
  EXPECT_TRUE(listener.events.empty());
}

TEST(ModuleHost, AListenerRemovedDuringAnEventIsNotCalled) {
  HostFrame frame;
  TLApplication* host = TLApplication::instance();
  EventLog first, second, late;
  // The order of registration matters: first has to be told before second, or second would hear
  // the event before it is removed.
  first.removeOnEvent = &second;
  host->addDelegate(&first);
  host->addDelegate(&second);
  host->notifySettingsReset();
  EXPECT_EQ(first.events, Calls{"settingsReset"});
  EXPECT_TRUE(second.events.empty()) << "removed while the facade told its listeners";

  // One added during an event waits for the next.
  struct Adding : TLApplication::IDelegate {
    void onSettingsReset() override { TLApplication::instance()->addDelegate(added); }
    TLApplication::IDelegate* added = nullptr;
  } adding;
  adding.added = &late;
  host->addDelegate(&adding);
  host->notifySettingsReset();
  EXPECT_TRUE(late.events.empty());
  // In this round adding tries to register late again; the facade refuses a duplicate, so late
  // hears one event and not two.
  host->notifySettingsReset();
  EXPECT_EQ(late.events, Calls{"settingsReset"});
  // The listeners are destroyed before the frame, so the facade must hold no pointer to them by
  // then. The listener second was already taken out by first.
  host->removeDelegate(&first);
  host->removeDelegate(&adding);
  host->removeDelegate(&late);
}

TEST(ModuleHost, RecordStateFollowsTheApplication) {
  HostFrame frame;
  TLApplication* host = TLApplication::instance();
  EXPECT_EQ(host->recordState(), 0);
  // The state is set on the application alone and must show through the facade. Ending on 0 checks
  // that the way back is followed too.
  for (int state : {1, 2, 0}) {
    frame.app()->setRecordState(state);
    EXPECT_EQ(host->recordState(), state);
    EXPECT_EQ(frame.app()->recordState(), state);
  }
}

TEST(ModuleHost, OnlyTheModuleSettingsOutliveUninitialize) {
  HostFrame frame;
  TLApplication* host = TLApplication::instance();
  // Called by hand while the application stays up, so what is missing afterwards went with the
  // framework and not with the application.
  host->uninitialize();
  EXPECT_EQ(host->uiManager(), nullptr);
  EXPECT_EQ(host->bodyDimensionManager(), nullptr);
  EXPECT_EQ(host->deviceParameters(), nullptr);
  ASSERT_NE(host->settings(), nullptr);
  // A value written and read back shows that the settings still reach a store, which a pointer
  // that is merely not null would not.
  host->settings()->setInt("afterwards", 3);
  int value = 0;
  EXPECT_TRUE(host->settings()->getInt("afterwards", &value));
  EXPECT_EQ(value, 3);

  // Events no longer reach anyone through the application's signals.
  EventLog listener;
  host->addDelegate(&listener);
  // The same signal gives "fullScreenEntered" while the framework is loaded.
  emit frame.window()->OnFullScreen(true);
  EXPECT_TRUE(listener.events.empty());
  host->removeDelegate(&listener);
  host->uninitialize();  // twice: nothing more happens
}

TEST(ModuleHost, ApplicationOperations) {
  HostFrame frame;
  TLApplication* host = TLApplication::instance();
  EXPECT_EQ(host->workDirectory(), QDir(motionFilesDirectory()).absolutePath());
  EXPECT_EQ(host->currentLanguage(), "English UnitedStates");

  EXPECT_FALSE(host->openFile(frame.scratch().filePath("missing.raw")));
  const QString take = hosttest::makeFile(frame.scratch(), "take.raw");
  EXPECT_TRUE(host->openFile(take));
  // Looks at the last entry alone, since the calls of the startup are still in the log.
  EXPECT_EQ(frame.backend().calls.back(), "openRecording " + take.toStdString());

  EXPECT_FALSE(host->beginRecord(QString())) << "no device";
  host->calibrate(nullptr);
  // Each of the three failing calls leaves one box, in call order: the missing file, the
  // recording, the calibration. The successful openFile leaves none.
  EXPECT_EQ(frame.boxTexts(),
            (QStringList{"This file does not exist.", "There is no device connecting.",
                         "There is no device detected."}));
}

}  // namespace
