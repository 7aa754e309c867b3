// The application over the real library, started with a recording of the simulated suit on its
// command line (recording_main.cpp makes it): the recording opens with its file actors, a
// simulated hub on a pseudo-terminal named in the settings becomes an equipment whose connect gives
// it a device actor, which the actor rows' commands reach (a power-off removes it), and the
// shutdown leaves no thread of the solver or device layers behind. The library lives once per
// process, so the application's whole life runs in one test.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <vector>

#include <memory>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_status_bar.h"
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

// Plays a user during the loading of a recording: at its first progress report a click on the
// File menu's title and a close of the window are posted; at the later ones it notes what the
// window went through meanwhile.
class UserDuringLoading : public ts::PlayController::IDelegate {
 public:
  explicit UserDuringLoading(MainWindow* window) : window_(window) {}
  void OnFileLoadingProgress(float) override {
    if (!acted) {
      acted = true;
      QMenuBar* bar = window_->menuBar();
      const QPoint title = bar->actionGeometry(bar->actions().first()).center();
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            bar, new QMouseEvent(type, title, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      }
      QMetaObject::invokeMethod(window_, "close", Qt::QueuedConnection);
      return;
    }
    closingWhileLoading |= window_->isClosing();
    visibleWhileLoading &= window_->isVisible();
  }

  bool acted = false;
  int closingWhileLoading = 0;
  bool visibleWhileLoading = true;

 private:
  MainWindow* window_;
};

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
    // What the user sees while the command-line recording opens: the status texts, the progress
    // bar's values and whether it shows.
    auto* bar = qobject_cast<VTStatusBar*>(app->mainWindow()->statusBar());
    ASSERT_NE(bar, nullptr);
    QStringList texts;
    QObject::connect(bar, &VTStatusBar::htmlLogAdded,
                     [bar, &texts] { texts << bar->currentText(); });
    std::vector<int> progress;
    QObject::connect(bar->progressBar(), &QProgressBar::valueChanged,
                     [&progress](int value) { progress.push_back(value); });
    ASSERT_TRUE(app->Start());
    HostBackend* backend = app->backend();
    EXPECT_EQ(app->commandLineFile(), recording);
    const QString title = QFileInfo(recording).fileName() + " - Tellur Kinode Pro";
    EXPECT_EQ(app->mainWindow()->windowTitle(), title);
    // The hub is announced once its product id arrives, which may fall while the file loads.
    const QStringList announced = texts.filter(" is Discovered!");
    for (const QString& text : announced) texts.removeOne(text);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Loading...", "Done"}));
    ASSERT_GE(progress.size(), 3u) << "the bar moved while the recording loaded";
    EXPECT_EQ(progress.front(), 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "rising";
    EXPECT_GE(progress.back(), 95);
    EXPECT_TRUE(bar->progressBar()->isHidden()) << "gone once done";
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

    // Closing the recording gives the window its plain title back.
    backend->closeRecording();
    EXPECT_EQ(app->mainWindow()->windowTitle(), "Tellur Kinode Pro");

    // Opening again, a click on the File menu and a close of the window come while the recording
    // loads: both wait until it is open.
    MainWindow* window = app->mainWindow();
    QMenu* file = window->findChild<QMenu*>("File");
    bool opening = false;
    bool menuShownWhileOpening = false;
    bool menuShown = false;
    QObject::connect(file, &QMenu::aboutToShow, [&] {
      menuShown = true;
      menuShownWhileOpening |= opening;
    });
    UserDuringLoading user(window);
    ts::PlayController::GetInstance()->AddDelegate(&user);
    opening = true;
    EXPECT_EQ(app->OpenFile(recording), recording);
    opening = false;
    ts::PlayController::GetInstance()->RemoveDelegate(&user);
    ASSERT_TRUE(user.acted) << "the loading reported its progress";
    EXPECT_EQ(user.closingWhileLoading, 0);
    EXPECT_TRUE(user.visibleWhileLoading);
    EXPECT_FALSE(menuShownWhileOpening);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(waitFor([&] { return menuShown && window->isClosing() == 1; }))
        << "delivered once the recording is open";
    file->hide();
  }  // Shutdown, the window deleted, Release

  EXPECT_EQ(ts::ActorsManager::GetInstance()->GetActorCount(), 0);
  EXPECT_TRUE(waitFor([threadsBefore] { return threadCount() <= threadsBefore; }))
      << threadCount() << " threads, " << threadsBefore << " before the start";
}

}  // namespace
