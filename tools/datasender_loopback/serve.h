// The serving side of the loop-back tool: a suit simulator clip solved by CkLib, every BVH and
// calculation data frame sent through a data pipe of KinodeDataSender, and a command pipe whose
// callback echoes each request.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace loopback {

struct ServeOptions {
  int dataPort = 8012;
  int commandPort = 8013;
  std::string clip = "01_01.bvh";  // a clip of the simulator's folder, or a path
  double clipSeconds = 10;         // of the clip, after the calibration postures
  double speed = 1;                // times real time; 0 solves and sends as fast as it can
  int passes = 0;                  // times through the recording; 0 until stopped
  bool oldHeader = false;          // BVH data frames in the old header layout
};

// Serves until the passes are done or stop is set; returns the program's exit status. Says what
// it does on log.
int serve(const ServeOptions& options, const std::atomic<bool>& stop, std::FILE* log);

}  // namespace loopback
