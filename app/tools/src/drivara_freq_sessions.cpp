// The radio-frequency sessions: reading the hub's frequency and moving the hub and its sensors.
#include "session_log.h"
#include "tlcore/comm/equipment/require_result.h"
#include "tools/drivara_sessions.h"

namespace drivara {
namespace {

// The require code that HandleResult expects in an answer to the hub switch; a result with another
// code aborts the session.
constexpr std::uint32_t kRequireHubSwitch = 59;
// Counts the repeats after the first request. With 3, the counter runs 3, 2, 1, 0 over three
// failures and the fourth failure aborts, so at most four requests go out.
constexpr int kHubSwitchResends = 3;

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves a plain literal; the lookup at
// run time has to use the same "AbstractSession" context to find the translation.
const char* const kQueryInvalid = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "[query freq] Invalid result code, type: %1, require code: %2, result code: %3");
const char* const kHubSwitchInvalid = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "[switch HUB freq] Invalid result code, type: %1, require code: %2, result code: %3");
const char* const kHubSwitchFailed = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "HUB communication frequency switch failed! type: %1, require code: %2, result code: %3");
const char* const kSensorsSwitchInvalid = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "[switch sensors freq] Invalid result code, type: %1, require code: %2, result code: %3");

}  // namespace

void QueryFreqSession::Begin() {
  sessionlog::line("[drivara session] begin query communication frequency");
  // A null helper means that Hook has already aborted the session, so there is nothing left to
  // send or report.
  if (tlcore::comm::DrivaraHelper* helper = Hook()) helper->QueryHubCommunicationFrequency();
}

void QueryFreqSession::HandleResult(const tlcore::comm::RequireResult& result) {
  const auto* hub = dynamic_cast<const tlcore::comm::DrivaraHubCommunicationFrequency*>(&result);
  // The type, the class and the result code must all agree before the channel is read. The cast
  // gives null for a result of another class, and that case ends in Abort like a nonzero code.
  if (result.Type() == 12 && hub && result.result == 0) {
    // Stored before Finish, because Finish signals the end and a receiver may read the frequency
    // or start the next session from within that signal.
    frequency_ = hub->channel;
    sessionlog::line("[drivara session] query communication frequency done: ", frequency_);
    Finish();
  } else {
    Abort(InvalidResultText(kQueryInvalid, result));
  }
}

void QueryFreqSession::LogAbort(const QString& text) const {
  sessionlog::line("[drivara session] query communication frequency abort: ", text);
}

SwitchHubFreqSession::SwitchHubFreqSession(tlcore::comm::Equipment* equipment,
                                           std::uint32_t frequency,
                                           tlcore::comm::EquipmentsManager* manager)
    : AbstractEquipmentSession(equipment, manager), frequency_(frequency) {}

void SwitchHubFreqSession::Begin() {
  sessionlog::line("[drivara session] begin switch hub freq: ", frequency_);
  // Refilled on each Begin and set before the first request, so that an early answer already finds
  // the full count.
  resendsLeft_ = kHubSwitchResends;
  if (tlcore::comm::DrivaraHelper* helper = Hook())
    helper->SwitchHubCommunicationFrequency(kHubAddress, frequency_);
}

// Sorts an answer in three ways: a foreign require code aborts at once without using up a resend,
// a zero result finishes, and a nonzero result repeats the request while resends are left.
void SwitchHubFreqSession::HandleResult(const tlcore::comm::RequireResult& result) {
  if (result.require != kRequireHubSwitch) {
    Abort(InvalidResultText(kHubSwitchInvalid, result));
  } else if (result.result == 0) {
    sessionlog::line("[drivara session] switch hub freq done: ", frequency_);
    Finish();
  } else {
    const QString failure = InvalidResultText(kHubSwitchFailed, result);
    if (resendsLeft_ < 1) {
      Abort(failure);
      return;
    }
    qDebug().noquote() << failure;
    --resendsLeft_;
    // Helper and not Hook: the session is still installed as listener, and hooking again would
    // save the session itself as the listener to put back later.
    if (tlcore::comm::DrivaraHelper* helper = Helper())
      helper->SwitchHubCommunicationFrequency(kHubAddress, frequency_);
  }
}

void SwitchHubFreqSession::LogAbort(const QString& text) const {
  sessionlog::line("[drivara session] switch hub freq abort: ", text);
}

SwitchSensorsFreqSession::SwitchSensorsFreqSession(tlcore::comm::Equipment* equipment,
                                                   std::uint32_t frequency,
                                                   tlcore::comm::EquipmentsManager* manager)
    : AbstractEquipmentSession(equipment, manager), frequency_(frequency) {}

void SwitchSensorsFreqSession::Begin() {
  qDebug("[drivara session] begin switch sensors freq: %d", static_cast<int>(frequency_));
  tlcore::comm::DrivaraHelper* helper = Hook();
  // The call can refuse right away by returning false. No result is then awaited, and the session
  // aborts from inside Begin.
  if (helper && !helper->ConfigAllSensorsCommunicationFrequency(frequency_))
    Abort(tr("Can not configure communication frequency channel"));
}

// A partial failure still counts as done: the session finishes and leaves the ids of the sensors
// that did not take the frequency in failedSensors_. A type 13 result listing sensors 3 and 7
// gives {3, 7} and SigSessionDone, while a type 1 result gives an empty list. Other results abort.
void SwitchSensorsFreqSession::HandleResult(const tlcore::comm::RequireResult& result) {
  if (const auto* failed =
          dynamic_cast<const tlcore::comm::ConfigAllDrivaraCommunicationFrequencyFailedResult*>(
              &result);
      failed && result.Type() == 13) {
    // Cleared first, so the list describes this answer alone.
    failedSensors_.clear();
    for (std::uint8_t id : failed->sensors) failedSensors_.append(id);
  } else if (result.Type() == 1) {
    failedSensors_.clear();
  } else {
    Abort(InvalidResultText(kSensorsSwitchInvalid, result));
    return;
  }
  sessionlog::line("[drivara session] switch sensors freq done: ", frequency_);
  Finish();
}

void SwitchSensorsFreqSession::LogAbort(const QString& text) const {
  sessionlog::line("[drivara session] switch sensors freq abort: ", text);
}

}  // namespace drivara
