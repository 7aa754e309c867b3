// Reads the render-state registry from a shared library other than the test program.
#pragma once

#include <cstdint>

#define TK_PROBE_API __attribute__((visibility("default")))

TK_PROBE_API const void* staturaProbeInstance();
TK_PROBE_API std::uint64_t staturaProbeRequiredActorCount();
