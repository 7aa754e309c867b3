// The radio-channel procedures of a Kinode Pro hub, each a queue of command sessions on the
// operator's equipment:
//   shutdown: the first serial hub of the solver layer powers off the sensors it reaches;
//   connect:  read the hub's frequency, connect and list the sensors on air, sleep;
//   switch:   sensors to the new frequency, then the hub, a 200 ms pause, then a connect; sensors
//             that did not follow are brought back up to three times per connect (the hub goes
//             back to its old frequency, on which they still listen, and the switch runs again).
// Joints are sensor ids minus 1, in the order the device layer lists the sensors; a channel index
// is 0 to 4 (CH1 to CH5, see freq_channel_table.h). Failures come only as SigAbort.
//
// Threads: the GUI thread only; the signals are emitted inside the last session's SigSessionDone.
#pragma once

#include <QVector>
#include <cstdint>

#include "tlcore/solver/equipments_manager_ext.h"
#include "tools/equipment_operator.h"

namespace drivara {
class QueryFreqSession;
class LTSConnectionSession;
}  // namespace drivara

class FreqManager : public EquipmentOperator {
  Q_OBJECT

 public:
  // `manager` and `managerExt`: the device layer's equipment manager and the solver layer's
  // holder of its equipments; the process-wide ones when null.
  explicit FreqManager(QObject* parent = nullptr,
                       tlcore::comm::EquipmentsManager* manager = nullptr,
                       tlcore::EquipmentsManagerExt* managerExt = nullptr);

 signals:
  void SigDidConnected(QVector<int> connected_joints, int current_channel_index);
  void SigDidFreqSwitched(QVector<int> connected_joints, int current_channel_index);

 public slots:
  // No signal reports its end; nothing happens without a serial Kinode Pro hub.
  void ShutdownDevice();
  void ConnectDevice();
  void SwitchFreqChannel(int channel_index);

 private:
  void OnConnected(const drivara::QueryFreqSession& query,
                   const drivara::LTSConnectionSession& connection);
  void OnSwitched(const drivara::QueryFreqSession& query,
                  const drivara::LTSConnectionSession& connection, int channelIndex);

  QVector<int> connectedSensors_;  // sensor ids on air at the last connect
  std::uint32_t hubFrequency_ = 0;
  int switchRecoveriesLeft_ = 0;
  tlcore::EquipmentsManagerExt* managerExt_;
};
