// The compass calibration of a Kinode Pro suit's sensors, as a queue of command sessions on the
// first serial Kinode Pro hub:
//   connect:  LTS connect (the sensors on air), then sleep; SigDeviceConnected with their joints
//             (sensor id - 1) in the order the hub listed them;
//   collect:  a compass data collector for sensorIds while the dialog's video plays, ended by
//             FinishCollection;
//   fit:      each collected sensor fitted with fieldcal, in ascending id; an accepted fit is
//             written into its sensor (ConfigCompassSession) and the sensor leaves failedSensors;
//             SigCalibrateDone once every write is done (at once when none was accepted);
//   retry:    sensorIds := failedSensors, then collect again.
// Failures come as SigAbort (EquipmentOperator).
//
// Threads: the GUI thread only; fieldcal runs there, one sensor after another, once the
// collection has ended (the collector has let go of the I/O thread by then).
#pragma once

#include <QVector>

#include "tlcore/solver/equipments_manager_ext.h"
#include "tools/compass_data_collector.h"
#include "tools/equipment_operator.h"

namespace drivara {
class LTSConnectionSession;
}

// One sensor's accepted fit as the sensor takes it: the correction matrix row after row (vR) and
// the hard-iron centre (vX).
struct CompassCorrection {
  QVector<double> vR;
  QVector<double> vX;
};

// Fits one sensor's interleaved samples with the calibration's settings; false when fieldcal
// refuses them (fewer than 128 values, no fit, poor coverage or too few inliers).
bool fitCompass(const QVector<short>& values, CompassCorrection& correction);

class CompassCalibrator : public EquipmentOperator {
  Q_OBJECT

 public:
  // `manager` and `managerExt`: the device layer's equipment manager and the solver layer's
  // holder of its equipments; the process-wide ones when null.
  explicit CompassCalibrator(QObject* parent = nullptr,
                             tlcore::comm::EquipmentsManager* manager = nullptr,
                             tlcore::EquipmentsManagerExt* managerExt = nullptr);

  // Sends the sleep command to the first serial Kinode Pro hub the capture workflow has actors
  // on; nothing when there is none.
  void SleepActiveSuit();
  void ConnectDevice();
  // A collection pass for sensorIds.
  void BeginCalibrate();
  // Ends the running collection pass; nothing when the running session is not a collector.
  void FinishCollection();
  // Fits what the collector gathered and queues the write-backs.
  void OnCollectionFinished(drivara::CompassDataCollector2* collector);
  // sensorIds := failedSensors, then a collection pass when an equipment is held.
  void Retry();

  const QVector<int>& SensorIds() const { return sensorIds_; }
  const QVector<int>& FailedSensors() const { return failedSensors_; }

 signals:
  void SigDeviceConnected(QVector<int> connected_joints);
  void SigCalibrateDone();

 private:
  void OnDeviceConnected(const drivara::LTSConnectionSession& connection);

  QVector<int> sensorIds_;      // to collect in the next pass
  QVector<int> failedSensors_;  // not yet calibrated
  tlcore::EquipmentsManagerExt* managerExt_;
};
