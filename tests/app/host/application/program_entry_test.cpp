/*
 * Checks what exit code runTellurKinodePro returns and which backend calls it makes on the way,
 * for runs that end in the event loop, before it, or through a failed start. Each test sets a hook
 * or a failure flag on the recording backend, calls run(), then reads the recorded calls and what
 * is left on the application. As run() blocks until the program's life is over, whatever ends the
 * loop has to be arranged beforehand, from the hook called while the devices start.
 */
#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/program_entry.h"
#include "host/tellur_application.h"
#include "host_frame.h"

namespace {

using hosttest::onceTheLoopRuns;
using hosttest::RecordingBackend;

using Calls = std::vector<std::string>;

// Runs the program's life on the test's application object with a recording backend, and leaves
// the application object as it found it.
class ProgramEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::resetSettingsStore();
    auto backend = std::make_unique<RecordingBackend>();
    // Taken before the move gives the backend away; the tests reach its hooks, flags and recorded
    // calls through this pointer.
    backend_ = backend.get();
    app()->setBackend(std::move(backend));
    // Should the event loop not end as the test means it to, it ends with 99 instead of hanging.
    failsafe_.setSingleShot(true);
    failsafe_.setInterval(60000);
    QObject::connect(&failsafe_, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  }
  void TearDown() override { app()->setBackend(nullptr); }

  static TellurApplication* app() { return TellurApplication::instance(); }

  int run() {
    failsafe_.start();
    const int result = runTellurKinodePro(*app());
    failsafe_.stop();
    return result;
  }

  // After a run that ended before the event loop: what Shutdown and Release would have freed.
  void cleanUpAfterFailure() {
    app()->Shutdown();
    app()->Release();
    // No event loop runs after such a failure, so objects handed to deleteLater() would stay
    // alive; this deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  RecordingBackend* backend_ = nullptr;
  QTimer failsafe_;
};

TEST_F(ProgramEntry, ARunEndsWithTheEventLoopsExitCode) {
  // exit() has no effect on a loop that has not begun, and the devices start before it does, so
  // the call is put off until the loop runs.
  backend_->onStartDevices = [] { onceTheLoopRuns([] { QCoreApplication::exit(3); }); };
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(backend_->calls,
            (Calls{"createSolver", "initializePlayback", "startDevices", "applySolverSettings",
                   "closeRecording", "stopDevices", "releaseSolver"}));
  EXPECT_EQ(app()->mainWindow(), nullptr) << "released";
  EXPECT_EQ(app()->appCommChannel(), nullptr);
  EXPECT_EQ(app()->framework(), nullptr);
}

TEST_F(ProgramEntry, ClosingTheWindowEndsTheRunWithZero) {
  backend_->onStartDevices = [] {
    onceTheLoopRuns([] { TellurApplication::instance()->mainWindow()->OnExit(); });
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(backend_->calls.back(), "releaseSolver") << "shut down after the loop";
}

TEST_F(ProgramEntry, ClosingDuringTheStartSkipsTheEventLoop) {
  backend_->onStartDevices = [] { TellurApplication::instance()->mainWindow()->close(); };
  EXPECT_EQ(run(), 0) << "no event loop ran (it would have ended with 99)";
  EXPECT_EQ(backend_->calls.back(), "releaseSolver");
}

TEST_F(ProgramEntry, FailuresBeforeTheEventLoopEndWithMinusOne) {
  backend_->solverCreated = false;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(backend_->calls, Calls{"createSolver"});
  EXPECT_EQ(app()->mainWindow(), nullptr) << "no window was made";
  cleanUpAfterFailure();
}

TEST_F(ProgramEntry, AFailedStartSkipsShutdownAndRelease) {
  backend_->devicesStart = false;
  EXPECT_EQ(run(), -1);
  // The run stops at the failing call; the releaseSolver checked below comes from the clean-up.
  EXPECT_EQ(backend_->calls.back(), "startDevices");
  EXPECT_NE(app()->appCommChannel(), nullptr) << "Release did not run";
  cleanUpAfterFailure();
  EXPECT_EQ(backend_->calls.back(), "releaseSolver");
}

}  // namespace
