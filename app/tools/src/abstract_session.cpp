/*
 * Turns a result that a session did not expect into readable text; the format's placeholders take
 * the type, the request and the result in that order.
 */
#include "tools/abstract_session.h"

#include <QCoreApplication>
#include <cstdint>

#include "tlcore/comm/equipment/require_result.h"

AbstractSession::AbstractSession(QObject* parent) : QObject(parent) {}

QString AbstractSession::InvalidResultText(const char* format,
                                           const tlcore::comm::RequireResult& result) {
  // The result prints as a signed 32-bit number, so 0xFFFFFFFF shows as -1.
  return QCoreApplication::translate("AbstractSession", format)
      .arg(result.Type())
      .arg(result.require)
      .arg(static_cast<std::int32_t>(result.result));
}
