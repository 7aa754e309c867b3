// The default key sequences of the accelerator ids 0 to 23, from which the shortcut manager's
// accelerator configuration starts. Each value is a Qt key code with its modifier bits.
#pragma once

#include <array>

namespace tlbase {

constexpr int kAcceleratorCount = 24;

extern const std::array<int, kAcceleratorCount> defaultAcceleratorKeys;

}  // namespace tlbase
