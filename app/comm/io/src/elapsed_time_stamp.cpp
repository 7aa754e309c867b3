/*
 * Formats the process clock as bracketed whole milliseconds; the cast drops any fraction, so
 * 1234.9 ms elapsed gives "[1234]".
 */
#include "tlcore/comm/io/elapsed_time_stamp.h"

#include <chrono>

#include "tlbase/process_statics.h"

namespace tlcore {
namespace comm {
namespace internal {

QString ElapsedTimeStamp() {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(tlbase::processElapsed());
  return QStringLiteral("[%1]").arg(static_cast<qint64>(elapsed.count()));
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
