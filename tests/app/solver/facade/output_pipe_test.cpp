// The output pipe's listeners, its library switches and its fan-out, against the test double.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_pipe_private.h"

namespace {

using tlcore::solver::OutputPipe;

// A BVH data frame: 64-byte header with the float count at byte 6, the floats right behind it.
std::vector<std::uint8_t> BvhFrame(std::uint16_t floats) {
  // Four bytes per float follow the header, so 3 floats make 64 + 12 = 76 bytes. Zero filling
  // leaves only the count set.
  std::vector<std::uint8_t> frame(64 + 4 * floats, 0);
  std::memcpy(frame.data() + 6, &floats, sizeof floats);
  return frame;
}

// Differs from BvhFrame in the width of the count: four bytes, at offsets 6 to 9, so it can hold
// more than 65535 floats.
std::vector<std::uint8_t> CalculationFrame(std::uint32_t floats) {
  std::vector<std::uint8_t> frame(64 + 4 * floats, 0);
  // Offset 6 is not a multiple of four, so the count is copied in bytewise instead of being
  // written through a uint32 pointer.
  std::memcpy(frame.data() + 6, &floats, sizeof floats);
  return frame;
}

void FireBvh(const std::vector<std::uint8_t>& frame) {
  // Header and floats go in as two pointers into one buffer, so the frame must stay alive for the
  // duration of the call.
  ckdouble::FireBvhData(0, frame.data(), reinterpret_cast<const float*>(frame.data() + 64));
}

class OutputPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { pipe.Initialize(); }
  void TearDown() override { pipe.Release(); }

  // Counts the recorded calls to name whose first argument is flag. SwitchOn shows just the
  // present state, while this count also reveals a switch that was set again needlessly.
  int EnableCalls(const char* name, int flag) {
    int n = 0;
    for (const auto& call : ckdouble::CallsTo(name)) n += call.args[0] == flag ? 1 : 0;
    return n;
  }

  // Declared ahead of pipe, so the double is set up before the pipe exists and is destroyed after
  // it.
  ckdouble::FreshDouble fresh;
  OutputPipe pipe;
};

TEST_F(OutputPipeTest, EachBroadcastIsOnExactlyWhileItsListHoldsAListener) {
  OutputPipe::Listener* a = pipe.CreateListener(0);
  OutputPipe::Listener* b = pipe.CreateListener(0);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));

  a->SetBvhDataHandler([](auto, int) {});
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  b->SetBvhDataHandler([](auto, int) {});
  b->SetCenterOfMassHandler([](int, float*) {});
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kCenterOfMassSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCalculationSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kActionSwitch));
  // Two listeners are in the BVH list by now, yet the library was told once: the enable call
  // belongs to the step from an empty list to a filled one.
  EXPECT_EQ(EnableCalls("CkEnableBvhDataBoardcast", 1), 1);

  pipe.DestroyListener(a);
  // b is still in the BVH list, so losing a must not turn the broadcast off.
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  // Pausing takes b out of every list it was in. It was the last entry in both, so both switches
  // fall, and unpausing puts it back without setting the handlers again.
  b->SetPaused(true);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCenterOfMassSwitch));
  b->SetPaused(false);
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  b->SetCalculationDataHandler([](auto, int) {});
  b->SetActionRecognitionHandler([](int, const char*, int) {});
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kCalculationSwitch));
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kActionSwitch));
  pipe.DestroyListener(b);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCalculationSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kActionSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCenterOfMassSwitch));
  // The two enables come from a's first handler and from unpausing b. The two disables come from
  // pausing b and from destroying it; destroying a sent nothing because b remained.
  EXPECT_EQ(EnableCalls("CkEnableBvhDataBoardcast", 1), 2);
  EXPECT_EQ(EnableCalls("CkEnableBvhDataBoardcast", 0), 2);
}

// Enabling adds entries without looking for existing ones, so callers that unpause twice get each
// frame twice. The running total shows it: 1 after the first frame, then 1 + 2 = 3 after the
// second.
TEST_F(OutputPipeTest, EnablingAnEnabledListenerRegistersItTwice) {
  int calls = 0;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](auto, int) { ++calls; });
  const auto frame = BvhFrame(3);

  listener->SetPaused(true);
  // The pause before this removed the entry, so this adds back a single one and the next frame
  // counts once.
  listener->SetPaused(false);
  FireBvh(frame);
  EXPECT_EQ(calls, 1);

  listener->SetPaused(false);  // already enabled
  FireBvh(frame);
  EXPECT_EQ(calls, 3);

  // One disable has to undo both registrations; if it removed just one entry, the total would go
  // to 4 and the switch would stay on.
  listener->SetEnabled(false);  // takes out every entry
  FireBvh(frame);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  pipe.DestroyListener(listener);
}

TEST_F(OutputPipeTest, AnEmptyHandlerTakesTheListenerOutOfThatListOnly) {
  int bvh = 0, action = 0;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](auto, int) { ++bvh; });
  listener->SetActionRecognitionHandler([&](int, const char*, int) { ++action; });
  // An empty handler works as removal from this one list. The action handler set above keeps its
  // place and its switch.
  listener->SetBvhDataHandler(nullptr);
  FireBvh(BvhFrame(1));
  ckdouble::FireActionRecognition(0, "Fire");
  EXPECT_EQ(bvh, 0);
  EXPECT_EQ(action, 1);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  EXPECT_TRUE(ckdouble::SwitchOn(ckdouble::kActionSwitch));
  pipe.DestroyListener(listener);
}

// The handlers store the address they are given, so equal pointers prove that the library's own
// buffer is passed on. A handler that needs the data later must therefore copy it.
TEST_F(OutputPipeTest, FramesArriveUncopiedWithTheirByteSize) {
  std::vector<std::pair<const void*, int>> received;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetBvhDataHandler(
      [&](const auto* frame, int size) { received.emplace_back(frame, size); });
  listener->SetCalculationDataHandler(
      [&](const auto* frame, int size) { received.emplace_back(frame, size); });
  const auto bvh = BvhFrame(360);
  // Cut to 16 bits, 70000 would become 4464 and the reported size 17920 instead of 280064, so this
  // fails if the count is read too narrowly.
  const auto calculation = CalculationFrame(70000);  // a count beyond 16 bits
  FireBvh(bvh);
  ckdouble::FireCalculationData(0, calculation.data(),
                                reinterpret_cast<const float*>(calculation.data() + 64));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].first, bvh.data());
  // The size covers the header as well: 64 + 4 * 360 = 1504.
  EXPECT_EQ(received[0].second, 1504);
  EXPECT_EQ(received[1].first, calculation.data());
  EXPECT_EQ(received[1].second, 64 + 4 * 70000);
  pipe.DestroyListener(listener);
}

TEST_F(OutputPipeTest, TextsReachTheirHandlersWithTheirLength) {
  std::string seen;
  int seenAvatar = -1, seenLength = -1;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetActionRecognitionHandler([&](int avatar, const char* text, int length) {
    seenAvatar = avatar;
    // Built from pointer and length together, so a wrong length would show in the text too. The
    // nine characters do not include the terminating zero.
    seen.assign(text, static_cast<size_t>(length));
    seenLength = length;
  });
  ckdouble::FireActionRecognition(2, "AID2-Clap");
  EXPECT_EQ(seenAvatar, 2);
  EXPECT_EQ(seen, "AID2-Clap");
  EXPECT_EQ(seenLength, 9);
  pipe.DestroyListener(listener);
}

// Coordinates missing from the text come out as zero: with "2.000" alone, y and z stay 0. A text
// without the full "AID0-vect_Mass:" form gives three zeros even though numbers follow, and the
// handler is still called.
TEST_F(OutputPipeTest, CentreOfMassTextsAreParsedOnlyForListeners) {
  const struct {
    const char* text;
    float x, y, z;
  } cases[] = {
      {"AID3-vect_Mass:0.100 1.200 -0.300 ||", 0.1f, 1.2f, -0.3f},
      {"AID0-vect_Mass:2.000 ||", 2.0f, 0, 0},
      {"Mass:0.100 1.200 -0.300 ||", 0, 0, 0},
      {"", 0, 0, 0},
  };
  std::vector<float> seen;
  int seenAvatar = -1;
  OutputPipe::Listener* listener = pipe.CreateListener(0);
  listener->SetCenterOfMassHandler([&](int avatar, float* position) {
    seenAvatar = avatar;
    seen.assign(position, position + 3);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, so a handler that was not called cannot pass on the values of the
    // case before.
    seen.clear();
    ckdouble::FireCenterOfMass(0, c.text);
    EXPECT_EQ(seenAvatar, 0);  // the library's avatar, not the text's
    EXPECT_EQ(seen, std::vector<float>({c.x, c.y, c.z}));
  }
  pipe.DestroyListener(listener);
}

// The fixture's pipe is initialized and takes the fired frame, while the listener belongs to a
// second pipe that was not. Setting a handler there must neither turn the library's switch on nor
// reach the running pipe's list.
TEST_F(OutputPipeTest, AListenerMadeWithoutAPipeKeepsItsHandlersAndHearsNothing) {
  OutputPipe unstarted;
  int calls = 0;
  OutputPipe::Listener* listener = unstarted.CreateListener(0);
  listener->SetBvhDataHandler([&](auto, int) { ++calls; });
  listener->SetPaused(true);
  EXPECT_FALSE(listener->IsEnabled());
  FireBvh(BvhFrame(1));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  unstarted.DestroyListener(listener);
  // Destroying a null listener is accepted and does nothing.
  unstarted.DestroyListener(nullptr);
}

// The 1 comes from Initialize in SetUp and the 0 from this Release. TearDown releases the same
// pipe once more, so a second Release has to be harmless.
TEST_F(OutputPipeTest, ReleaseUnregistersTheCallbacks) {
  pipe.Release();
  std::vector<double> flags;
  for (const auto& call : ckdouble::CallsTo("CkRegisterBvhDataBoardcastHandle")) {
    flags.push_back(call.args[0]);
  }
  EXPECT_EQ(flags, std::vector<double>({1, 0}));
  EXPECT_EQ(pipe.GetPrivate(), nullptr);
}

#ifndef NDEBUG
TEST_F(OutputPipeTest, AHandlerThatChangesItsOwnListIsCaught) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  // The handler destroys its listener while the pipe is still walking the BVH list, which would
  // change that list under the loop. The block is compiled only without NDEBUG, and all of its
  // setup runs in the child process, so the parent's pipe has no listener left to clean up.
  EXPECT_DEATH(
      {
        OutputPipe::Listener* listener = pipe.CreateListener(0);
        listener->SetBvhDataHandler([&](auto, int) { pipe.DestroyListener(listener); });
        FireBvh(BvhFrame(1));
      },
      "its own broadcast");
}
#endif

}  // namespace
