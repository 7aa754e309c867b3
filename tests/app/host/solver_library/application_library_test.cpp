// The application over the real library, started with a recording of the simulated suit on its
// command line (recording_main.cpp makes it): the recording opens with its file actors, a
// simulated hub on a pseudo-terminal named in the settings becomes an equipment whose connect gives
// it a device actor, which the actor rows' commands reach (a power-off removes it), and the
// shutdown leaves no thread of the solver or device layers behind. The library lives once per
// process, so the application's whole life runs in one test.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/device_actor_control.h"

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

TEST(ApplicationWithTheLibrary, OpensTheCommandLineRecordingRunsTheDevicesAndShutsDownCleanly) {
  suitsim::DeviceOptions hubOptions;
  hubOptions.loop = true;
  suitsim::Device hub(hubOptions, devicetest::ShortRecording(), suitsim::openPseudoTerminal());
  // Only the ports named in the settings: the machine's own are never probed here.
  tlcore::comm::EquipmentsManager equipments(tlcore::comm::internal::ListExtraPorts);
  const int threadsBefore = threadCount();
  const QString recording = QCoreApplication::arguments().value(1);
  ASSERT_TRUE(QFileInfo(recording).isFile());
  {
    hosttest::HostFrame frame(false, tlsdk::standardModuleTable(),
                              std::make_unique<SolverBackend>(QString(), &equipments));
    TellurApplication* app = frame.app();
    app->settings()->setValue(tlcore::comm::internal::ExtraSerialPortsKey(),
                              QStringList{QString::fromStdString(hub.path())});
    app->settings()->sync();
    ASSERT_TRUE(app->Start());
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

    // The device layer runs: the hub named in the settings becomes an equipment, and its connect
    // gives it a device actor through the bridge.
    tlcore::EquipmentsManagerExt* bridge = tlcore::EquipmentsManagerExt::GetInstance();
    QVector<tlcore::EquipmentExt*> listed;
    ASSERT_TRUE(waitFor([&] {
      listed.clear();
      bridge->GetEquipments(listed);
      return listed.size() == 1;
    }));
    ASSERT_NE(listed[0], nullptr);
    EXPECT_EQ(listed[0]->GetEquipment()->GetPortName(), hub.path());
    auto* helper =
        static_cast<tlcore::comm::DrivaraHelper*>(listed[0]->GetEquipment()->GetHelper());
    ASSERT_TRUE(helper->LtsConnect());
    ASSERT_TRUE(waitFor([backend] { return backend->hasDeviceActor(); }));
    EXPECT_EQ(ts::CoreSolver::GetInstance()->GetRunningMode(), ts::CoreSolver::kLive);
    bool deviceRecord = false;
    for (const tlsdk::ParameterActor& record : backend->parameterActors()) {
      if (record.source != tlsdk::ParameterActor::Source::kDevice) continue;
      deviceRecord = true;
      EXPECT_EQ(record.deviceFamily, 2);
    }
    EXPECT_TRUE(deviceRecord);

    // The actor rows' commands reach the hub through its helper. A Drivara actor is zeroed in
    // the solver (the hub hears nothing of it), reconnecting connects the hub again, and
    // powering off reaches the hub, whereupon the bridge removes the actor.
    const auto heard = [&hub](const std::string& name) {
      int count = 0;
      for (const suitsim::HostCommand& c : hub.status().commands) count += c.name == name;
      return count;
    };
    const auto deviceActor = [actors]() -> tlcore::DeviceActor* {
      for (int i = 0; i < actors->GetActorCount(); ++i) {
        if (auto* device = dynamic_cast<tlcore::DeviceActor*>(actors->GetActor(i))) return device;
      }
      return nullptr;
    };
    ASSERT_NE(deviceActor(), nullptr);
    const int connects = heard("lts-connect");
    const std::size_t commandsBefore = hub.status().commands.size();
    tlsdk::DeviceActorControl(deviceActor()).zeroOut();
    EXPECT_EQ(hub.status().commands.size(), commandsBefore);
    tlsdk::DeviceActorControl(deviceActor()).reconnect();
    ASSERT_TRUE(waitFor([&] { return heard("lts-connect") > connects; }));
    ASSERT_TRUE(waitFor([&] { return deviceActor() != nullptr; }));
    tlsdk::DeviceActorControl(deviceActor()).sendPowerCommand(1);
    ASSERT_TRUE(waitFor([&] { return heard("power-off") > 0; })) << [&hub] {
      std::string names;
      for (const suitsim::HostCommand& c : hub.status().commands) names += c.name + " ";
      return names;
    }();
    EXPECT_TRUE(waitFor([backend] { return !backend->hasDeviceActor(); }));
  }  // Shutdown, the window deleted, Release

  EXPECT_EQ(ts::ActorsManager::GetInstance()->GetActorCount(), 0);
  EXPECT_TRUE(waitFor([threadsBefore] { return threadCount() <= threadsBefore; }))
      << threadCount() << " threads, " << threadsBefore << " before the start";
}

}  // namespace
