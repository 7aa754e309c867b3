// Per-avatar wrappers: which library call each makes, and how values are mapped.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "fixtures/test_classes.h"
#include "tlcore/solver/records.h"

namespace {

using appsolvertest::TestActors;
using appsolvertest::TestActorSolver;
using tlcore::solver::ActorSolverBase;
using tlcore::solver::BaseActor;

// A Qt message handler is a plain function pointer and cannot capture, so the caught lines go into
// a global. The mapping test leaves the line of its mode 5 case here, so a test that reads the
// list must clear it first.
std::vector<std::string> g_debugLines;
void CatchDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
  g_debugLines.push_back(text.toStdString());
}

// Lists two actors and works on the second, so a wrapper that passed a default avatar index of 0
// instead of the actor's own would fail the checks.
class ActorSolverBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    actors.AddActor(new BaseActor);
    actor = actors.AddActor(new BaseActor);  // avatar index 1
    // Adding the actors makes library calls of its own, and the tests compare whole call lists, so
    // those calls are dropped here.
    ckdouble::ClearCalls();
  }

  // Members are destroyed in reverse order, so the solver goes before the actor list it points to.
  // Keep the solver below both other objects.
  ckdouble::FreshDouble fresh;
  TestActors actors;
  TestActorSolver solver{&actors};
  // Owned by the actor list, so the fixture must not delete it.
  BaseActor* actor = nullptr;
};

// One row of the mapping table: a wrapper call and the library calls it must lead to. Only the
// name and the numbers of a call are compared; its text is not.
struct MappedCall {
  const char* what;
  std::function<void(ActorSolverBase&, BaseActor*)> call;
  std::vector<ckdouble::Call> expected;  // empty: no library call at all
};

// Each row runs on the actor at avatar index 1, so the first expected number is 1. The rest shows
// the mapping: bone 162 becomes prop 162 - 160 = 2, and application mode 4 becomes library mode 0.
// An unsupported value must be dropped without a call, not passed on or clamped.
TEST_F(ActorSolverBaseTest, WrappersMapTheirValuesOrMakeNoCall) {
  const std::vector<MappedCall> cases = {
      {"16 g is type 1",
       [](auto& s, auto* a) { s.SetSensorAcceleratorType(3, 16, a); },
       {{"CkSetSensorAcceleratorType", {1, 3, 1}, ""}}},
      {"24 g is type 2",
       [](auto& s, auto* a) { s.SetSensorAcceleratorType(3, 24, a); },
       {{"CkSetSensorAcceleratorType", {1, 3, 2}, ""}}},
      {"12 g is no range", [](auto& s, auto* a) { s.SetSensorAcceleratorType(3, 12, a); }, {}},
      {"right arm is the library's arm mode",
       [](auto& s, auto* a) { s.SetSensorCombinationMode(4, a); },
       {{"CkSetSensorCombinationMode", {1, 0}, ""}}},
      {"lower body passes",
       [](auto& s, auto* a) { s.SetSensorCombinationMode(3, a); },
       {{"CkSetSensorCombinationMode", {1, 3}, ""}}},
      {"undetermined makes no call",
       [](auto& s, auto* a) { s.SetSensorCombinationMode(5, a); },
       {}},
      {"pose 3",
       [](auto& s, auto* a) { s.CalibrateAvatar(3, a); },
       {{"CkCalibrateAvatar", {1, 3}, ""}}},
      {"pose 4 is none", [](auto& s, auto* a) { s.CalibrateAvatar(4, a); }, {}},
      {"immunity 2",
       [](auto& s, auto* a) { s.EnableMagneticImmune(2, a); },
       {{"CkEnableMagneticImmune", {1, 2}, ""}}},
      {"immunity 3 is none", [](auto& s, auto* a) { s.EnableMagneticImmune(3, a); }, {}},
      {"props count from bone 160",
       [](auto& s, auto* a) { s.PropBindSensor(a, 162, 40); },
       {{"CkPropBindSensor", {1, 2, 40}, ""}}},
      {"stiffness narrows to float",
       [](auto& s, auto* a) { s.SetStepConstraint(0.5, a); },
       {{"CkSetStepConstraint", {1, 0.5}, ""}}},
      {"model rotation",
       [](auto& s, auto* a) { s.RotateModel(10, -20, a); },
       {{"CkRotateModel", {1, 10, -20}, ""}}},
      {"frames to re-solve",
       [](auto& s, auto* a) { s.CalculateFrames(5, 9, a); },
       {{"CkCalculateFrames", {1, 5, 9}, ""}}},
      {"a frame goes to the actor's avatar",
       [](auto& s, auto* a) {
         // The data pointer is left out of the recorded numbers, so only the avatar and the byte
         // count 3 can be checked.
         const std::uint8_t bytes[3] = {1, 2, 3};
         s.PushData(bytes, 3, a);
       },
       {{"CkPushDataForAvatar", {1, 3}, ""}}},
  };
  const QtMessageHandler previous = qInstallMessageHandler(CatchDebug);  // mode 5 logs
  for (const MappedCall& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the calls of earlier rows would count towards this one, and the rows that
    // expect no call would fail.
    ckdouble::ClearCalls();
    c.call(solver, actor);
    const auto calls = ckdouble::Calls();
    // Stops here on a mismatch, because the loop below indexes the expected list by the number of
    // actual calls and could run past its end.
    ASSERT_EQ(calls.size(), c.expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].name, c.expected[i].name);
      EXPECT_EQ(calls[i].args, c.expected[i].args);
    }
  }
  qInstallMessageHandler(previous);
}

TEST_F(ActorSolverBaseTest, LibraryCodesReadBackInTheApplicationsTerms) {
  // Codes 1 and 2 undo the setter's 16 and 24. Code 3 and the failure value -1 both read as 25, so
  // a caller cannot tell those two apart by the range.
  const struct {
    int library;
    int range;
  } ranges[] = {{0, 8}, {1, 16}, {2, 24}, {3, 25}, {-1, 25}};
  for (const auto& r : ranges) {
    ckdouble::SetAnswer("CkGetSensorAcceleratorType", r.library);
    EXPECT_EQ(solver.GetSensorAcceleratorType(0, actor), r.range) << r.library;
  }
  // Modes 1 to 3 are the same on both sides. Library mode 0 reads as 4, the reverse of what the
  // setter sends, and library mode 4 reads as 5, the value for which the setter makes no call.
  const struct {
    int library;
    int mode;
  } modes[] = {{0, 4}, {1, 1}, {2, 2}, {3, 3}, {4, 5}};
  for (const auto& m : modes) {
    ckdouble::SetAnswer("CkGetSensorCombinationMode", m.library);
    EXPECT_EQ(solver.GetSensorCombinationMode(actor), m.mode) << m.library;
  }
}

// Three calls give two log lines: mode 5 is stopped before the library, mode 2 is refused by it,
// and the last mode 2 is accepted and must log nothing.
TEST_F(ActorSolverBaseTest, AModeTheLibraryCannotTakeOrRefusesLogsItsErrorText) {
  g_debugLines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CatchDebug);
  ckdouble::SetLastErrorMessage("Unsupported mode.");
  solver.SetSensorCombinationMode(5, actor);
  // An answer of 0 counts as a refusal and 1 as success. The answer stays in force until it is set
  // again.
  ckdouble::SetAnswer("CkSetSensorCombinationMode", 0);
  solver.SetSensorCombinationMode(2, actor);
  ckdouble::SetAnswer("CkSetSensorCombinationMode", 1);
  solver.SetSensorCombinationMode(2, actor);
  // The handler is process-wide, so leaving it in place would let it go on collecting the messages
  // of later tests.
  qInstallMessageHandler(previous);
  EXPECT_EQ(g_debugLines, std::vector<std::string>({"Unsupported mode.", "Unsupported mode."}));
}

// Checks the part of the array that the library's count does not cover. With 167, elements 0 to
// 166 must read 1 and 167 to 254 must read 0. With -1, the whole array must be zero while -1 is
// still returned.
TEST_F(ActorSolverBaseTest, ReceivingRatesPastTheLibrarysCountAreZeroed) {
  for (int count : {167, -1}) {
    SCOPED_TRACE(count);
    float rates[255];
    // 7 is neither expected value, so an element that nobody wrote shows up as a failure.
    std::fill(std::begin(rates), std::end(rates), 7.0f);
    ckdouble::SetAnswer("CkGetSensorReceivingStatus", count);
    EXPECT_EQ(solver.GetSensorReceivingStatus(rates, actor), count);
    // A negative count means that no element was filled, so zeroing has to start at 0.
    const int firstZero = count < 0 ? 0 : count;
    for (int i = 0; i < 255; ++i) EXPECT_EQ(rates[i], i < firstZero ? 1.0f : 0.0f) << i;
  }
}

// The application's record uses doubles and booleans, the library's uses floats and integers. The
// test writes through the setter, looks at the library's side, then reads back through the getter.
TEST_F(ActorSolverBaseTest, KalmanParametersWidenAndNarrowFieldForField) {
  tlcore::solver::KalmanParameters defaults;
  EXPECT_EQ(defaults.framePeriod, 1.0 / 96.0);
  EXPECT_EQ(defaults.frequency, 96);

  tlcore::solver::KalmanParameters written;
  written.dERR = 0.0076;
  written.stick = 7;
  written.hipH = 1.25;
  written.constrain = false;
  written.constrainHip = true;
  solver.SetKalmanParams(&written, actor);
  const KalmanParams& library = ckdouble::KalmanRecord();
  // 0.0076 has no exact float form, so it must be compared with the float literal. 1.25 is exact
  // and survives both directions unchanged.
  EXPECT_EQ(library.dERR, 0.0076f);
  EXPECT_EQ(library.stick, 7);
  EXPECT_EQ(library.hipContactHeight, 1.25f);
  // The test sets no field to 0.8, so this shows that a field left alone is still sent.
  EXPECT_EQ(library.comAccThreshold, 0.8f);
  EXPECT_EQ(library.feetContacts, 0);
  EXPECT_EQ(library.hipContact, 1);

  ckdouble::KalmanRecord().handContacts = 5;  // any non-zero switch reads true
  tlcore::solver::KalmanParameters read;
  // A new record already holds 96 here, so without the 0 the later check would pass even if the
  // getter left the field untouched.
  read.frequency = 0;
  solver.GetKalmanParams(&read, actor);
  // The precision lost on the way to float does not come back: the result is the widened float,
  // not the double 0.0076.
  EXPECT_EQ(read.dERR, static_cast<double>(0.0076f));
  EXPECT_EQ(read.frequency, 96);
  EXPECT_EQ(read.stick, 7);
  EXPECT_EQ(read.hipH, 1.25);
  EXPECT_FALSE(read.constrain);
  EXPECT_TRUE(read.constrainHands);
  EXPECT_TRUE(read.constrainHip);
}

// The six values differ, so any two swapped fields are noticed. The application groups
// displacements before rotations, so its third value, the global displacement 3, lands in
// otherPosition and its sixth, the global rotation 6, in otherRotation.
TEST_F(ActorSolverBaseTest, SmoothFactorsAreReorderedBothWays) {
  const tlcore::solver::SmoothFactor set{1, 2, 3, 4, 5, 6};  // hip, feet, global x disp, rot
  solver.SetSmoothFactor(&set, actor);
  const SmoothFactors& library = ckdouble::SmoothRecord();
  EXPECT_EQ(library.otherPosition, 3);
  EXPECT_EQ(library.otherRotation, 6);
  EXPECT_EQ(library.rootPosition, 1);
  EXPECT_EQ(library.feetPosition, 2);
  EXPECT_EQ(library.rootRotation, 4);
  EXPECT_EQ(library.feetRotation, 5);
  // Reads from the record that the setter just filled, so the reverse mapping has to restore the
  // original order exactly.
  tlcore::solver::SmoothFactor read;
  solver.GetSmoothFactor(&read, actor);
  EXPECT_EQ(read.hipDisp, 1);
  EXPECT_EQ(read.feetDisp, 2);
  EXPECT_EQ(read.globalDisp, 3);
  EXPECT_EQ(read.hipRot, 4);
  EXPECT_EQ(read.feetRot, 5);
  EXPECT_EQ(read.globalRot, 6);
}

// With two actors listed, avatar indexes 0 and 1 are valid. Index 2, one past the end, and -1 must
// be dropped without reaching the solver's handlers.
TEST_F(ActorSolverBaseTest, CallbacksReachTheActorAtTheirAvatarIndexAndNoOtherOne) {
  PropData prop{};
  ckdouble::FireCalibrationProgress(1, 0, 0.5f);
  ckdouble::FirePropData(0, &prop);
  ckdouble::FireCalibrationProgress(2, 0, 1.0f);  // beyond the list
  ckdouble::FirePropData(-1, &prop);
  ASSERT_EQ(solver.progressCalls.size(), 1u);
  EXPECT_EQ(solver.progressCalls[0].first, actor);
  EXPECT_EQ(solver.progressCalls[0].second, 0.5);
  ASSERT_EQ(solver.propCalls.size(), 1u);
  EXPECT_EQ(solver.propCalls[0].first, actors.GetActor(0));
  // The same address arrives, so the handler sees the caller's own record and not a copy.
  EXPECT_EQ(solver.propCalls[0].second, &prop);
}

}  // namespace
