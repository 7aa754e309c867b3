// Compass samples of chosen sensors, gathered while the hub streams them for a compass
// calibration.
//
// drivara::CompassDataListener is the one relay the device layer is given: the helper keeps the
// delegate it was handed after the stream has stopped, so a late sample must always meet a live
// object, and the listener drops samples while no collector is its target.
//
// drivara::CompassDataCollector2 is a command session (see equipment_session.h): Begin empties its
// samples, makes the listener's target itself and starts the hub's compass stream (require 27);
// the samples of the requested sensors are appended as they arrive, others are dropped.
// FinishCollection freezes the samples and emits SigCollectionFinished, whose first receiver (the
// collector's own, connected in its constructor) asks the hub to stop; the stop's confirmation
// (require 28) ends the session done. A stop confirmation that arrives before the collector asked
// for its own stop answers an earlier, cancelled collection and is ignored.
//
//   auto* collector = new drivara::CompassDataCollector2(equipment, {1, 2, 3});
//   connect(collector, &drivara::CompassDataCollector2::SigCollectionFinished, ...);
//   operator.RunSession(collector);
//   ...
//   collector->FinishCollection();   // the receivers read GetSamples()
//
// Threads: OnCompassData of both classes runs on the helper's I/O thread; everything else on the
// GUI thread. The listener's mutex guards its target and, through it, every write to a
// collector's samples: it is held while a sample is appended and while the target changes, and
// no other lock is taken under it. The GUI thread reads the samples only after it has cleared the
// target (FinishCollection, done, abort), so a reader never meets a writer.
#pragma once

#include <QMap>
#include <QVector>
#include <cstdint>
#include <mutex>

#include "tools/equipment_session.h"

namespace drivara {

class CompassDataCollector2;

class CompassDataListener : public tlcore::comm::DrivaraHelper::IAsyncCompassDataDelegate {
 public:
  // The process-wide listener: made on first use, lives until the process ends.
  static CompassDataListener& Instance();

  // The I/O thread's entry: passes the sample on to the target, if any.
  void OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                     std::uint16_t z) override;

  // GUI thread: the collector that takes the samples from now on; null for none.
  void SetTarget(CompassDataCollector2* target);
  // Clears the target only when it is `target`: a collector going away never detaches another.
  void ClearTarget(CompassDataCollector2* target);
  CompassDataCollector2* Target();
  // The fewest samples any requested sensor of the target has so far; 0 without a target. For
  // whoever waits until every sensor has enough (tests, progress), from any thread.
  int FewestTargetSamples();

 private:
  CompassDataListener() = default;

  std::mutex mutex_;  // guards target_ and the target's samples; a lock ThreadSanitizer sees
  CompassDataCollector2* target_ = nullptr;  // null while no collection runs
};

class CompassDataCollector2 : public AbstractEquipmentSession,
                              public tlcore::comm::DrivaraHelper::IAsyncCompassDataDelegate {
  Q_OBJECT

 public:
  // Samples by sensor id: x, y, z, x, y, z ... as signed raw counts, oldest first.
  using Samples = QMap<std::uint8_t, QVector<short>>;

  CompassDataCollector2(tlcore::comm::Equipment* equipment, const QVector<int>& sensorIds,
                        tlcore::comm::EquipmentsManager* manager = nullptr);
  // Never leaves the listener pointing at it.
  ~CompassDataCollector2() override;

  void Begin() override;
  // Clears the listener's target, asks the hub to stop and reports the text.
  void Abort(const QString& text) override;
  // Ends the gathering: the listener lets go of the collector, then SigCollectionFinished.
  void FinishCollection();

  // Only through the listener, under its mutex. The hub sends the counts as unsigned 16-bit
  // values; they are signed (65535 is -1).
  void OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                     std::uint16_t z) override;

  // GUI thread, once the listener has let go of the collector.
  const Samples& GetSamples() const { return samples_; }
  const QVector<int>& GetSensorIds() const { return sensorIds_; }

 signals:
  void SigCollectionFinished();

 protected:
  void HandleResult(const tlcore::comm::RequireResult& result) override;
  void LogAbort(const QString& text) const override;

 private:
  void StopCollection();

  Samples samples_;
  QVector<int> sensorIds_;
  bool stopRequested_ = false;  // this collection asked the hub to stop
};

}  // namespace drivara
