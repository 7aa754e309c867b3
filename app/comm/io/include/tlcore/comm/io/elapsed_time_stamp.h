// The stamp in front of the device layer's debug lines: "[" + milliseconds since the program was
// loaded + "]", on the process clock.
#pragma once

#include <QString>

namespace tlcore {
namespace comm {
namespace internal {

QString ElapsedTimeStamp();

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
