// Writers and a reader exchange frames through the shared buffers from their own threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framewell/actor_frame_manager.h"
#include "statura/viewra_state_manager.h"

namespace {

using Commora::BVH_FRAME;
using Commora::BVH_POSITION;
using Commora::BVH_STICKCONTACT;
using Commora::FrameFormatAttribute;
using Framewell::ActorFrameManager;

constexpr unsigned kActors = 4;
constexpr int kFramesPerWriter = 3000;
constexpr std::size_t kContacts = 20;
// Frames grow and shrink among the sizes the application sends.
constexpr std::size_t kFrameSizes[] = {180, 354, 396};
constexpr std::size_t kLargestFrame = 396;
constexpr std::size_t kMostJoints = 8;

// Writes frame after frame for one actor, at least kFramesPerWriter and on until the host is
// done; every value of frame n is n, so a torn copy shows. Returns the last frame number.
int writeActor(ActorFrameManager& frames, unsigned actor, const std::atomic<bool>& hostDone) {
  std::vector<float> values(kLargestFrame);
  std::vector<int> joints(kMostJoints);
  std::vector<BVH_STICKCONTACT> contacts(kContacts);
  for (int n = 1;; ++n) {
    // The last frame is written wholly after the host's last reset or drop.
    const bool hostWasDone = hostDone;
    const float value = static_cast<float>(n);
    const std::size_t size = kFrameSizes[n % 3];
    std::fill_n(values.begin(), size, value);
    FrameFormatAttribute format;
    format.rotationOrder = n;
    BVH_FRAME frame;
    frame.count = size;
    frame.data = values.data();
    frames.FlushFrameData(actor, frame, &format);

    const std::size_t jointCount = 1 + n % kMostJoints;
    std::fill_n(joints.begin(), jointCount, n);
    frames.LightenJoins(joints.data(), jointCount, actor);

    frames.PutGravity(BVH_POSITION{value, value, value}, static_cast<int>(actor));

    for (BVH_STICKCONTACT& contact : contacts) {
      contact = BVH_STICKCONTACT{value, value, value, static_cast<std::uint32_t>(n)};
    }
    frames.StickContact(contacts.data(), contacts.size(), static_cast<int>(actor));
    if (n >= kFramesPerWriter && hostWasDone) return n;
  }
}

// The frame number all values of one read carry, or -1 when they disagree.
template <typename T, typename NumberOf>
long wholeFrameNumber(const T* values, std::uint64_t count, NumberOf numberOf) {
  if (count == 0) return -1;
  const long number = numberOf(values[0]);
  for (std::uint64_t i = 1; i < count; ++i) {
    if (numberOf(values[i]) != number) return -1;
  }
  return number;
}

// What the reader saw of one actor and kind: the last frame number, and any fault.
struct Seen {
  long last = 0;
  int reads = 0;
  std::string fault;

  void Take(long number, const char* kind) {
    if (number < 0) {
      fault = std::string(kind) + ": a torn read";
    } else if (number < last) {
      fault = std::string(kind) + ": an older frame after a newer one";
    }
    last = std::max(last, number);
    ++reads;
  }
};

TEST(FrameExchange, EveryFrameReadIsWhole) {
  ActorFrameManager::ReleasIns();
  ActorFrameManager& frames = *ActorFrameManager::Ins();
  std::atomic<unsigned> writing{kActors};
  std::atomic<bool> readerStarted{false};
  std::atomic<bool> hostDone{false};
  int lastFrame[kActors + 1] = {};

  std::vector<std::thread> writers;
  for (unsigned actor = 1; actor <= kActors; ++actor) {
    writers.emplace_back([&, actor] {
      while (!readerStarted) std::this_thread::yield();
      lastFrame[actor] = writeActor(frames, actor, hostDone);
      --writing;
    });
  }

  // The host drops and resets actors while frames flow; a reader then sees nothing until the
  // next write, which is newer still.
  std::thread host([&frames, &readerStarted, &hostDone] {
    while (!readerStarted) std::this_thread::yield();
    for (unsigned round = 0; round < 400; ++round) {
      const unsigned actor = 1 + round % kActors;
      if (round % 50 == 0) frames.RequireActorCount(kActors);
      if (round % 7 == 0) frames.DelActorBuffer(actor);
      frames.ResetActorBufferData(actor);
      std::this_thread::yield();
    }
    hostDone = true;
  });

  // The reader keeps room for the largest frame; the bounded reads check the room themselves.
  Seen seen[kActors + 1][4];
  std::thread reader([&] {
    std::vector<float> values(kLargestFrame);
    std::vector<int> joints(kMostJoints);
    std::vector<BVH_STICKCONTACT> contacts(kContacts);
    float gravity[3];
    const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
    auto asNumber = [](float v) { return static_cast<long>(v); };
    readerStarted = true;
    while (writing > 0) {
      for (unsigned actor = 1; actor <= kActors; ++actor) {
        int index = 0;
        std::uint64_t count = 0;
        FrameFormatAttribute format;
        float* into = values.data();
        if (frames.ReadActorFrameBufferData(actor, &into, index, count, &format)) {
          long number = wholeFrameNumber(values.data(), count, asNumber);
          if (number != format.rotationOrder) number = -1;
          seen[actor][0].Take(number, "frame");
        }
        if (frames.ReadActorLightenJoint(actor, joints.data(), joints.size(), index, count)) {
          seen[actor][1].Take(wholeFrameNumber(joints.data(), count, [](int v) { return long{v}; }),
                              "joints");
        }
        if (frames.ReadActorGravity(actor, gravity, 3, index, count)) {
          seen[actor][2].Take(wholeFrameNumber(gravity, count, asNumber), "centre of mass");
        }
        if (frames.ReadActorStickContact(actor, contacts.data(), contacts.size(), index, count)) {
          long number = wholeFrameNumber(contacts.data(), count, [](const BVH_STICKCONTACT& c) {
            return c.x == c.z && static_cast<long>(c.y) == static_cast<long>(c.state)
                       ? static_cast<long>(c.x)
                       : -1;
          });
          seen[actor][3].Take(count == kContacts ? number : -1, "contacts");
        }
      }
      if (state.getRequireActorCount() != 0 && state.getRequireActorCount() != kActors) {
        seen[0][0].fault = "the render state saw another actor count";
      }
    }
  });

  for (std::thread& writer : writers) writer.join();
  host.join();
  reader.join();

  for (unsigned actor = 0; actor <= kActors; ++actor) {
    for (const Seen& kind : seen[actor]) EXPECT_EQ(kind.fault, "") << "actor " << actor;
  }
  // The writers wrote on after the host was done: every actor's last frame is there to read.
  for (unsigned actor = 1; actor <= kActors; ++actor) {
    int index = 0;
    std::uint64_t count = 0;
    float gravity[3] = {};
    EXPECT_TRUE(frames.ReadActorGravity(actor, gravity, 3, index, count));
    EXPECT_EQ(gravity[0], static_cast<float>(lastFrame[actor]));
    EXPECT_GE(lastFrame[actor], kFramesPerWriter);
  }
  ActorFrameManager::ReleasIns();
  ViewraState::ViewraStateManager::releaseIns();
}

}  // namespace
