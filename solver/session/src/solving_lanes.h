// The solving lanes of a pre-calculation: per avatar one thread that parses and solves that
// avatar's packets and one that packs and stores the frames it solves, while the pass's own
// thread reads the recording, cuts and routes its packets and reports the progress.
//
// Threads and what each may call:
// - the pass thread (the caller of the pre-calculation, holding the frame road for the whole
//   pass) makes the lanes, feeds them through each avatar's input (Feed), calls Report for each
//   progress report, and ends them with Finish; nothing else of the lanes is called from it;
// - each lane's solving thread drives only its own avatar's parser and solver, and hands every
//   frame the avatar stores over to the lane's storing thread (FeedFrame), in batches; without
//   storing threads it stores them itself;
// - each lane's storing thread appends the handed frames, in their order, to its own avatar's
//   stored frames.
// Nobody else touches an avatar while its lane lives: the road held by the pass thread keeps
// every other caller out, and the pass thread hands the avatar's packets over instead of parsing
// them. Every client callback of the pass (the loading progress) runs on the pass thread while
// every lane stands between two batches with all the frames it solved stored, so a callback sees
// the avatars at rest, as it did when the pass solved on one thread.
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
#include "ck/session/avatar_stored_frames.h"
#include "solved_frame_copy.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

class SolvingLanes {
 public:
  // A lane for each avatar; the avatars' inputs hand their packets over from now on, and with
  // storingThreads their stored frames go to a storing thread each (else the solving thread
  // stores them). Everything the lanes need is allocated here, so that the pass allocates
  // nothing more for them. Nothing is left and no input changes when a thread cannot be started
  // or memory runs out (false).
  bool Start(MultiAvatarManager& manager, int avatars, bool storingThreads);
  // Waits for every lane to work off its packets and store their frames, ends the threads and
  // gives the avatars their parsers and stored frames back. An exception a lane met is thrown again
  // here, on the pass thread.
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
  // Solved frames on their way from a lane's solving thread to its storing thread.
  struct FrameBatch {
    std::unique_ptr<SolvedFrameCopy[]> frames;
    std::size_t count = 0;
  };
  struct ProgressReport {
    ProgressCallback function;
    void* userData;
    int done;
    int total;
  };

  class Lane final : public IParserFeed, public IStoredFrameFeed {
   public:
    Lane(SolvingLanes& lanes, Avatar& avatar) : lanes_(lanes), avatar_(avatar) {}
    // Pass thread: the packet joins the batch being filled, which goes to the lane when full.
    void Feed(const std::uint8_t* packet, int bone) override;
    // Solving thread: the frame joins the batch being filled, which goes to the storing thread
    // when full.
    void FeedFrame(const CalculatedFrame& frame, bool full) override;

   private:
    friend class SolvingLanes;
    void Run();
    void Store();
    // Solving thread: hands the filled frame batch over, waiting while enough are queued.
    void HandFrames();

    SolvingLanes& lanes_;
    Avatar& avatar_;
    std::thread thread_;        // solving
    std::thread storing_;       // storing, when the lanes have storing threads
    Batch filling_;             // pass thread only
    FrameBatch framesFilling_;  // solving thread only
    // Guarded by the lanes' mutex.
    std::deque<Batch> queued_;
    bool busy_ = false;  // the solving thread works on a batch it took
    std::deque<FrameBatch> framesQueued_;
    bool storingBusy_ = false;   // the storing thread works on a batch it took
    bool solvingEnded_ = false;  // no further frame batch comes
  };

  // Pass thread: hands the lane's filled batch over, waiting while the lane has enough queued.
  void Hand(Lane& lane);
  // Pass thread: runs the gathered reports with every lane at rest.
  void RunReports();
  // Pass thread: runs the gathered reports as they are.
  void RunGatheredReports();
  // Ends the lanes' threads once their queues are worked off and gives the avatars their parsers
  // and stored frames back.
  void EndThreads();

  std::vector<std::unique_ptr<Lane>> lanes_;
  bool storingThreads_ = false;  // set by Start before the threads start
  // Guards every lane's queues, busy flags and end flag, resting_, ending_, spare_, spareFrames_
  // and error_.
  std::mutex mutex_;
  // Solving threads wait for a batch, for the rest to end, or for the end.
  std::condition_variable work_;
  // Storing threads wait for a frame batch or for the end of their solving thread.
  std::condition_variable frameWork_;
  // The pass thread waits for room in a queue or for rest.
  std::condition_variable room_;
  // Solving threads wait for room in their storing thread's queue.
  std::condition_variable frameRoom_;
  bool resting_ = false;                 // the lanes take no further batch
  bool ending_ = false;                  // the lanes end once their queues are empty
  std::vector<Batch> spare_;             // worked-off batches, kept for reuse
  std::vector<FrameBatch> spareFrames_;  // stored frame batches, kept for reuse
  std::exception_ptr error_;             // the first exception a lane met
  // Set by a storing thread whose avatar could not store a frame; read by the pass thread
  // between packets and by the solving threads between batches without the lock, so that the
  // pass stops early.
  std::atomic<bool> failed_{false};
  // Pass thread only.
  std::vector<ProgressReport> reports_;
};

}  // namespace ck
