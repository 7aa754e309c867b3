/*
 * Simulates a suit clip, pushes its device frames through CkLib and passes the data frames that
 * come back to a data pipe. serve opens both pipes before it solves anything, then runs play once
 * per pass; during a pass the library's callbacks reach sendFrame. The callbacks get a Server on
 * serve's stack as their user pointer, so it has to outlive their registration. Requests on the
 * command pipe go to echo, apart from the passes.
 */
#include "datasender_loopback/serve.h"

#include <chrono>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "KinodeDataSender.h"
#include "datasender_loopback/frame_cutter.h"
#include "e2e/scenario.h"
#include "e2e/session.h"

namespace loopback {
namespace {

constexpr int kAvatar = 0;

// What the library's callbacks need; they run on the thread that pushes the device frames
// (frames) and on the command pipe's connection threads (commands).
struct Server {
  void* dataPipe = nullptr;
  std::FILE* log = nullptr;
  std::atomic<long> bvhFrames{0};
  std::atomic<long> calculationFrames{0};
};

// Hands a data frame of the library to the data pipe, whole: header and values.
void sendFrame(Server& server, const void* header, std::atomic<long>& counter) {
  // The size to send comes from the header, so a frame whose header cannot be read is dropped and
  // not counted.
  const std::optional<FrameInfo> frame = readFrameHeader(static_cast<const std::uint8_t*>(header));
  if (!frame) return;
  BDSSendData(server.dataPipe, header, static_cast<int>(frame->size));
  ++counter;
}

void onBvhFrame(void* user, int, const void* header, const float*) {
  auto& server = *static_cast<Server*>(user);
  sendFrame(server, header, server.bvhFrames);
}

void onCalculationFrame(void* user, int, const void* header, const float*) {
  auto& server = *static_cast<Server*>(user);
  sendFrame(server, header, server.calculationFrames);
}

// The request's own length and payload stand as the reply.
bool echo(void* user, void*, void* record) {
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  // The id is in bytes 4 and 5 and the length in bytes 6 to 9, low byte first: 2C 01 00 00 gives
  // 300. The last byte is made unsigned before its shift, since 0x80 or more shifted by 24 does
  // not fit an int.
  const unsigned id = bytes[4] | bytes[5] << 8;
  const int length = static_cast<int>(bytes[6] | bytes[7] << 8 | bytes[8] << 16 |
                                      static_cast<unsigned>(bytes[9]) << 24);
  std::fprintf(static_cast<Server*>(user)->log, "command %u: %d bytes echoed\n", id, length);
  return true;
}

suitsim::Recording simulate(const ServeOptions& options) {
  const std::string path =
      options.clip.find('/') == std::string::npos ? suitsim::clipPath(options.clip) : options.clip;
  return suitsim::simulate(path, e2e::scenarioOptions(false, 0, options.clipSeconds));
}

// One pass through the recording: each posture calibrated while it is held, device frames pushed
// at the recording's pace times the speed. False when stopped.
bool play(const suitsim::Recording& rec, const ServeOptions& options,
          const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  const std::vector<int> starts = e2e::calibrationStarts(rec);
  // A device frame lasts two sample periods: at rate 120 and speed 2 that is 2 / 120 / 2 = 1/120
  // s. At speed 0 the value goes unused, as the sleep below is skipped.
  const auto period = std::chrono::duration<double>(2.0 / rec.rate / options.speed);
  const Clock::time_point begin = Clock::now();
  // The bound is inclusive, so starts needs deviceFrameCount() + 1 entries. A negative entry means
  // that no posture starts at this frame; otherwise the calibration is asked for before the frame
  // is pushed.
  for (int n = 0; n <= rec.deviceFrameCount(); ++n) {
    if (stop) return false;
    if (starts[static_cast<size_t>(n)] >= 0)
      CkCalibrateAvatar(kAvatar, starts[static_cast<size_t>(n)]);
    const std::vector<std::uint8_t> bytes = rec.deviceFrame(n);
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    // The wake-up time is counted from begin, not from the previous frame, so a slow frame is
    // caught up instead of delaying all later ones.
    if (options.speed > 0)
      std::this_thread::sleep_until(begin +
                                    std::chrono::duration_cast<Clock::duration>(period * (n + 1)));
  }
  return true;
}

}  // namespace

int serve(const ServeOptions& options, const std::atomic<bool>& stop, std::FILE* log) {
  Server server;
  server.log = log;
  // Registered before the command pipe exists, so that the first request already finds echo.
  BDSRegisterCmdCallback(&server, &echo);
  server.dataPipe = BDSCreateDataPipe(options.dataPort);
  void* commandPipe = BDSCreateCmdPipe(options.commandPort);
  if (server.dataPipe == nullptr || commandPipe == nullptr) {
    std::fprintf(log, "cannot serve %s on port %d (is it taken?)\n",
                 server.dataPipe == nullptr ? "data" : "commands",
                 server.dataPipe == nullptr ? options.dataPort : options.commandPort);
    // One of the two pipes may have opened, so the close covers both, and the callback is cleared
    // while server still exists.
    BDSClosePipeAll();
    BDSRegisterCmdCallback(nullptr, nullptr);
    return 1;
  }
  std::fprintf(log, "data frames on port %d, commands on port %d\n", options.dataPort,
               options.commandPort);
  std::fflush(log);

  int status = 0;
  try {
    // Comes before CkLibInit, so a clip that throws here leaves no library to release.
    const suitsim::Recording rec = simulate(options);
    CkLibInit();
    if (CkCreateAvatar() != kAvatar || !e2e::bindSensors(kAvatar, rec)) {
      std::fprintf(log, "CkLib refused the avatar: %s\n", CkGetLastErrorMessage());
      status = 1;
    } else {
      CkSetAvatarName(kAvatar, "Loopback");
      CkCompatibleOldBvhHeaderStruct(options.oldHeader ? 1 : 0);
      CkEnableBvhDataBoardcast(1);
      CkEnableCalculationDataBoardcast(1);
      CkRegisterBvhDataBoardcastHandle(&server, &onBvhFrame);
      CkRegisterCalculatedDataBoardcastHandle(&server, &onCalculationFrame);
      std::fprintf(log, "%s: postures, then %.1f s of the clip, at %s\n", options.clip.c_str(),
                   options.clipSeconds, options.speed > 0 ? "the suit's pace" : "full speed");
      // A stop leaves the loop without a line for the unfinished pass, and status stays 0.
      for (int pass = 1; options.passes == 0 || pass <= options.passes; ++pass) {
        if (!play(rec, options, stop)) break;
        std::fprintf(log, "pass %d: %ld BVH and %ld calculation frames sent so far\n", pass,
                     server.bvhFrames.load(), server.calculationFrames.load());
        std::fflush(log);
      }
      CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
      CkRegisterCalculatedDataBoardcastHandle(nullptr, nullptr);
    }
    CkLibRelease();
  } catch (const std::exception& e) {
    std::fprintf(log, "%s\n", e.what());
    status = 1;
  }
  BDSClosePipeAll();
  BDSRegisterCmdCallback(nullptr, nullptr);
  std::fprintf(log, "%ld BVH and %ld calculation frames sent\n", server.bvhFrames.load(),
               server.calculationFrames.load());
  return status;
}

}  // namespace loopback
