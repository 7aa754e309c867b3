// The development switch that calibrates the first device actor while a simulated suit holds its
// postures: the schedule it reads, and the library calls it makes, against the library's test
// double: the steps reset, then each pose's calibration at its time, the end of each reported by
// the library's progress, the actor marked calibrated after the last. Other actors are left alone.
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "host/startup_calibration.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"

namespace {

namespace ts = tlcore::solver;
using Step = StartupCalibration::Step;

TEST(StartupCalibration, ReadsItsScheduleOrNothing) {
  const struct {
    const char* text;
    std::vector<Step> steps;
  } cases[] = {
      {"T@2.02,A@5.56,S@9.1,H@13", {{0, 2020}, {1, 5560}, {2, 9100}, {3, 13000}}},
      {" A@0 ", {{1, 0}}},
      {"", {}},
      {"1", {}},
      {"T@", {}},
      {"T2.0", {}},
      {"X@1.0", {}},
      {"T@-1", {}},
      {"T@601", {}},
      {"T@1.0,,A@2.0", {}},
      {"T@1.0;A@2.0", {}},
  };
  for (const auto& c : cases) {
    const std::vector<Step> steps = StartupCalibration::Parse(c.text);
    ASSERT_EQ(steps.size(), c.steps.size()) << '"' << c.text << '"';
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].pose, c.steps[i].pose) << c.text;
      EXPECT_EQ(steps[i].startMs, c.steps[i].startMs) << c.text;
    }
  }
}

// The avatar and pose of every calibration the library was asked for, in order.
std::vector<std::vector<double>> calibrations() {
  std::vector<std::vector<double>> asked;
  for (const ckdouble::Call& call : ckdouble::CallsTo("CkCalibrateAvatar")) {
    asked.push_back(call.args);
  }
  return asked;
}

// The solver layer's singletons over the library's double, as the program starts them.
class StartupCalibrationRun : public ::testing::Test {
 protected:
  // Once in the program, before the singletons register their callbacks with it (they do so only
  // when made); each test forgets only the calls.
  static void SetUpTestSuite() {
    static const bool reset = (ckdouble::Reset(), true);
    (void)reset;
  }
  void SetUp() override {
    ckdouble::ClearCalls();
    ts::CoreSolver::GetInstance()->Initialize();
    solver->Initialize();
    actors->Initialize();
  }
  void TearDown() override {
    actors->Uninitialize();
    ts::CoreSolver::GetInstance()->Release();
  }
  ts::ActorSolver* const solver = ts::ActorSolver::GetInstance();
  ts::ActorsManager* const actors = ts::ActorsManager::GetInstance();
};

TEST_F(StartupCalibrationRun, CalibratesTheFirstDeviceActorPoseByPose) {
  {
    StartupCalibration calibration({{0, 0}, {1, 200}}, actors, solver);
    // A recording's actor is not the suit's.
    ts::Actor* file = actors->AddActor(new ts::Actor(ts::Actor::kFileActor), true);
    ASSERT_NE(file, nullptr);
    ts::Actor* suit = actors->AddActor(new ts::Actor(ts::Actor::kDeviceActor), true);
    ASSERT_NE(suit, nullptr);
    const double avatar = suit->GetAvatarIndex();

    ASSERT_TRUE(QTest::qWaitFor([] { return calibrations().size() == 1; }, 30000));
    const std::vector<std::string> names = ckdouble::CallNames();
    const auto reset = std::find(names.begin(), names.end(), "CkResetCalibrationSteps");
    const auto first = std::find(names.begin(), names.end(), "CkCalibrateAvatar");
    ASSERT_NE(reset, names.end()) << "the steps are reset first";
    EXPECT_LT(reset - names.begin(), first - names.begin());
    EXPECT_EQ(ckdouble::CallsTo("CkResetCalibrationSteps").front().args,
              std::vector<double>{avatar});
    EXPECT_EQ(calibrations().front(), (std::vector<double>{avatar, 0}));

    // Progress short of the end, then the end, reported from the library's solving thread.
    ckdouble::FireCalibrationProgress(static_cast<int>(avatar), 0, 0.5f);
    ckdouble::FireCalibrationProgress(static_cast<int>(avatar), 0, 1.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calibration.CompletedPoses() == 1; }, 30000));
    EXPECT_FALSE(solver->IsCalibrated(suit)) << "one pose of two";

    ASSERT_TRUE(QTest::qWaitFor([] { return calibrations().size() == 2; }, 30000));
    EXPECT_EQ(calibrations().back(), (std::vector<double>{avatar, 1}));
    ckdouble::FireCalibrationProgress(static_cast<int>(avatar), 1, 1.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calibration.CompletedPoses() == 2; }, 30000));
    EXPECT_TRUE(solver->IsCalibrated(suit));

    // A second suit's actor is not calibrated: the switch is for the first look.
    ckdouble::ClearCalls();
    ASSERT_NE(actors->AddActor(new ts::Actor(ts::Actor::kDeviceActor), true), nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(calibrations().empty());
    EXPECT_EQ(ckdouble::CallsTo("CkResetCalibrationSteps").size(), 0u);
  }
}

// An actor that goes before its turn comes is not touched afterwards.
TEST_F(StartupCalibrationRun, LeavesAnActorThatWentAlone) {
  StartupCalibration calibration({{0, 100}}, actors, solver);
  ts::Actor* suit = actors->AddActor(new ts::Actor(ts::Actor::kDeviceActor), true);
  ASSERT_NE(suit, nullptr);
  actors->RemoveActor(suit, true);
  QTest::qWait(400);
  EXPECT_TRUE(calibrations().empty());
}

}  // namespace
