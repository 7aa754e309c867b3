// The sessions that address the sensors: the compass correction of one sensor and the connection
// that lists the sensors on air.
#include <array>

#include "session_log.h"
#include "tlcore/comm/equipment/require_result.h"
#include "tools/drivara_sessions.h"

namespace drivara {
namespace {

// LTSConnectionSession skips results with any other require code.
constexpr std::uint32_t kRequireConnect = 1;
constexpr std::uint32_t kRequireCompass = 14;

// Holds a fourth marker for the sensor id, which HandleResult fills in itself after the three
// common ones.
const char* const kCompassInvalid = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "[configure compass] Invalid result code, sensor id: %4, type: %1, require code: %2, result "
    "code: %3");
const char* const kConnectInvalid = QT_TRANSLATE_NOOP(
    "AbstractSession",
    "[LTS connect] Invalid result code, type: %1, require code: %2, result code: %3");

// The first `N` values of `values`, zero where it holds fewer.
template <std::size_t N>
std::array<double, N> firstValues(const QVector<double>& values) {
  // The empty braces set all elements to zero, and the loop stops at the shorter of the two
  // lengths. For N = 3, the values {5, 6} give {5, 6, 0}, and a fourth value would be dropped.
  std::array<double, N> first{};
  for (std::size_t i = 0; i < N && static_cast<int>(i) < values.size(); ++i)
    first[i] = values[static_cast<int>(i)];
  return first;
}

}  // namespace

ConfigCompassSession::ConfigCompassSession(tlcore::comm::Equipment* equipment, unsigned sensorId,
                                           const QVector<double>& vR, const QVector<double>& vX,
                                           tlcore::comm::EquipmentsManager* manager)
    : AbstractEquipmentSession(equipment, manager), sensorId_(sensorId), vR_(vR), vX_(vX) {}

void ConfigCompassSession::Begin() {
  qDebug().noquote().nospace() << "[drivara session] begin config compass: sensor " << sensorId_
                               << ", vR " << vR_ << ", vX " << vX_;
  if (tlcore::comm::DrivaraHelper* helper = Hook()) {
    // Copied into arrays of fixed size so that the pointers handed over cover nine and three
    // doubles whatever the length of the vectors given to the constructor.
    const std::array<double, 9> matrix = firstValues<9>(vR_);
    const std::array<double, 3> offset = firstValues<3>(vX_);
    helper->ConfigCompass(static_cast<std::uint8_t>(sensorId_), matrix.data(), offset.data());
  }
}

// One answer ends the session either way: the compass code with a zero result finishes it, and
// everything else aborts, including a result for another require code.
void ConfigCompassSession::HandleResult(const tlcore::comm::RequireResult& result) {
  if (result.require == kRequireCompass && result.result == 0) {
    sessionlog::line("[drivara session] config compass done");
    Finish();
  } else {
    // QString::arg replaces the lowest marker still present, so the id lands in %4 only once %1 to
    // %3 have been filled.
    Abort(InvalidResultText(kCompassInvalid, result).arg(sensorId_));
  }
}

void ConfigCompassSession::LogAbort(const QString& text) const {
  sessionlog::line("[drivara session] config compass abort: ", text);
}

void LTSConnectionSession::Begin() {
  sessionlog::line("[drivara session] begin LTS connect");
  // Emptied before hooking, so that a begin that aborts leaves no sensors from an earlier run and
  // a repeated one does not append to them.
  onlineSensors_.clear();
  if (tlcore::comm::DrivaraHelper* helper = Hook()) helper->LtsConnect();
}

void LTSConnectionSession::HandleResult(const tlcore::comm::RequireResult& result) {
  // Results of other requests may arrive while this one is pending; they neither finish nor abort
  // the session.
  if (result.require != kRequireConnect) return;
  if (result.result != 0) {
    Abort(InvalidResultText(kConnectInvalid, result));
    return;
  }
  // The ids are read from the equipment, not from the result. The equipment cannot be null here:
  // Hook would have aborted, and an unhooked session is handed no results.
  for (std::uint8_t id : GetEquipment()->GetSensorIds()) onlineSensors_.append(id);
  sessionlog::line("[drivara session] LTS connect done, online sensors: ", onlineSensors_);
  Finish();
}

// The text is left out of the log but still reaches the receivers of SigSessionAbort.
void LTSConnectionSession::LogAbort(const QString& /*text*/) const {
  sessionlog::line("[drivara session] LTS connect abort");
}

}  // namespace drivara
