// The application over the real library, started with a recording of the simulated suit on its
// command line (recording_main.cpp makes it): the recording opens with its file actors, and the
// shutdown leaves no thread of the solver layer behind. The library lives once per process, so the
// application's whole life runs in one test.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"

namespace {

namespace ts = tlcore::solver;

int threadCount() {
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Waits, handling events, until the condition holds; false after a generous time-out.
template <typename Condition>
bool waitFor(Condition condition) {
  return QTest::qWaitFor(condition, 30000);
}

TEST(ApplicationWithTheLibrary, OpensTheCommandLineRecordingAndShutsDownCleanly) {
  const int threadsBefore = threadCount();
  const QString recording = QCoreApplication::arguments().value(1);
  ASSERT_TRUE(QFileInfo(recording).isFile());
  // The devices start, on no port: a test never probes the machine's own serial ports.
  tlcore::comm::EquipmentsManager noPorts([] { return tlcore::comm::internal::PortList(); });
  {
    hosttest::HostFrame frame(true, tlsdk::standardModuleTable(),
                              std::make_unique<SolverBackend>(QString(), &noPorts));
    TellurApplication* app = frame.app();
    HostBackend* backend = app->backend();
    EXPECT_EQ(app->commandLineFile(), recording);
    EXPECT_EQ(backend->libraryVersion().count('.'), 3);

    // Start opened the recording: its actors are file actors, and it is the recent file.
    ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
    ASSERT_TRUE(waitFor([actors] { return actors->GetActorCount() > 0; }));
    EXPECT_TRUE(backend->isRecordingOpen(recording));
    EXPECT_EQ(ts::CoreSolver::GetInstance()->GetRunningMode(), ts::CoreSolver::kRecording);
    for (int i = 0; i < actors->GetActorCount(); ++i) {
      EXPECT_EQ(actors->GetActor(i)->GetKind(), ts::Actor::kFileActor);
    }
    EXPECT_EQ(app->recentRecorder()->recentFiles().value(0), QFileInfo(recording).filePath());
    const auto records = backend->parameterActors();
    ASSERT_EQ(static_cast<int>(records.size()), actors->GetActorCount());
    for (const tlsdk::ParameterActor& record : records) {
      EXPECT_EQ(record.source, tlsdk::ParameterActor::Source::kRecording);
      EXPECT_EQ(record.recordingPath, recording);
    }

    // File actors are no devices: calibration and recording are refused with their warnings.
    EXPECT_FALSE(backend->hasDeviceActor());
    app->calibrateAllActors();
    EXPECT_FALSE(app->mainWindow()->captureForm()->BeginRecord(recording + ".raw"));
    EXPECT_EQ(frame.boxTexts(),
              (QStringList{"There is no device detected.", "There is no device connecting."}));
  }  // Shutdown, the window deleted, Release

  EXPECT_EQ(ts::ActorsManager::GetInstance()->GetActorCount(), 0);
  EXPECT_TRUE(waitFor([threadsBefore] { return threadCount() <= threadsBefore; }))
      << threadCount() << " threads, " << threadsBefore << " before the start";
}

}  // namespace
