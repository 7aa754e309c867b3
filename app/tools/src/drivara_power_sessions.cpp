// The sessions that end on a plain result of one require code: the power-off and the two sleeps.
#include "session_log.h"
#include "tlcore/comm/equipment/require_result.h"
#include "tools/drivara_sessions.h"

namespace drivara {
namespace {

using tlcore::comm::DrivaraHelper;

// The fields are, in order: the log lines for begin, done and abort, whether the abort text is
// logged too, the message for a wrong result type, the require code that ends the session, and the
// helper method that starts it. PlainCommandSession takes all its differences from such a record.
const PlainCommand kExtShutdown = {
    "[drivara session] begin equipmentext shutdown",
    "[drivara session] equipmentext shutdown done",
    "[drivara session] equipmentext shutdown abort: ",
    true,
    QT_TRANSLATE_NOOP("AbstractSession",
                      "[extshutdown] Invalid result code, type: %1, require code: %2, result code: "
                      "%3"),
    16,
    &DrivaraHelper::PowerOff};

// Sends the same helper call and waits for the same require code as kSleep, but is used on the
// EquipmentExt layer and logs under its own name.
const PlainCommand kExtSleep = {
    "[drivara session] begin equipmentext sleep",
    "[drivara session] equipmentext sleep done",
    "[drivara session] equipmentext sleep abort: ",
    true,
    QT_TRANSLATE_NOOP(
        "AbstractSession",
        "[extsleep] Invalid result code, type: %1, require code: %2, result code: %3"),
    15,
    &DrivaraHelper::Sleep};

// The abort line has no trailing colon because the flag after it keeps the abort text out of the
// log.
const PlainCommand kSleep = {
    "[drivara session] begin sleep",
    "[drivara session] sleep done",
    "[drivara session] sleep abort",
    false,
    QT_TRANSLATE_NOOP("AbstractSession",
                      "[sleep] Invalid result code, type: %1, require code: %2, result code: %3"),
    15,
    &DrivaraHelper::Sleep};

}  // namespace

template <class Base>
void PlainCommandSession<Base>::Begin() {
  sessionlog::line(command_.beginLine);
  // Calls the helper through the member pointer of the record. The this-> is needed because Hook
  // belongs to a base that depends on the template parameter and would not be found by plain
  // lookup.
  if (DrivaraHelper* helper = this->Hook()) (helper->*command_.operation)();
}

// A type other than 1 aborts. A type 1 result for another require code is passed over and the
// session goes on waiting: with kSleep, code 15 finishes it and code 16 changes nothing.
template <class Base>
void PlainCommandSession<Base>::HandleResult(const tlcore::comm::RequireResult& result) {
  if (result.Type() != 1) {
    this->Abort(AbstractSession::InvalidResultText(command_.invalidFormat, result));
  } else if (result.require == command_.require) {
    sessionlog::line(command_.doneLine);
    this->Finish();
  }
}

template <class Base>
void PlainCommandSession<Base>::LogAbort(const QString& text) const {
  if (command_.abortWithText) {
    sessionlog::line(command_.abortLine, text);
  } else {
    sessionlog::line(command_.abortLine);
  }
}

// The template bodies are visible in this source alone, so other units link against these two
// instantiations. A session on a further base needs its own line here.
template class PlainCommandSession<AbstractEquipmentSession>;
template class PlainCommandSession<AbstractEquipmentExtSession>;

ExtShutdownSession::ExtShutdownSession(tlcore::EquipmentExt* equipment,
                                       tlcore::EquipmentsManagerExt* manager)
    : PlainCommandSession(kExtShutdown, equipment, manager) {}

ExtSleepSession::ExtSleepSession(tlcore::EquipmentExt* equipment,
                                 tlcore::EquipmentsManagerExt* manager)
    : PlainCommandSession(kExtSleep, equipment, manager) {}

SleepSession::SleepSession(tlcore::comm::Equipment* equipment,
                           tlcore::comm::EquipmentsManager* manager)
    : PlainCommandSession(kSleep, equipment, manager) {}

}  // namespace drivara
