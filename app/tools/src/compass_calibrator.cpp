/*
 * Turns raw compass samples into one correction per sensor and sends the corrections to the device
 * as sessions. ConnectDevice learns which sensors are online, BeginCalibrate starts a collector
 * for them, and FinishCollection ends it, upon which the samples are fitted and the writes queued.
 * SigCalibrateDone closes a pass. failedSensors_ starts with every online sensor and loses those
 * that were fitted, so Retry collects only for the rest.
 */
#include "tools/compass_calibrator.h"

#include <QMetaType>
#include <vector>

#include "fieldcal/fieldcal.h"
#include "tools/drivara_sessions.h"

namespace {

// The acceptance the calibration asks of fieldcal.
constexpr float kCoverageFraction = 0.33f;
constexpr std::uint32_t kMinimumCells = 40;
constexpr float kInlierFraction = 0.0f;  // fieldcal's default, 0.9

}  // namespace

bool fitCompass(const QVector<short>& values, CompassCorrection& correction) {
  // Counts single values, not readings: 100 readings of x, y and z give n = 300.
  const auto n = static_cast<std::size_t>(values.size());
  // fieldcal writes up to n values into each buffer; calibrated and residuals are floats.
  std::vector<std::int16_t> kept(n), rejected(n);
  std::vector<float> calibrated(n), residuals(n);
  FieldCalInput input{};
  input.samples = values.isEmpty() ? nullptr : values.constData();
  input.count = static_cast<std::uint32_t>(n);
  input.use_filter = 1;
  input.filter = nullptr;
  FieldCalOutput output{};
  output.kept = kept.data();
  output.rejected = rejected.data();
  output.removed = static_cast<std::int32_t>(n);
  output.calibrated = calibrated.data();
  output.residuals = residuals.data();
  FieldCalParams params{};
  params.p0 = kCoverageFraction;
  params.min_cells = kMinimumCells;
  params.inlier_fraction = kInlierFraction;
  if (!field_cal(&input, &output, &params)) return false;
  // Reached only after a successful fit, so a refused one leaves the caller's correction
  // untouched. Clearing first keeps a reused object at nine matrix elements and three for the
  // centre.
  correction.vR.clear();
  correction.vX.clear();
  // The record is packed: its elements are copied out one by one.
  for (int i = 0; i < 9; ++i) {
    const float element = output.matrix[i];
    correction.vR.append(static_cast<double>(element));
  }
  for (int i = 0; i < 3; ++i) {
    const float element = output.centre[i];
    correction.vX.append(static_cast<double>(element));
  }
  return true;
}

CompassCalibrator::CompassCalibrator(QObject* parent, tlcore::comm::EquipmentsManager* manager,
                                     tlcore::EquipmentsManagerExt* managerExt)
    : EquipmentOperator(parent, manager),
      managerExt_(managerExt ? managerExt : tlcore::EquipmentsManagerExt::GetInstance()) {
  // Qt needs the type registered to deliver it through a queued connection.
  qRegisterMetaType<QVector<int>>("QVector<int>");
}

void CompassCalibrator::SleepActiveSuit() {
  if (!managerExt_) return;
  QVector<tlcore::EquipmentExt*> equipments;
  managerExt_->GetEquipments(equipments);
  for (tlcore::EquipmentExt* extension : equipments) {
    tlcore::comm::Equipment* equipment = extension ? extension->GetEquipment() : nullptr;
    // Only a Kinode Pro hub takes these commands, whatever else is plugged in first.
    if (equipment && equipment->GetConnectionType() == 2 &&
        equipment->family == tlcore::comm::kDrivaraFamily &&
        !extension->GetDeviceActors().isEmpty()) {
      // Only the first match is put to sleep; the loop ends here.
      RunSession(new drivara::ExtSleepSession(extension, managerExt_));
      return;
    }
  }
}

void CompassCalibrator::ConnectDevice() {
  tlcore::comm::Equipment* equipment = GetEquipment();
  if (!equipment) return;
  auto* connection = new drivara::LTSConnectionSession(equipment, GetEquipmentsManager());
  // Runs after the connection session, whose sensor list is read once this one is done.
  auto* sleep = new drivara::SleepSession(equipment, GetEquipmentsManager());
  // Before the operator's own handler: the sleep is still the current session then.
  connect(
      sleep, &AbstractSession::SigSessionDone, sleep,
      [this, connection] { OnDeviceConnected(*connection); }, Qt::DirectConnection);
  RunSessions({connection, sleep});
}

void CompassCalibrator::OnDeviceConnected(const drivara::LTSConnectionSession& connection) {
  sensorIds_ = connection.GetOnlineSensors();
  // A sensor counts as failed until a fit succeeds, so one that sends no samples stays in the
  // list.
  failedSensors_ = sensorIds_;
  QVector<int> joints;
  joints.reserve(sensorIds_.size());
  // Sensor ids start at 1 and joints at 0: id 1 becomes joint 0, id 17 becomes joint 16.
  for (int id : sensorIds_) joints.append(id - 1);
  emit SigDeviceConnected(joints);
  // Kept last, because the connection passed in is itself a finished session by now and is not
  // used after this call.
  DeleteFinished();
}

void CompassCalibrator::BeginCalibrate() {
  tlcore::comm::Equipment* equipment = GetEquipment();
  if (!equipment) return;
  auto* collector =
      new drivara::CompassDataCollector2(equipment, sensorIds_, GetEquipmentsManager());
  connect(collector, &drivara::CompassDataCollector2::SigCollectionFinished, this,
          [this, collector] { OnCollectionFinished(collector); });
  RunSession(collector);
}

void CompassCalibrator::FinishCollection() {
  // The cast gives null when no session or another kind is current, so a video end that comes
  // outside a collection does nothing.
  if (auto* collector = qobject_cast<drivara::CompassDataCollector2*>(CurrentSession()))
    collector->FinishCollection();
}

void CompassCalibrator::OnCollectionFinished(drivara::CompassDataCollector2* collector) {
  QVector<AbstractSession*> writes;
  const drivara::CompassDataCollector2::Samples& samples = collector->GetSamples();
  // The map's keys ascend: the sensors are fitted and written in ascending id.
  for (auto it = samples.constBegin(); it != samples.constEnd(); ++it) {
    CompassCorrection correction;
    if (!fitCompass(it.value(), correction)) continue;
    const int id = it.key();
    // Removed when the fit succeeds, before its write has run. With sensors 1, 2 and 3 and a
    // refused fit for 2, writes go out for 1 and 3 and {2} remains for Retry.
    failedSensors_.removeAll(id);
    writes.append(new drivara::ConfigCompassSession(GetEquipment(), static_cast<unsigned>(id),
                                                    correction.vR, correction.vX,
                                                    GetEquipmentsManager()));
  }
  // With nothing to write there is no last session to announce the end, so the signal is sent from
  // here.
  if (writes.isEmpty()) {
    emit SigCalibrateDone();
    return;
  }
  // Before the operator's handler: the done signal comes while the last write is still current.
  connect(writes.last(), &AbstractSession::SigSessionDone, this,
          &CompassCalibrator::SigCalibrateDone);
  // The collector is still waiting for its stop to be confirmed at this point, so the writes come
  // after it.
  for (AbstractSession* write : writes) RunSession(write);
}

void CompassCalibrator::Retry() {
  // Narrows the next collection to the failed sensors. failedSensors_ is not refilled, so it keeps
  // shrinking from one retry to the next.
  sensorIds_ = failedSensors_;
  if (GetEquipment()) BeginCalibrate();
}
