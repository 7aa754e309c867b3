// The compass calibrator on a scripted hub, with the samples pushed through the compass-data
// listener from a thread as the helper's I/O thread does: which fits it writes back and in what
// order, what it offers again, the pass in which every sensor is refused, a cancelled pass, and
// the suit that puts a suit the capture workflow uses to sleep first.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <Eigen/Core>
#include <thread>

#include "fieldcal_fit/synthetic_field.h"
#include "scripted_equipment.h"
#include "tools/compass_calibrator.h"

namespace {

using namespace toolstest;
using drivara::CompassDataListener;

// A calibrator working on the scripted hub, with what it reports.
class ScriptedCalibrator : public CompassCalibrator {
 public:
  // Signals are recorded instead of being checked in the slots, so a test can tell how many came
  // as well as what they carried. Each connect report adds one list to `connected`, which makes a
  // repeated report visible as a second entry.
  ScriptedCalibrator(tlcore::comm::EquipmentsManager* manager, Equipment* equipment)
      : CompassCalibrator(nullptr, manager, &holder) {
    UseEquipment(equipment);
    connect(this, &CompassCalibrator::SigDeviceConnected,
            [this](const QVector<int>& joints) { connected.append(joints); });
    connect(this, &CompassCalibrator::SigCalibrateDone, [this] { ++calibrateDone; });
    connect(this, &EquipmentOperator::SigAbort, [this](const QString& text) { aborts << text; });
  }
  // The base's destructor may still report, after this part is gone.
  ~ScriptedCalibrator() override { disconnect(this, nullptr, nullptr, nullptr); }
  tlcore::EquipmentsManagerExt holder;
  QVector<QVector<int>> connected;
  int calibrateDone = 0;
  QStringList aborts;
};

// The centre moves with the sensor number: x is 100 for sensor 1 and 900 for sensor 9. A
// correction computed from another sensor's samples would therefore miss the expected centre by
// far.
fieldcal_fit::Distortion distortionOf(int sensor) {
  return fieldcal_fit::makeDistortion(Eigen::Vector3d(100.0 * sensor, -50, 30),
                                      Eigen::Vector3d(300, 320, 340));
}

// Samples of a sensor: over the whole sphere, or a 30 degree cap.
std::vector<std::int16_t> samplesOf(int sensor, std::size_t count, bool capOnly = false) {
  // The sensor number also seeds the generator, so each run sees the same noise and a fit is
  // accepted or refused repeatably.
  fieldcal_fit::SampleOptions options;
  options.count = count;
  options.noise = 1.0;
  if (capOnly) options.capAngle = 30.0 * EIGEN_PI / 180.0;
  return fieldcal_fit::synthesizeSamples(distortionOf(sensor), options,
                                         static_cast<std::uint32_t>(sensor));
}

// The values lie flat as x, y, z, and a trailing incomplete triple is not sent. The casts turn
// signed counts into the unsigned ones the listener takes, -1 becoming 65535. Joining before the
// return means every sample has been delivered when the test goes on, and keeps the captured
// references valid.
void push(int sensor, const std::vector<std::int16_t>& values) {
  std::thread pusher([&] {
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
      CompassDataListener::Instance().OnCompassData(
          static_cast<std::uint8_t>(sensor), static_cast<std::uint16_t>(values[i]),
          static_cast<std::uint16_t>(values[i + 1]), static_cast<std::uint16_t>(values[i + 2]));
    }
  });
  pusher.join();
}

struct Fixture : ::testing::Test {
  Fixture()
      : manager([] { return tlcore::comm::internal::PortList(); }),
        calibrator(&manager, &equipment) {}
  // Runs before the members are destroyed, so objects queued with deleteLater go while the
  // equipment and the manager they may refer to still exist.
  ~Fixture() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // LTS connect listing the sensors, then the sleep.
  void Connect(std::vector<std::uint8_t> ids) {
    // The ids are set before the connect is confirmed, because the session lists the sensors at
    // that point. Result 1 confirms the connect and result 15 the sleep that follows it.
    equipment.scripted->sensorIds = std::move(ids);
    calibrator.ConnectDevice();
    equipment.Deliver(result(1, 0));
    equipment.Deliver(result(15, 0));
  }
  // A pass begun and its stream started.
  void Collect() {
    calibrator.BeginCalibrate();
    equipment.Deliver(result(27, 0));
  }
  int Calls(const char* name) const { return equipment.scripted->Count(name); }

  // Declared first and so destroyed last: the calibrator holds pointers to the equipment and the
  // manager and must go before both.
  ScriptedEquipment equipment;
  tlcore::comm::EquipmentsManager manager;
  ScriptedCalibrator calibrator;
};

using CompassCalibratorTest = Fixture;

TEST_F(CompassCalibratorTest, ConnectReportsTheJointsOfTheSensorsOnAir) {
  Connect({1, 5, 9});
  EXPECT_EQ(calibrator.connected, (QVector<QVector<int>>{{0, 4, 8}}));
  EXPECT_EQ(calibrator.SensorIds(), (QVector<int>{1, 5, 9}));
  // Before a pass has run, every connected sensor still counts as failed, that is, as one to be
  // calibrated.
  EXPECT_EQ(calibrator.FailedSensors(), (QVector<int>{1, 5, 9}));
  EXPECT_EQ(equipment.scripted->calls, (std::vector<std::string>{"LtsConnect", "Sleep"}));
}

TEST_F(CompassCalibratorTest, WritesEveryAcceptedFitInAscendingIdAndOffersTheRestAgain) {
  // Sensor 5 is refused for three different reasons: too few samples, none at all, and 600 samples
  // that cover too little of the sphere.
  const struct {
    const char* what;
    std::vector<std::int16_t> refused;  // sensor 5's samples
  } cases[] = {
      {"42 samples", samplesOf(5, 42)},
      {"nothing", {}},
      {"one cap only", samplesOf(5, 600, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is shared by the three cases, so the recorded calls and the counter are reset to
    // keep each case's counts its own.
    equipment.scripted->calls.clear();
    equipment.scripted->compassSensors.clear();
    calibrator.calibrateDone = 0;
    // The sensors are listed, and later pushed, in descending order, so the ascending writes
    // cannot come from the order of connection or arrival.
    Connect({9, 5, 1});
    Collect();
    push(9, samplesOf(9, 600));
    push(5, c.refused);
    push(1, samplesOf(1, 600));
    calibrator.FinishCollection();
    EXPECT_EQ(Calls("StopCompassDataCollection"), 1);
    EXPECT_EQ(Calls("ConfigCompass"), 0) << "the writes wait for the stop's confirmation";
    // The fits are already judged here, before the stop is confirmed; only the writing waits for
    // it.
    EXPECT_EQ(calibrator.FailedSensors(), QVector<int>{5});
    equipment.Deliver(result(28, 0));
    EXPECT_EQ(equipment.scripted->compassSensors, std::vector<std::uint8_t>{1});
    // The matrix and centre take sensor 1's ellipsoid back to the unit sphere.
    const std::vector<double>& sent = equipment.scripted->compass;
    Eigen::Matrix3d matrix;
    // Element 0 is the sensor id, 1 to 9 the matrix row by row, 10 to 12 the centre. For i = 5,
    // row 1 and column 2 come from sent[6].
    for (int i = 0; i < 9; ++i) matrix(i / 3, i % 3) = sent[static_cast<std::size_t>(1 + i)];
    const Eigen::Vector3d centre(sent[10], sent[11], sent[12]);
    const fieldcal_fit::Distortion truth = distortionOf(1);
    EXPECT_LT((centre - truth.centre).norm(), 2.0);
    const std::vector<Eigen::Vector3d> directions = {
        Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d(1, 1, 1).normalized()};
    // Only the length is compared, since a matrix that also rotates the sphere would be an equally
    // good correction.
    for (const Eigen::Vector3d& d : directions) {
      EXPECT_NEAR((matrix * (truth.point(d) - centre)).norm(), 1.0, 0.01);
    }
    EXPECT_EQ(calibrator.calibrateDone, 0);
    // The writes go one at a time: this confirmation releases sensor 9's write, and only the
    // confirmation of that one ends the pass.
    equipment.Deliver(result(14, 0));
    EXPECT_EQ(equipment.scripted->compassSensors, (std::vector<std::uint8_t>{1, 9}));
    EXPECT_EQ(calibrator.calibrateDone, 0);
    equipment.Deliver(result(14, 0));
    EXPECT_EQ(calibrator.calibrateDone, 1);
    EXPECT_TRUE(calibrator.aborts.isEmpty());
    calibrator.DeleteFinished();
  }
}

TEST_F(CompassCalibratorTest, EverySensorRefusedReportsAtOnceWhileTheStopIsPending) {
  Connect({2, 3});
  Collect();
  push(2, samplesOf(2, 40));
  bool stopPendingAtDone = false;
  // Qt calls slots in the order they were connected, so the recorder's own slot has counted this
  // end before the retry starts from inside the signal.
  QObject::connect(&calibrator, &CompassCalibrator::SigCalibrateDone, [&] {
    stopPendingAtDone = Calls("StopCompassDataCollection") == 1 &&
                        CompassDataListener::Instance().Target() == nullptr;
    // The retry's collector queues behind the one that waits for its stop.
    calibrator.Retry();
  });
  calibrator.FinishCollection();
  EXPECT_EQ(calibrator.calibrateDone, 1);
  EXPECT_TRUE(stopPendingAtDone);
  EXPECT_EQ(Calls("ConfigCompass"), 0);
  EXPECT_EQ(calibrator.SensorIds(), (QVector<int>{2, 3}));
  EXPECT_EQ(Calls("StartCompassDataCollection"), 1);
  equipment.Deliver(result(28, 0));
  EXPECT_EQ(Calls("StartCompassDataCollection"), 2) << "the retry begins once the stop is done";
  EXPECT_TRUE(calibrator.aborts.isEmpty());
}

TEST_F(CompassCalibratorTest, ACancelledPassKeepsTheSensorsAndStartCollectsThemAgain) {
  Connect({4, 7});
  Collect();
  push(4, samplesOf(4, 600));
  // Sensor 4 had enough samples for a fit, yet the cancel judges none of them: both sensors stay
  // on the failed list.
  calibrator.AbortSessions("User cancel");
  EXPECT_EQ(calibrator.aborts, QStringList{"User cancel"});
  EXPECT_EQ(Calls("StopCompassDataCollection"), 1);
  EXPECT_EQ(calibrator.SensorIds(), (QVector<int>{4, 7}));
  EXPECT_EQ(calibrator.FailedSensors(), (QVector<int>{4, 7}));
  EXPECT_EQ(calibrator.calibrateDone, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Result 28 has not arrived for the cancelled stream, and the second start still goes out,
  // unlike a retry from inside the done signal, which waits for it.
  Collect();
  auto* collector =
      qobject_cast<drivara::CompassDataCollector2*>(CompassDataListener::Instance().Target());
  ASSERT_NE(collector, nullptr);
  EXPECT_EQ(collector->GetSensorIds(), (QVector<int>{4, 7}));
  EXPECT_EQ(Calls("StartCompassDataCollection"), 2);
}

// Covers two idle states: nothing connected yet, and connected with no pass begun. Neither may
// send a stop or report an end.
TEST_F(CompassCalibratorTest, FinishWithoutARunningCollectorDoesNothing) {
  calibrator.FinishCollection();
  Connect({1});
  calibrator.FinishCollection();
  EXPECT_EQ(Calls("StopCompassDataCollection"), 0);
  EXPECT_EQ(calibrator.calibrateDone, 0);
}

}  // namespace
