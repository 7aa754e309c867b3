/*
 * Turns the dialog's requests into chains of sessions: shut the hub down, connect and list its
 * sensors, or move everything to another channel. A chain's results are collected when its closing
 * sleep is done, from sessions that are finished but not yet deleted. Connecting records the
 * sensors and the hub's frequency, and a later switch is judged against that record: if sensors
 * are missing afterwards, the hub goes back and the switch is repeated a limited number of times.
 */
#include "tools/freq_manager.h"

#include <QDebug>
#include <QMetaType>

#include "tools/drivara_sessions.h"
#include "tools/freq_channel_table.h"
#include "tools/wait_session.h"

namespace {

// How often a switch may be repeated for missing sensors. The count is refilled on connecting and
// not for each switch.
constexpr int kSwitchRecoveries = 3;
constexpr int kSettleMilliseconds = 200;

// Sensor ids start at one and joints at zero: {1, 4} becomes {0, 3}.
QVector<int> jointsOf(const QVector<int>& sensorIds) {
  QVector<int> joints;
  joints.reserve(sensorIds.size());
  for (int id : sensorIds) joints.append(id - 1);
  return joints;
}

}  // namespace

FreqManager::FreqManager(QObject* parent, tlcore::comm::EquipmentsManager* manager,
                         tlcore::EquipmentsManagerExt* managerExt)
    : EquipmentOperator(parent, manager),
      managerExt_(managerExt ? managerExt : tlcore::EquipmentsManagerExt::GetInstance()) {
  // So that the signals could be queued too.
  qRegisterMetaType<QVector<int>>("QVector<int>");
}

void FreqManager::ShutdownDevice() {
  QVector<tlcore::EquipmentExt*> equipments;
  // The power-off goes through the EquipmentExt layer, so the hub is looked up again there with
  // the same test as in FindEquipment. The first match is used, and without one nothing is run or
  // signalled.
  managerExt_->GetEquipments(equipments);
  for (tlcore::EquipmentExt* extension : equipments) {
    tlcore::comm::Equipment* equipment = extension ? extension->GetEquipment() : nullptr;
    if (equipment && equipment->GetConnectionType() == 2 &&
        equipment->family == tlcore::comm::kDrivaraFamily) {
      RunSession(new drivara::ExtShutdownSession(extension, managerExt_));
      return;
    }
  }
}

void FreqManager::ConnectDevice() {
  tlcore::comm::Equipment* equipment = GetEquipment();
  if (!equipment) return;
  auto* query = new drivara::QueryFreqSession(equipment, GetEquipmentsManager());
  auto* connection = new drivara::LTSConnectionSession(equipment, GetEquipmentsManager());
  // The done handler on the sleep may use the raw query and connection pointers, because both have
  // finished by then and wait in finished_. If the chain aborts, the sleep never signals done and
  // the handler does not run.
  auto* sleep = new drivara::SleepSession(equipment, GetEquipmentsManager());
  // Connected before the operator's own handler: it runs while the sleep is still current.
  connect(
      sleep, &AbstractSession::SigSessionDone, sleep,
      [this, query, connection] { OnConnected(*query, *connection); }, Qt::DirectConnection);
  RunSessions({query, connection, sleep});
}

void FreqManager::OnConnected(const drivara::QueryFreqSession& query,
                              const drivara::LTSConnectionSession& connection) {
  const std::uint32_t frequency = query.GetFrequency();
  connectedSensors_ = connection.GetOnlineSensors();
  hubFrequency_ = frequency;
  switchRecoveriesLeft_ = kSwitchRecoveries;
  emit SigDidConnected(jointsOf(connectedSensors_), channelIndexOfFrequency(frequency));
  // Deletes the query and connection that the references name, so it has to be the last step. The
  // sleep is still current and not in finished_, so it is not deleted inside its own signal.
  DeleteFinished();
}

void FreqManager::SwitchFreqChannel(int channel_index) {
  tlcore::comm::Equipment* equipment = GetEquipment();
  if (!equipment) return;
  tlcore::comm::EquipmentsManager* manager = GetEquipmentsManager();
  // The index is turned into a frequency once for sensors and hub alike, so both get the same
  // value: index 1 sends both to 2401.
  const std::uint32_t frequency = channelFrequency(channel_index);
  auto* query = new drivara::QueryFreqSession(equipment, manager);
  auto* connection = new drivara::LTSConnectionSession(equipment, manager);
  auto* sleep = new drivara::SleepSession(equipment, manager);
  connect(
      sleep, &AbstractSession::SigSessionDone, sleep,
      [this, query, connection, channel_index] { OnSwitched(*query, *connection, channel_index); },
      Qt::DirectConnection);
  // The sensors move first: the hub still reaches them on the old channel.
  RunSessions({new drivara::SwitchSensorsFreqSession(equipment, frequency, manager),
               new drivara::SwitchHubFreqSession(equipment, frequency, manager),
               new WaitSession(kSettleMilliseconds), query, connection, sleep});
}

void FreqManager::OnSwitched(const drivara::QueryFreqSession& query,
                             const drivara::LTSConnectionSession& connection, int channelIndex) {
  const std::uint32_t frequency = query.GetFrequency();
  const QVector<int>& online = connection.GetOnlineSensors();
  QVector<int> failed;
  // Compares with the sensors seen on connecting, so one that was already off at that time is not
  // counted as left behind.
  for (int id : connectedSensors_) {
    if (!online.contains(id)) failed.append(id);
  }
  qDebug().noquote().nospace() << "current online sensors: " << online;
  qDebug().noquote().nospace() << "failed sensors: " << failed;
  if (!failed.isEmpty() && switchRecoveriesLeft_ > 0) {
    // With {1, 2, 3} connected and {1, 3} online, sensor 2 is missing and the count drops from 3
    // to 2. The hub's return and the full switch are queued behind the sleep, which is still
    // current, and begin once this handler has returned.
    --switchRecoveriesLeft_;
    // Back to the channel the left-behind sensors still listen on, then the whole switch again.
    RunSession(
        new drivara::SwitchHubFreqSession(GetEquipment(), hubFrequency_, GetEquipmentsManager()));
    SwitchFreqChannel(channelIndex);
    return;
  }
  // Updated only when the switch is accepted, so the retries keep returning the hub to the channel
  // it had before. With no retries left, the switch is reported with just the sensors that are
  // online.
  hubFrequency_ = frequency;
  emit SigDidFreqSwitched(jointsOf(online), channelIndexOfFrequency(frequency));
  // online refers into the connection session, which is deleted here, so the signal has to come
  // first.
  DeleteFinished();
}
