// The watching side of the loop-back tool: a plain client of a data pipe that prints one line
// per frame, or of a command pipe that sends one record and prints the reply. It talks to
// 127.0.0.1 only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace loopback {

struct WatchOptions {
  int port = 8012;
  long frames = 0;       // frames to print before leaving; 0 until the server closes or stop is set
  bool command = false;  // send one command record instead of watching frames
  std::uint16_t commandId = 0;
  std::string payload;
  double replySeconds = 10;  // how long to wait for the reply
};

// Returns the program's exit status; stop ends the watch early.
int watch(const WatchOptions& options, const std::atomic<bool>& stop, std::FILE* out);

}  // namespace loopback
