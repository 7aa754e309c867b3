// The simulator program's device mode: the device on a new pseudo-terminal (its slave path
// printed as the first line of stdout), on stdin/stdout, or a hub on a UDP socket, until a signal
// or the end of stdin.
#pragma once

#include <memory>
#include <string>

#include "suitsim/device/device_options.h"
#include "suitsim/device/transport.h"
#include "suitsim/suitsim.h"

namespace suitsim {

enum class DeviceLink { PseudoTerminal, Stdio, Datagram };

// When each held calibration posture of the recording leaves the library's collection of it the
// most room on either side, in seconds after the first sample (a device streams that at its
// connect): "T@1.25,A@4.29,S@7.33,H@11.12", the postures as T, A, S and H; empty when the
// recording holds none. On a pseudo-terminal the device prints it as its second line, after
// "calibration postures: ".
std::string calibrationStartTimes(const Recording& recording);

// Returns the program's exit code. `datagram` says where a Datagram link binds and sends.
int runDevice(const DeviceOptions& options, std::shared_ptr<const Recording> recording,
              DeviceLink link, const DatagramLink& datagram = {});

// "refuse", "no-ack", "wrong-sequence-ack", "two-step", "production", each optionally followed
// by ":COMMAND" and "*TIMES" (refuse:connect*2); throws suitsim::Error on anything else.
FaultRule parseFaultRule(const std::string& text);

}  // namespace suitsim
