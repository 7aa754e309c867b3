// The solving lanes of a pre-calculation: one thread per avatar that parses, solves and stores
// that avatar's packets while the pass's own thread reads the recording, cuts and routes its
// packets and reports the progress.
//
// Threads and what each may call:
// - the pass thread (the caller of the pre-calculation, holding the frame road for the whole
//   pass) makes the lanes, feeds them through each avatar's input (Feed), calls Report for each
//   progress report, and ends them with Finish; nothing else of the lanes is called from it;
// - each lane's thread drives only its own avatar's parser, solver and stored frames, which
//   nobody else touches while the lane lives: the road held by the pass thread keeps every other
//   caller out, and the pass thread hands the avatar's packets over instead of parsing them.
// Every client callback of the pass (the loading progress) runs on the pass thread while every
// lane stands between two batches, so a callback sees the avatars at rest, as it did when the
// pass solved on one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CkLib/ck_files.h"
#include "ck/input/device_packet.h"
#include "ck/session/avatar_input.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

class SolvingLanes {
 public:
  // A lane for each avatar; the avatars' inputs hand their packets over from now on. Everything
  // the lanes need is allocated here, so that the pass allocates nothing more for them. Nothing
  // is left and no input changes when a thread cannot be started or memory runs out (false).
  bool Start(MultiAvatarManager& manager, int avatars);
  // Waits for every lane to work off its packets, ends the threads and gives the avatars their
  // parsers back. An exception a lane met is thrown again here, on the pass thread.
  void Finish();
  ~SolvingLanes();

  SolvingLanes() = default;
  SolvingLanes(const SolvingLanes&) = delete;
  SolvingLanes& operator=(const SolvingLanes&) = delete;

  // True once an avatar could not store a frame (memory ran out): the pass may stop feeding.
  bool StoringFailed() const;

  // A loading progress report (the callback twice: done, then done + 1), run on the pass thread
  // with every lane at rest; reports keep their order. They are gathered and run in bursts, and
  // every one has run when Finish returns.
  void Report(ProgressCallback function, void* userData, int done, int total);

 private:
  // One routed packet and the bone of its sensor.
  struct Entry {
    std::uint8_t packet[kSensorPacketLength];
    std::int16_t bone;
  };
  using Batch = std::vector<Entry>;
  struct ProgressReport {
    ProgressCallback function;
    void* userData;
    int done;
    int total;
  };

  class Lane final : public IParserFeed {
   public:
    Lane(SolvingLanes& lanes, Avatar& avatar) : lanes_(lanes), avatar_(avatar) {}
    // Pass thread: the packet joins the batch being filled, which goes to the lane when full.
    void Feed(const std::uint8_t* packet, int bone) override;

   private:
    friend class SolvingLanes;
    void Run();

    SolvingLanes& lanes_;
    Avatar& avatar_;
    std::thread thread_;
    Batch filling_;  // pass thread only
    // Guarded by the lanes' mutex.
    std::deque<Batch> queued_;
    bool busy_ = false;  // the lane works on a batch it took
    // Written by the lane's thread only (read by the pass thread after the join, or through
    // failed_ of the lanes).
    bool storingFailed_ = false;
  };

  // Pass thread: hands the lane's filled batch over, waiting while the lane has enough queued.
  void Hand(Lane& lane);
  // Pass thread: runs the gathered reports with every lane at rest.
  void RunReports();
  // Pass thread: runs the gathered reports as they are.
  void RunGatheredReports();
  // Ends the lanes' threads once their queues are worked off and gives the avatars their parsers
  // back.
  void EndThreads();

  std::vector<std::unique_ptr<Lane>> lanes_;
  // Guards every lane's queue and busy flag, resting_, ending_, spare_ and error_.
  std::mutex mutex_;
  std::condition_variable work_;  // lanes wait for a batch, for the rest to end, or for the end
  std::condition_variable room_;  // the pass thread waits for room in a queue or for rest
  bool resting_ = false;          // the lanes take no further batch
  bool ending_ = false;           // the lanes end once their queues are empty
  std::vector<Batch> spare_;      // worked-off batches, kept for reuse
  std::exception_ptr error_;      // the first exception a lane met
  // Set by a lane whose avatar could not store a frame; read by the pass thread between packets
  // without the lock, so that the pass stops early.
  std::atomic<bool> failed_{false};
  // Pass thread only.
  std::vector<ProgressReport> reports_;
};

}  // namespace ck
