#include "solving_lanes.h"

#include <cstring>
#include <new>
#include <system_error>

#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

// Packets per batch: about 15 device frames of a full suit, a few milliseconds of solving, so
// that a hand-over costs little against the work it carries.
constexpr std::size_t kBatchEntries = 512;
// Batches queued per lane before the pass thread waits: the pass runs ahead of the slowest lane
// by at most this much.
constexpr std::size_t kQueuedBatches = 4;
// Batches per lane: queued ones, the one worked on, the one being filled, and one for the hand
// over, so that the spare ones never run out.
constexpr std::size_t kBatchesPerLane = kQueuedBatches + 3;
// Solved frames per hand-over to the storing thread: about a sixth of a second of one avatar.
constexpr std::size_t kFramesPerBatch = 16;
// Frame batches queued per lane before its solving thread waits, which bounds the memory of the
// frames on their way (about 3 MB): the storing thread packs far faster than the solver solves,
// and the slack rides out the moments it waits for a core.
constexpr std::size_t kQueuedFrameBatches = 4;
// Frame batches per lane: queued ones, the one being stored and the one being filled. A lane
// never holds more, so that the spare ones never run out.
constexpr std::size_t kFrameBatchesPerLane = kQueuedFrameBatches + 2;
// Progress reports gathered before the lanes rest to run them.
constexpr std::size_t kReportsPerBurst = 64;

}  // namespace

bool SolvingLanes::Start(MultiAvatarManager& manager, int avatars, bool storingThreads) {
  storingThreads_ = storingThreads;
  try {
    const auto count = static_cast<std::size_t>(avatars);
    reports_.reserve(kReportsPerBurst);
    spare_.reserve(count * kBatchesPerLane);
    for (std::size_t i = 0; i < count * kBatchesPerLane; ++i) {
      spare_.emplace_back();
      spare_.back().reserve(kBatchEntries);
    }
    const std::size_t frameBatches = storingThreads ? count * kFrameBatchesPerLane : 0;
    spareFrames_.reserve(frameBatches);
    for (std::size_t i = 0; i < frameBatches; ++i) {
      spareFrames_.emplace_back();
      spareFrames_.back().frames = std::make_unique<SolvedFrameCopy[]>(kFramesPerBatch);
    }
    for (int i = 0; i < avatars; ++i) {
      lanes_.push_back(std::make_unique<Lane>(*this, *manager.AvatarAt(i)));
      Lane& lane = *lanes_.back();
      lane.filling_ = std::move(spare_.back());
      spare_.pop_back();
      if (storingThreads) {
        lane.framesFilling_ = std::move(spareFrames_.back());
        spareFrames_.pop_back();
      }
    }
    for (const auto& lane : lanes_) {
      if (storingThreads) lane->storing_ = std::thread([l = lane.get()] { l->Store(); });
      lane->thread_ = std::thread([l = lane.get()] { l->Run(); });
    }
  } catch (const std::bad_alloc&) {
    EndThreads();
    return false;
  } catch (const std::system_error&) {
    EndThreads();
    return false;
  }
  for (const auto& lane : lanes_) {
    lane->avatar_.Input().SetParserFeed(lane.get());
    if (storingThreads) lane->avatar_.StoredFrames().SetStoredFrameFeed(lane.get());
  }
  return true;
}

SolvingLanes::~SolvingLanes() {
  // Finish has run unless the pass ended by an exception: the lanes still end before the
  // avatars they work on can go.
  EndThreads();
}

void SolvingLanes::EndThreads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    resting_ = false;
  }
  work_.notify_all();
  for (const auto& lane : lanes_) {
    if (lane->thread_.joinable()) lane->thread_.join();
    // The solving thread has handed over its last frames (or never ran).
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      lane->solvingEnded_ = true;
    }
    frameWork_.notify_all();
    if (lane->storing_.joinable()) lane->storing_.join();
    lane->avatar_.Input().SetParserFeed(nullptr);
    lane->avatar_.StoredFrames().SetStoredFrameFeed(nullptr);
  }
  lanes_.clear();
}

void SolvingLanes::Lane::Feed(const std::uint8_t* packet, int bone) {
  Entry entry;
  std::memcpy(entry.packet, packet, sizeof entry.packet);
  entry.bone = static_cast<std::int16_t>(bone);
  filling_.push_back(entry);  // within the reserved room: the batch goes before it is full
  if (filling_.size() == kBatchEntries) lanes_.Hand(*this);
}

void SolvingLanes::Hand(Lane& lane) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return lane.queued_.size() < kQueuedBatches; });
    lane.queued_.push_back(std::move(lane.filling_));
    // A lane holds at most kBatchesPerLane - 1 batches here (queued, worked on, just handed).
    lane.filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  work_.notify_all();
}

void SolvingLanes::Lane::Run() {
  SolvingLanes& lanes = lanes_;
  std::unique_lock<std::mutex> lock(lanes.mutex_);
  for (;;) {
    lanes.work_.wait(lock, [&] {
      return (!queued_.empty() && !lanes.resting_) || (queued_.empty() && lanes.ending_);
    });
    if (queued_.empty()) return;  // ending, and nothing left
    Batch batch = std::move(queued_.front());
    queued_.pop_front();
    busy_ = true;
    // After a failure the rest of the packets only go: the pass gives up.
    const bool skip = lanes.failed_.load() || lanes.error_ != nullptr;
    lock.unlock();
    lanes.room_.notify_all();
    std::exception_ptr error;
    if (!skip) {
      try {
        AvatarInput& input = avatar_.Input();
        for (const Entry& entry : batch) input.ParseFedPacket(entry.packet, entry.bone);
      } catch (...) {
        error = std::current_exception();
      }
      // Without a storing thread this thread stores, and notes a lack of memory itself.
      if (!lanes.storingThreads_ && avatar_.StoredFrames().StoringFailed()) lanes.failed_ = true;
    }
    batch.clear();
    lock.lock();
    // Before the lane stands still (nothing queued, a rest, the end) every frame it solved goes
    // to be stored, so that a lane at rest has handed over all its frames.
    while (framesFilling_.count > 0 && (queued_.empty() || lanes.resting_)) {
      lock.unlock();
      HandFrames();
      lock.lock();
    }
    if (error != nullptr && lanes.error_ == nullptr) lanes.error_ = error;
    busy_ = false;
    lanes.spare_.push_back(std::move(batch));  // within the reserved room
    lanes.room_.notify_all();
  }
}

void SolvingLanes::Lane::FeedFrame(const CalculatedFrame& frame, bool full) {
  framesFilling_.frames[framesFilling_.count].Take(frame, full);
  if (++framesFilling_.count == kFramesPerBatch) HandFrames();
}

void SolvingLanes::Lane::HandFrames() {
  SolvingLanes& lanes = lanes_;
  {
    std::unique_lock<std::mutex> lock(lanes.mutex_);
    lanes.frameRoom_.wait(lock, [&] { return framesQueued_.size() < kQueuedFrameBatches; });
    framesQueued_.push_back(std::move(framesFilling_));
    // A lane holds at most kFrameBatchesPerLane frame batches (queued, stored, being filled).
    framesFilling_ = std::move(lanes.spareFrames_.back());
    lanes.spareFrames_.pop_back();
  }
  lanes.frameWork_.notify_all();
}

void SolvingLanes::Lane::Store() {
  SolvingLanes& lanes = lanes_;
  AvatarStoredFrames& stored = avatar_.StoredFrames();
  std::unique_lock<std::mutex> lock(lanes.mutex_);
  for (;;) {
    lanes.frameWork_.wait(lock, [&] { return !framesQueued_.empty() || solvingEnded_; });
    if (framesQueued_.empty()) return;  // the solving thread has ended, and nothing is left
    FrameBatch batch = std::move(framesQueued_.front());
    framesQueued_.pop_front();
    storingBusy_ = true;
    lock.unlock();
    lanes.frameRoom_.notify_all();
    // Storing notes a lack of memory instead of throwing; from then on the frames only go.
    for (std::size_t i = 0; i < batch.count; ++i) {
      SolvedFrameCopy& frame = batch.frames[i];
      stored.StoreFedFrame(frame.Frame(), frame.Full());
    }
    if (stored.StoringFailed()) lanes.failed_ = true;
    batch.count = 0;
    lock.lock();
    storingBusy_ = false;
    lanes.spareFrames_.push_back(std::move(batch));  // within the reserved room
    // Only a rest waits for a storing thread to stand still.
    if (lanes.resting_) lanes.room_.notify_all();
  }
}

bool SolvingLanes::StoringFailed() const { return failed_.load(); }

void SolvingLanes::Report(ProgressCallback function, void* userData, int done, int total) {
  reports_.push_back({function, userData, done, total});  // within the reserved room
  if (reports_.size() == kReportsPerBurst) RunReports();
}

void SolvingLanes::RunReports() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    resting_ = true;
    room_.wait(lock, [&] {
      for (const auto& lane : lanes_) {
        if (lane->busy_ || lane->storingBusy_ || !lane->framesQueued_.empty()) return false;
      }
      return true;
    });
  }
  // Every lane stands between two batches, with every frame it solved stored, until resting_
  // clears: the callbacks may read anything.
  struct Resume {
    SolvingLanes& lanes;
    ~Resume() {
      {
        const std::lock_guard<std::mutex> lock(lanes.mutex_);
        lanes.resting_ = false;
      }
      lanes.work_.notify_all();
    }
  } resume{*this};
  RunGatheredReports();
}

void SolvingLanes::RunGatheredReports() {
  for (const ProgressReport& report : reports_) {
    report.function(report.userData, report.done, report.total);
    report.function(report.userData, report.done + 1, report.total);
  }
  reports_.clear();
}

void SolvingLanes::Finish() {
  for (const auto& lane : lanes_) {
    if (!lane->filling_.empty()) Hand(*lane);
  }
  EndThreads();
  // The lanes are gone: the last reports run on the pass thread alone.
  RunGatheredReports();
  if (error_ != nullptr) std::rethrow_exception(error_);
}

}  // namespace ck
