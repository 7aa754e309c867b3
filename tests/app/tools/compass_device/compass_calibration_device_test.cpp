// The compass calibration controller running the wizard on the suit simulator's hub, offscreen,
// with the test playing the user through the GUI manager's modal runner and the player's end
// played through the page: the hub's compass sweep fitted and written into every sensor but the
// one that covers a cap only, the retry of that one, and what the calibration does on a suit
// without sensors, when the suit goes away, on Back, and to a suit the capture workflow uses.
#include <gtest/gtest.h>

#include <QPushButton>

#include <Eigen/Core>
#include <algorithm>

#include "hub_rig.h"
#include "suitsim/device/compass_field.h"
#include "tlbase/process_statics.h"
#include "tools/compass_calibration_controller.h"
#include "tools/compass_calibration_dlg.h"
#include "tools/compass_calibration_page.h"
#include "tools/compass_calibrator.h"
#include "tools/compass_data_collector.h"
#include "tools/connection_page2.h"
#include "tools_frame.h"
#include "wizard_steps.h"

namespace {

using namespace toolstest;
using drivara::CompassDataCollector2;
using drivara::CompassDataListener;

// The comma expression runs the registration while this file's statics are initialised, so
// compiled resources are in place before any test body runs; the constant itself just holds true.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// A clock that never moves: the pass ends only when the test plays the video's end.
class StillClock : public PlaybackClock {
 public:
  void Start() override {}
  void Stop() override {}
};

// A full sweep is 480 samples a sensor (ten seconds of the hub's instants).
constexpr int kFullSweep = 490;

// With the default empty list no sensor is named as covering a cap only. The retry test passes {5}
// to get exactly one sensor whose fit fails.
suitsim::DeviceOptions sweepingHub(std::vector<std::uint8_t> capIds = {}) {
  suitsim::DeviceOptions hub = kinodeProHub();
  hub.compassSweep = true;
  hub.compassCapIds = std::move(capIds);
  return hub;
}

// The page plays along with the test, never with a real player or timer.
void takeOverThePlayer(CompassCalibrationDlg& dialog) {
  // Callers do this before showing the dialog and before clicking Start, so that no pass begins on
  // a real player or clock and ends by itself.
  dialog.calibrationPage()->DetachPlayer();
  dialog.calibrationPage()->SetPlaybackClock(new StillClock);
}

// The video's end, as the player reports it.
void endTheVideo(CompassCalibrationDlg& dialog) {
  dialog.calibrationPage()->OnStateChanged(QMediaPlayer::StoppedState);
}

// Connect, then wait for the report.
bool connectSuit(CompassCalibrationDlg& dialog) {
  // True means only that the button reads "Connect" again, not that the suit can be calibrated;
  // callers look at button2 for that. False means the wait ran out.
  click(dialog.connectionPage()->connectButton());
  return waitUntil([&] { return dialog.connectionPage()->connectButton()->text() == "Connect"; });
}

// The ids of the running collector; empty without one.
QVector<int> collecting() {
  // The ids come back by value, so a test can keep them and compare them after the collector has
  // gone.
  auto* collector = CompassDataListener::Instance().Target();
  return collector ? collector->GetSensorIds() : QVector<int>();
}

// Keeps the order of the hub's command log and keeps repeats, so comparing against a sorted list
// checks the set, the order and that no sensor was written twice.
std::vector<std::uint8_t> compassWriteOrder(const DeviceRig& devices) {
  std::vector<std::uint8_t> order;
  for (const suitsim::HostCommand& c : devices.simulated[0]->status().commands)
    if (c.name == "compass-values") order.push_back(c.destination());
  return order;
}

// One run goes through two sessions: a full sweep of every online sensor, a Yes to the question,
// then a sweep of sensor 5 alone and a No that accepts the wizard.
TEST(CompassCalibrationOnTheHub, FitsTheSweepWritesEverySensorButTheCapAndRetriesThatOne) {
  DeviceRig devices({sweepingHub({5})});
  ASSERT_TRUE(devices.WaitForEquipments(1));
  ToolsFrame frame;
  frame.host.answers = {QMessageBox::Yes, QMessageBox::No};
  QVector<int> online, retried;
  std::vector<std::uint8_t> writesAtQuestion;
  // Reads the log from inside the box hook, while the question is up; reading it after Exec could
  // not tell writes made before the question from later ones. A later box overwrites the snapshot.
  frame.host.onBox = [&](const ShownBox&) { writesAtQuestion = compassWriteOrder(devices); };
  // The driver plays the user. Each wait or check that fails returns its own negative number,
  // which tells how far the run got.
  frame.drive([&](QDialog& shown) {
    auto& dialog = static_cast<CompassCalibrationDlg&>(shown);
    takeOverThePlayer(dialog);
    dialog.show();
    if (!connectSuit(dialog) || !dialog.button2()->isEnabled()) return -2;
    click(dialog.button2());
    // The fewest samples of any target sensor are compared, so the slowest one has its full 480
    // samples, plus ten to spare, before the video ends.
    if (!waitUntil(
            [] { return CompassDataListener::Instance().FewestTargetSamples() >= kFullSweep; }))
      return -3;
    // Must be read before the video ends, since collecting() gives an empty list once the listener
    // has no collector.
    online = collecting();
    endTheVideo(dialog);
    if (!waitUntil([&] { return !frame.host.boxes.empty(); })) return -4;
    // Yes: sensor 5 alone, the video again.
    if (!waitUntil(
            [] { return CompassDataListener::Instance().FewestTargetSamples() >= kFullSweep; }))
      return -5;
    retried = collecting();
    // Makes sure the retry has really started the video again; otherwise the stop played next
    // would not be the end of this pass.
    if (!dialog.calibrationPage()->IsPlaying()) return -6;
    endTheVideo(dialog);
    if (!waitUntil([&] { return frame.host.boxes.size() == 2; })) return -7;
    return dialog.result();
  });
  CompassCalibrationController controller(nullptr, devices.manager.get(), &devices.holder);
  EXPECT_EQ(controller.Exec(), QDialog::Accepted);
  // An empty list would leave the expected writes empty too, and the fit checks below would loop
  // over nothing.
  ASSERT_FALSE(online.isEmpty());
  ASSERT_TRUE(online.contains(5));
  EXPECT_EQ(retried, QVector<int>{5});

  // Built from the sensors that were really collected, so the test does not fix how many there
  // are. Ids 3, 1, 5, 2 would give 1, 2, 3.
  std::vector<std::uint8_t> expected;
  for (int id : online)
    if (id != 5) expected.push_back(static_cast<std::uint8_t>(id));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(writesAtQuestion, expected)
      << "every other sensor, in ascending id, before the question";
  // The same list again after the retry: the second session added no write, neither for sensor 5
  // nor a repeat for another one.
  EXPECT_EQ(compassWriteOrder(devices), expected) << "none for sensor 5";

  const auto values = devices.simulated[0]->status().compassValues;
  for (std::uint8_t id : expected) {
    SCOPED_TRACE(int(id));
    ASSERT_EQ(values.count(id), 1u);
    const std::array<float, 12>& v = values.at(id);
    Eigen::Matrix3d matrix;
    // The first nine floats are the matrix row by row, so i = 5 goes to row 1, column 2. Floats 9
    // to 11 are the centre.
    for (int i = 0; i < 9; ++i) matrix(i / 3, i % 3) = v[static_cast<std::size_t>(i)];
    const Eigen::Vector3d centre(v[9], v[10], v[11]);
    const fieldcal_fit::Distortion truth = suitsim::compassDistortion(id);
    EXPECT_LT((centre - truth.centre).norm(), 2.0);
    // The oblique direction is needed because a matrix can bring the three axis points to unit
    // length and still be skewed; that shows only between the axes.
    const std::vector<Eigen::Vector3d> directions = {
        Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ(),
        Eigen::Vector3d(1, -1, 1).normalized()};
    for (const Eigen::Vector3d& d : directions) {
      // A distorted reading, moved by the fitted centre and multiplied by the fitted matrix, must
      // land on the unit sphere within 0.01. Only the length is compared, so a rotation left in
      // the matrix passes.
      EXPECT_NEAR((matrix * (truth.point(d) - centre)).norm(), 1.0, 0.01);
    }
  }
  ASSERT_EQ(frame.host.boxes.size(), 2u) << "No accepts with no further box";
  for (const ShownBox& box : frame.host.boxes) {
    EXPECT_EQ(box.text, "Some sensors calbrate failed, do you want to retry?");
    EXPECT_EQ(box.icon, QMessageBox::Question);
  }
  // Deferred deletions are run here by hand, while the rig, the frame and the controller still
  // exist, rather than being left for a later test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CompassCalibrationOnTheHub, EdgeCases) {
  enum class Step { NoSensors, LostWhileCollecting, LostBetweenSessions, BackDuringTheVideo };
  const struct {
    const char* what;
    Step step;
    std::vector<int> missing;
    int result;
    QStringList boxes;
  } cases[] = {
      {"a suit without sensors keeps Start disabled",
       Step::NoSensors,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
       QDialog::Rejected,
       {}},
      {"the suit lost while a session runs",
       Step::LostWhileCollecting,
       {},
       QDialog::Rejected,
       {"Equipment lost"}},
      {"the suit lost between sessions",
       Step::LostBetweenSessions,
       {},
       QDialog::Rejected,
       {"Equipment lost!"}},
      {"Back during the video", Step::BackDuringTheVideo, {}, QDialog::Rejected, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    suitsim::DeviceOptions hub = sweepingHub();
    hub.missingSensorIds = c.missing;
    DeviceRig devices({hub});
    ASSERT_TRUE(devices.WaitForEquipments(1));
    // Noted before the controller runs, so the end of the case can check that the manager's
    // delegate was put back.
    tlcore::comm::EquipmentsManager::IEquipmentsDelegate* holderListener =
        devices.manager->GetEquipmentsDelegate();
    ToolsFrame frame;
    bool closed = false;
    QVector<int> firstPass, secondPass, failedBefore, failedAfter;
    // Filled by the SetOnReady hook below. The driver uses it without a null check, so the hook
    // has to run before the dialog is driven.
    CompassCalibrator* calibrator = nullptr;
    frame.drive([&](QDialog& shown) {
      auto& dialog = static_cast<CompassCalibrationDlg&>(shown);
      takeOverThePlayer(dialog);
      dialog.show();
      if (!connectSuit(dialog)) return -2;
      switch (c.step) {
        case Step::NoSensors:
          if (dialog.button2()->isEnabled()) return -3;
          dialog.close();
          return dialog.result();
        case Step::LostBetweenSessions:
          // Visibility is read straight after the unplug with no wait, so the dialog must already
          // be closed when Unplug returns.
          devices.Unplug(0);
          closed = !dialog.isVisible();
          return dialog.result();
        default:
          break;
      }
      click(dialog.button2());
      // Five samples from each sensor show that the session is running; a full sweep is not needed
      // because no case here plays the video to its end.
      if (!waitUntil([] { return CompassDataListener::Instance().FewestTargetSamples() >= 5; }))
        return -4;
      if (c.step == Step::LostWhileCollecting) {
        devices.Unplug(0);
        closed = !dialog.isVisible();
        return dialog.result();
      }
      firstPass = collecting();
      failedBefore = calibrator->FailedSensors();
      // Back drops the running pass. The wizard must offer Start again without a new connection,
      // and the second session then proves that the suit still delivers samples.
      click(dialog.button1());
      if (!dialog.button2()->isEnabled() || dialog.button2()->text() != "Start") return -5;
      failedAfter = calibrator->FailedSensors();
      click(dialog.button2());
      if (!waitUntil([] { return CompassDataListener::Instance().FewestTargetSamples() >= 5; }))
        return -6;
      secondPass = collecting();
      // Closes while the second session collects, so the null Target check after Exec also covers
      // a collector that was still running.
      dialog.close();
      return dialog.result();
    });
    CompassCalibrationController controller(nullptr, devices.manager.get(), &devices.holder);
    controller.SetOnReady(
        [&](CompassCalibrationDlg&, CompassCalibrator& made) { calibrator = &made; });
    EXPECT_EQ(controller.Exec(), c.result);
    // The whole list is compared, so a missing box, an extra one or a wrong order all fail.
    QStringList shown;
    for (const ShownBox& box : frame.host.boxes) shown << box.text;
    EXPECT_EQ(shown, c.boxes);
    for (const ShownBox& box : frame.host.boxes) EXPECT_EQ(box.icon, QMessageBox::Critical);
    const bool lost = c.step == Step::LostWhileCollecting || c.step == Step::LostBetweenSessions;
    if (lost) {
      EXPECT_TRUE(closed);
    }
    if (c.step == Step::BackDuringTheVideo) {
      EXPECT_FALSE(firstPass.isEmpty());
      // An abandoned pass must neither narrow the set of sensors nor mark any of them as failed.
      EXPECT_EQ(secondPass, firstPass);
      EXPECT_EQ(failedAfter, failedBefore);
    }
    EXPECT_EQ(CompassDataListener::Instance().Target(), nullptr);
    if (!lost) {
      EXPECT_EQ(devices.manager->GetEquipmentsDelegate(), holderListener);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(CompassCalibrationOnTheHub, WithoutAKinodeProHubSaysSoAndShowsNoDialog) {
  DeviceRig devices({});
  // Shows that the rig itself came up, so the "No device found" box is due to the empty hub list
  // and not to a failed start.
  ASSERT_TRUE(devices.started);
  ToolsFrame frame;
  CompassCalibrationController controller(nullptr, devices.manager.get(), &devices.holder);
  EXPECT_EQ(controller.Exec(), -1);
  EXPECT_EQ(frame.host.dialogRuns, 0);
  ASSERT_EQ(frame.host.boxes.size(), 1u);
  EXPECT_EQ(frame.host.boxes[0].text, "No device found");
  EXPECT_EQ(frame.host.boxes[0].icon, QMessageBox::Warning);
}

}  // namespace
