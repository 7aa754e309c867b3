/*
 * Gathers compass readings per sensor from the hub until it is told to finish. One process-wide
 * listener takes the data and, under its mutex, passes it to the collector set as its target.
 * Begin sets that target; finishing, aborting, a closing result and destruction clear it, after
 * which the samples no longer change. The session itself ends later, when the hub confirms the
 * stop, and stopRequested_ tells that confirmation from one belonging to an earlier collection.
 */
#include "tools/compass_data_collector.h"

#include <QCoreApplication>

#include "session_log.h"
#include "tlcore/comm/equipment/require_result.h"

namespace drivara {
namespace {

constexpr std::uint32_t kRequireStartCompass = 27;
constexpr std::uint32_t kRequireStopCompass = 28;

const char* const kCollectInvalid = QT_TRANSLATE_NOOP(
    "drivara::CompassDataCollector2",
    "[collect compass data] Invalid result code, type: %1, require code: %2, result code: %3");

}  // namespace

CompassDataListener& CompassDataListener::Instance() {
  static CompassDataListener* listener = new CompassDataListener;  // outlives every collector
  return *listener;
}

void CompassDataListener::OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                                        std::uint16_t z) {
  // Held during the delivery as well, so once ClearTarget returns, no reading is still being
  // stored and the collector can be read or destroyed. The collector must not call the listener
  // from its OnCompassData: the mutex is not recursive.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (target_) target_->OnCompassData(sensorId, x, y, z);
}

void CompassDataListener::SetTarget(CompassDataCollector2* target) {
  const std::lock_guard<std::mutex> lock(mutex_);
  target_ = target;
}

void CompassDataListener::ClearTarget(CompassDataCollector2* target) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Clears only its own registration, so an old collector destroyed late does not cut off a newer
  // one.
  if (target_ == target) target_ = nullptr;
}

CompassDataCollector2* CompassDataListener::Target() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

int CompassDataListener::FewestTargetSamples() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!target_) return 0;
  // -1 means no sensor seen yet. Sensors with 300 and 270 values have 100 and 90 readings, which
  // gives 90; a silent sensor brings the result to 0.
  int fewest = -1;
  for (const QVector<short>& values : target_->GetSamples()) {
    const int samples = values.size() / 3;
    if (fewest < 0 || samples < fewest) fewest = samples;
  }
  return fewest < 0 ? 0 : fewest;
}

CompassDataCollector2::CompassDataCollector2(tlcore::comm::Equipment* equipment,
                                             const QVector<int>& sensorIds,
                                             tlcore::comm::EquipmentsManager* manager)
    : AbstractEquipmentSession(equipment, manager), sensorIds_(sensorIds) {
  // The first receiver: the stop is on its way before anyone reads the samples.
  connect(this, &CompassDataCollector2::SigCollectionFinished, this, [this] { StopCollection(); });
}

CompassDataCollector2::~CompassDataCollector2() {
  CompassDataListener::Instance().ClearTarget(this);
}

void CompassDataCollector2::StopCollection() {
  // Raised before the request goes out, so that the confirmation is recognised however soon it
  // arrives.
  stopRequested_ = true;
  if (tlcore::comm::DrivaraHelper* helper = Helper()) helper->StopCompassDataCollection();
}

void CompassDataCollector2::Begin() {
  sessionlog::line("[drivara session] begin collect compass data");
  stopRequested_ = false;
  samples_.clear();
  // Every sensor gets an empty entry before the listener is pointed here: readings of sensors
  // without an entry are dropped, and a silent sensor still shows up in the samples.
  for (int id : sensorIds_) samples_.insert(static_cast<std::uint8_t>(id), QVector<short>());
  tlcore::comm::DrivaraHelper* helper = Hook();
  if (!helper) return;
  CompassDataListener& listener = CompassDataListener::Instance();
  // Set before the hub is asked to start, so the first readings already find their collector.
  listener.SetTarget(this);
  helper->StartCompassDataCollection(&listener);
}

void CompassDataCollector2::OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                                          std::uint16_t z) {
  auto found = samples_.find(sensorId);
  if (found == samples_.end()) return;
  QVector<short>& values = found.value();
  // The cast reads the same 16 bits as a signed number: 65535 becomes -1.
  values.append(static_cast<short>(x));
  values.append(static_cast<short>(y));
  values.append(static_cast<short>(z));
}

void CompassDataCollector2::FinishCollection() {
  // Cleared before the signal, so its receivers read samples that nothing writes to any more. The
  // session stays current until the stop is confirmed.
  CompassDataListener::Instance().ClearTarget(this);
  emit SigCollectionFinished();
}

void CompassDataCollector2::HandleResult(const tlcore::comm::RequireResult& result) {
  // A successful start only gets logged; the session goes on collecting.
  if (result.require == kRequireStartCompass && result.result == 0) {
    sessionlog::line("[drivara session] collect compass data start");
    return;
  }
  if (result.require == kRequireStopCompass && !stopRequested_) {
    // The confirmation of a stop an earlier, cancelled collection asked for: this collection
    // still runs.
    sessionlog::line("[drivara session] collect compass data: an earlier stop confirmed");
    return;
  }
  CompassDataListener::Instance().ClearTarget(this);
  if (result.require == kRequireStopCompass && result.result == 0) {
    sessionlog::line("[drivara session] collect compass data done");
    Finish();
    return;
  }
  // The hub failed to start or stop: no stop is asked for on this road.
  AbstractEquipmentSession::Abort(
      QCoreApplication::translate("drivara::CompassDataCollector2", kCollectInvalid)
          .arg(result.Type())
          .arg(result.require)
          .arg(static_cast<std::int32_t>(result.result)));
}

void CompassDataCollector2::Abort(const QString& text) {
  CompassDataListener::Instance().ClearTarget(this);
  // Only a running collection has a stream to stop.
  if (IsRunning()) StopCollection();
  AbstractEquipmentSession::Abort(text);
}

void CompassDataCollector2::LogAbort(const QString& text) const {
  sessionlog::line("[drivara session] collect compass data abort: ", text);
}

}  // namespace drivara
