// The program as `make run` starts it, on an X display: a simulated Drivara hub on a
// pseudo-terminal named in the settings as a port to probe, and the development switch that
// connects the first equipment. The hub's actor appears in the 3D scene and moves: the frames the
// view reads change. The library lives once per process: this program runs one life.
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include <osg/Group>

#include <gtest/gtest.h>

#include "framewell/actor_frame_manager.h"
#include "framewell/scene_cfg_share.h"
#include "gl_driver_pin.h"
#include "host/main_window.h"
#include "host/program_entry.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host_frame.h"
#include "host_link.h"
#include "program/program_parts.h"
#include "suitsim/device/device.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"

namespace {

namespace ts = tlcore::solver;

// The frame the view holds for the actor; empty while it holds none.
std::vector<float> viewFrame(unsigned actorId) {
  std::vector<float> frame(4096);
  int index = 0;
  std::uint64_t count = 0;
  if (!Framewell::ActorFrameManager::Ins()->ReadActorFrameBufferData(
          actorId, frame.data(), frame.size(), index, count, nullptr)) {
    return {};
  }
  frame.resize(count);
  return frame;
}

TEST(ProgramWithAHub, TheActorOfTheHubNamedAtTheStartMovesInTheScene) {
  testsupport::pinGlDriver();
  suitsim::DeviceOptions options;
  options.loop = true;
  suitsim::Device hub(options, devicetest::ShortRecording(), suitsim::openPseudoTerminal());
  // Only the ports named in the settings: the machine's own are never probed here.
  tlcore::comm::EquipmentsManager equipments(tlcore::comm::internal::ListExtraPorts);
  hosttest::resetSettingsStore();
  {
    VTSettings store;
    store.setValue(tlcore::comm::internal::ExtraSerialPortsKey(),
                   QStringList{QString::fromStdString(hub.path())});
    store.sync();
  }
  qputenv("TELLUR_KINODE_CONNECT_FIRST", "1");
  TellurApplication* app = TellurApplication::instance();
  app->setBackend(std::make_unique<SolverBackend>(QString(), &equipments));
  app->setModuleTable(programModuleTable());

  int actorsSeen = 0;
  QStringList questions;
  bool moved = false;
  hosttest::onceTheLoopRuns([&] {
    ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
    osg::Group* characters = Framewell::SceneCfgShare::instance()->getCharacterSceneNode();
    EXPECT_NE(characters, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return actors->GetActorCount() == 1 && characters && characters->getNumChildren() == 1;
        },
        60000))
        << actors->GetActorCount() << " actors";
    actorsSeen = actors->GetActorCount();
    if (actorsSeen == 1) {
      ts::Actor* actor = actors->GetActor(0);
      EXPECT_EQ(actor->GetKind(), ts::Actor::kDeviceActor);
      const unsigned id = actor->GetId();
      std::vector<float> first;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            first = viewFrame(id);
            return !first.empty();
          },
          60000))
          << "no frame reached the view";
      moved = QTest::qWaitFor(
          [&] {
            const std::vector<float> now = viewFrame(id);
            return !now.empty() && now != first;
          },
          60000);
    }
    // Closing with a device actor asks first: the test says yes.
    app->guiManager()->setModalRunner([&questions](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) questions << box->text();
      return static_cast<int>(QMessageBox::Yes);
    });
    app->mainWindow()->OnExit();
  });
  QTimer failsafe;
  failsafe.setSingleShot(true);
  QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  failsafe.start(240000);
  EXPECT_EQ(runTellurKinodePro(*app), 0);
  qunsetenv("TELLUR_KINODE_CONNECT_FIRST");
  EXPECT_EQ(actorsSeen, 1);
  EXPECT_TRUE(moved) << "the actor's frames in the view never changed";
  EXPECT_EQ(questions.size(), 1) << questions.join('|').toStdString();
  EXPECT_EQ(ts::ActorsManager::GetInstance()->GetActorCount(), 0);
}

}  // namespace
