// The program as `make run` starts it, on an X display: a simulated Drivara hub on a
// pseudo-terminal named in the settings as a port to probe, its suit worn as the library's body
// model assumes, the development switch that connects the first equipment and the one that
// calibrates its actor while the hub holds its postures (at the times the simulator gives). The
// hub's actor appears in the 3D scene, stands before it is calibrated and after, and moves: the
// frames the view reads change. The library lives once per process: this program runs one life.
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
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
#include "suitsim/device/run_device.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "view3d/support/bvh_text.h"

namespace {

namespace ts = tlcore::solver;

// The T and A poses, each held long enough on either side of its calibration (three seconds) that
// a busy test machine still starts that within the hold, then a short stretch of the clip.
std::shared_ptr<const suitsim::Recording> calibrationRecording() {
  suitsim::Options options;
  options.postures = {suitsim::Posture::TPose, suitsim::Posture::APose};
  options.holdMarginSamples = 288;
  options.clipLength = 2.0;
  options.mountings = suitsim::wornAsModelAssumes();
  return std::make_shared<const suitsim::Recording>(
      suitsim::simulate(suitsim::clipPath("01_01.bvh"), options));
}

// Whether the frame the view holds shows a standing figure: the head above the hips, the hips
// above both ankles (scene axes, Z up, centimetres), as Assimp reads the actor's header and frame.
bool stands(const std::string& header, const std::vector<float>& frame, std::string& why) {
  const std::map<std::string, osg::Vec3d> at = bvhtext::assimpPositions(header, frame);
  for (const char* joint : {"Head", "Hips", "LeftFoot", "RightFoot"}) {
    if (at.count(joint) == 0) {
      why = std::string("no ") + joint;
      return false;
    }
  }
  const double head = at.at("Head").z(), hips = at.at("Hips").z();
  const double feet = std::max(at.at("LeftFoot").z(), at.at("RightFoot").z());
  why = "head " + std::to_string(head) + ", hips " + std::to_string(hips) + ", higher ankle " +
        std::to_string(feet);
  return head > hips && hips > feet + 30.0;
}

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
  const std::shared_ptr<const suitsim::Recording> recording = calibrationRecording();
  suitsim::Device hub(options, recording, suitsim::openPseudoTerminal());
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
  qputenv("TELLUR_KINODE_CALIBRATE_FIRST",
          QByteArray::fromStdString(suitsim::calibrationStartTimes(*recording)));
  TellurApplication* app = TellurApplication::instance();
  app->setBackend(std::make_unique<SolverBackend>(QString(), &equipments));
  app->setModuleTable(programModuleTable());

  int actorsSeen = 0;
  QStringList questions;
  bool moved = false;
  int standingUncalibrated = 0, standingCalibrated = 0;
  std::string why;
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
      std::string header;
      ts::ActorSolver* solver = ts::ActorSolver::GetInstance();
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            solver->GetBvhHeaderText(actor, &header);
            return !header.empty();
          },
          60000));
      // Frames of the T pose's hold come before the calibration has ended: worn as the body model
      // assumes, the suit stands uncalibrated.
      for (int i = 0; i < 3 && !solver->IsCalibrated(actor); ++i) {
        const bool up = stands(header, viewFrame(id), why);
        standingUncalibrated += up ? 1 : 0;
        EXPECT_TRUE(up) << "uncalibrated: " << why;
        QTest::qWait(100);
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return solver->IsCalibrated(actor); }, 120000))
          << "the start-up calibration never ended";
      std::vector<float> last;
      for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
              const std::vector<float> now = viewFrame(id);
              return !now.empty() && now != last;
            },
            60000));
        last = viewFrame(id);
        const bool up = stands(header, last, why);
        standingCalibrated += up ? 1 : 0;
        EXPECT_TRUE(up) << "calibrated: " << why;
        QTest::qWait(150);
      }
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
  qunsetenv("TELLUR_KINODE_CALIBRATE_FIRST");
  EXPECT_EQ(actorsSeen, 1);
  EXPECT_TRUE(moved) << "the actor's frames in the view never changed";
  EXPECT_GT(standingUncalibrated, 0) << "no frame of the uncalibrated actor read";
  EXPECT_EQ(standingCalibrated, 10);
  EXPECT_EQ(questions.size(), 1) << questions.join('|').toStdString();
  EXPECT_EQ(ts::ActorsManager::GetInstance()->GetActorCount(), 0);
}

}  // namespace
