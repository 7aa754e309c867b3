// Objects that exist for the whole process, created while the program loads: the process clock that
// stamps the device layer's debug messages and the device mutex.
#pragma once

#include <chrono>
#include <mutex>

namespace tlbase {

// Monotonic time since the program was loaded.
std::chrono::steady_clock::duration processElapsed();

// Taken by device-layer code that must not run concurrently across equipments (the UDP
// equipment's socket set-up). A plain, non-recursive mutex; never held while waiting for a device.
std::mutex& deviceMutex();

// Registers the compiled-in resource trees. They are registered when the program loads already;
// calling this again changes nothing. It exists so that a program can name the dependency.
void registerCompiledResources();

}  // namespace tlbase
