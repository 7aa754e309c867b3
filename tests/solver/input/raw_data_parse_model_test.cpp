// The parser against a plain model of its rules (a per-bone walk over the lost flags and whole
// copies of the halves) over long random runs, restored states and rebinding included: every
// half-frame handed on and the current frame must be the same to the bit, whatever shortcuts the
// parser takes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "ck/input/device_packet.h"
#include "ck/input/raw_data_parse.h"
#include "ck/input/sensor_binding_table.h"
#include "support/sensor_samples.h"

namespace {

using ck::BoneSampleFrame;
using ck::kBoneCount;

struct HandedFrame {
  int id;
  std::vector<std::uint8_t> bytes;
};

// Keeps each frame as raw bytes for the final comparison and the newest one as a struct, which
// ModelParser::Filled reads back as its result.
class Recorder : public ck::IRawPackParsedHandleDelegate {
 public:
  void OnRawPackParsed(int id, const float (*q)[4], const float (*a)[3],
                       const float (*g)[3]) override {
    BoneSampleFrame f;
    // The array parameters are plain pointers here, so the sizes must come from the destination.
    std::memcpy(f.quaternions, q, sizeof f.quaternions);
    std::memcpy(f.accelerations, a, sizeof f.accelerations);
    std::memcpy(f.angularRates, g, sizeof f.angularRates);
    last = f;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&f);
    frames.push_back({id, std::vector<std::uint8_t>(bytes, bytes + sizeof f)});
  }
  std::vector<HandedFrame> frames;
  BoneSampleFrame last;
};

// The rules written out the long way. Filling unbound bones is borrowed from a second parser
// (loaded with the frame and asked for its current frame), so that only collecting, completing
// and handing on are modelled here.
class ModelParser {
 public:
  // The filler gets the same binding table, so a rebinding reaches it at once, but not the feeding
  // flag: Filled needs its frame even while handing on is held back.
  ModelParser(const ck::SensorScaleTable* scale, const ck::SensorBindingTable* binding,
              const std::atomic<int>* feeding, ck::IRawPackParsedHandleDelegate* receiver)
      : scale_(scale), feeding_(feeding), receiver_(receiver) {
    ck::ResetLastGoodQuaternions(lastGood_);
    filler_.SetScaleTable(scale);
    filler_.SetBindingTable(binding);
    filler_.SetDelegate(&filled_);
    Reset();
  }

  // The last good quaternions and the half-frequency mode survive a reset. Only the frame id, the
  // lost flags and the three buffers go back to their start.
  void Reset() {
    frameId_ = -1;
    for (bool& l : lost_) l = true;
    for (BoneSampleFrame* f : {&a_, &b_, &c_}) f->Reset();
  }
  // The lost flags stay as they are. A bone received before the clearing therefore still counts as
  // received in the next frame and keeps its older sample there if its sensor is silent.
  void ClearFrameId() { frameId_ = -1; }
  // The frame id and lost flags are untouched, but samples already collected for the current frame
  // are overwritten in both halves.
  void SetState(const BoneSampleFrame& state) { a_ = b_ = c_ = state; }
  void SetHalfFrequencyMode(bool on) { halfFrequency_ = on; }

  // Collects one packet into the two halves, a_ and b_. A packet with a new id first completes and
  // hands on the frame before it, so a frame waits for its successor. With frame 5 collected, a
  // packet of id 6 hands on ids 10 and 11 and then becomes the first sample of frame 6.
  void OnRawPacket(const std::uint8_t* packet, int bone) {
    if (bone < 0 || bone >= kBoneCount) return;
    ck::DecodedSample s[2];
    ck::DecodeSensorPayload(lastGood_, packet[ck::kSensorIdOffset], packet + ck::kPayloadOffset, s);
    const int id = packet[ck::kFrameIdOffset];
    // The first packet after a reset or clearing adopts its id, so the comparison below finds no
    // change and nothing is handed on.
    if (frameId_ == -1) frameId_ = id;
    if (id != frameId_) {
      // This must run before the hand-over, which overwrites c_. Both halves of a silent bone thus
      // repeat the frame that was current before, not the first half the second.
      for (int b = 0; b < kBoneCount; ++b) {
        if (!lost_[b]) continue;
        a_.CopyBone(b, c_, b);
        b_.CopyBone(b, c_, b);
      }
      if (CanHandOver()) HandOverHalves();
      frameId_ = id;
      // The flags are set again even when feeding blocked the hand-over; that frame is then given
      // up.
      for (bool& l : lost_) l = true;
    }
    BoneSampleFrame* halves[2] = {&a_, &b_};
    for (int h = 0; h < 2; ++h) {
      std::memcpy(halves[h]->quaternions[bone], s[h].quaternion, sizeof s[h].quaternion);
      ck::RawToAcceleration(*scale_, bone, s[h].rawAcceleration, halves[h]->accelerations[bone]);
      ck::RawToAngularVelocity(*scale_, bone, s[h].rawAngularRate, halves[h]->angularRates[bone]);
    }
    lost_[bone] = false;
  }

  // Silent bones are not completed here, so they show what the halves last held. The id and flags
  // stay, and the same frame can be handed on again later. Without a frame, id -1 gives the ids -2
  // and -1.
  void EmitBufferedFrames() {
    if (CanHandOver()) HandOverHalves();
  }
  // Filling changes c_ even while feeding blocks the hand-over, and later frames copy silent bones
  // from it. The id goes out undoubled.
  void EmitCurrentFrame() {
    c_ = Filled(c_);
    if (CanHandOver()) HandOver(frameId_);
  }
  // Writes into the current frame and leaves the halves alone. The new frame id still matters to
  // them: a following packet with another id completes and hands on the halves under the pushed
  // id.
  void PushSensorSample(int frameId, const float q[4], const std::int16_t acc[3],
                        const std::int16_t gyro[3], int bone) {
    frameId_ = frameId;
    std::memcpy(c_.quaternions[bone], q, sizeof c_.quaternions[bone]);
    ck::RawToAcceleration(*scale_, bone, acc, c_.accelerations[bone]);
    ck::RawToAngularVelocity(*scale_, bone, gyro, c_.angularRates[bone]);
  }
  const BoneSampleFrame& CurrentFrame() const { return c_; }

 private:
  bool CanHandOver() const { return feeding_->load() == 0; }
  // c_ ends as the filled second half in either mode, which is what silent bones repeat in the
  // next frame.
  void HandOverHalves() {
    if (!halfFrequency_) {
      c_ = Filled(a_);
      HandOver(2 * frameId_);
    }
    c_ = Filled(b_);
    HandOver(2 * frameId_ + 1);
  }
  // Loads the frame into the filler and emits it, which calls filled_ before returning, so `last`
  // is the filled copy.
  BoneSampleFrame Filled(const BoneSampleFrame& f) {
    filler_.SetState(f.quaternions, f.accelerations, f.angularRates);
    filler_.EmitCurrentFrame();
    return filled_.last;
  }
  void HandOver(int id) {
    receiver_->OnRawPackParsed(id, c_.quaternions, c_.accelerations, c_.angularRates);
  }

  const ck::SensorScaleTable* scale_;
  const std::atomic<int>* feeding_;
  ck::IRawPackParsedHandleDelegate* receiver_;
  ck::LastGoodQuaternions lastGood_;
  bool lost_[kBoneCount];
  int frameId_ = -1;
  bool halfFrequency_ = false;
  BoneSampleFrame a_, b_, c_;
  ck::RawDataParse filler_;
  Recorder filled_;
};

// Gives parser and model the same random calls and compares what they handed on at the end of each
// seed. The thresholds on `roll` are per mille: 900 packets, with the rarer calls sharing the
// rest, down to 2 resets, about 20 in 10000 steps.
TEST(ParserModel, LongRandomRunsHandOnTheModelsFrames) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    auto chance = [&random](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    ck::SensorScaleTable scale;
    scale.SetAcceleratorType(3, 1);
    scale.SetAcceleratorType(5, 7);  // unknown type: 0 counts per g
    ck::SensorBindingTable binding;
    std::vector<int> bound;
    for (int bone = 0; bone < kBoneCount; ++bone) {
      if (chance(bone < 80 ? 40 : 5)) {
        // Ids run from 1 to 255 and fit the packet's byte; 0 would mean no sensor.
        binding.Bind(bone, static_cast<int>(bound.size()) % 255 + 1);
        bound.push_back(bone);
      }
    }
    std::atomic<int> feeding{0};
    Recorder real, modelled;
    ck::RawDataParse parser;
    parser.SetDelegate(&real);
    parser.SetScaleTable(&scale);
    parser.SetBindingTable(&binding);
    parser.SetFeedingFlag(&feeding);
    ModelParser model(&scale, &binding, &feeding, &modelled);

    int frameId = 0;
    for (int step = 0; step < 10000; ++step) {
      const int roll = std::uniform_int_distribution<int>(0, 999)(random);
      if (roll < 900) {
        // Adding 200 modulo 256 mostly looks like a step back: 100 becomes 44. An unchanged id
        // lets a bone receive several packets within one frame.
        if (chance(8)) frameId = (frameId + (chance(90) ? 1 : 200)) & 0xFF;
        // 150 to 169 reaches past the last bone, 166, so the range check is tried too. `bound` is
        // not updated by later rebinding, so packets also arrive for bones unbound since.
        const int bone = chance(97) ? bound[random() % bound.size()] : 150 + random() % 20;
        testsupport::Bytes packet = testsupport::deviceFrame(
            static_cast<std::uint8_t>(frameId),
            {static_cast<std::uint8_t>(binding.SensorOfBone(bone < kBoneCount ? bone : 0))});
        // Noise in the payload reaches overlong vector parts and extreme fields.
        if (chance(30)) {
          for (int i = ck::kPayloadOffset; i < ck::kPayloadOffset + ck::kPayloadLength; ++i) {
            packet[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
          }
        }
        parser.OnRawPacket(packet.data(), bone);
        model.OnRawPacket(packet.data(), bone);
      } else if (roll < 920) {
        parser.ClearFrameId();
        model.ClearFrameId();
      } else if (roll < 940) {
        const bool on = chance(50);
        parser.SetHalfFrequencyMode(on);
        model.SetHalfFrequencyMode(on);
      } else if (roll < 955) {
        // Parser and model read this same flag, so one store switches both.
        feeding = chance(50) ? 1 : 0;
      } else if (roll < 970) {
        parser.EmitBufferedFrames();
        model.EmitBufferedFrames();
      } else if (roll < 985) {
        const int bone = bound[random() % bound.size()];
        const float q[4] = {0.5f, -0.5f, 0.5f, static_cast<float>(step)};
        const std::int16_t acc[3] = {1, static_cast<std::int16_t>(step), -300};
        const std::int16_t gyro[3] = {-4, 5, static_cast<std::int16_t>(step)};
        // Ids up to 511 go beyond what a packet's byte can hold, so some of them differ from every
        // packet id.
        parser.PushSensorSample(step & 0x1FF, q, acc, gyro, bone);
        model.PushSensorSample(step & 0x1FF, q, acc, gyro, bone);
        if (chance(50)) {
          parser.EmitCurrentFrame();
          model.EmitCurrentFrame();
        }
      } else if (roll < 992) {
        parser.EmitCurrentFrame();
        model.EmitCurrentFrame();
      } else if (roll < 995) {
        // A restored solver state: every buffer takes it.
        BoneSampleFrame state;
        state.Reset();
        for (int b = 0; b < kBoneCount; ++b) {
          if (chance(50)) state.quaternions[b][1] = static_cast<float>(step % 97) / 100.0f;
          state.accelerations[b][2] = static_cast<float>(b) - 0.5f;
          state.angularRates[b][0] = static_cast<float>(step);
        }
        parser.SetState(state.quaternions, state.accelerations, state.angularRates);
        model.SetState(state);
      } else if (roll < 998) {
        // A sensor bound to another bone or unbound: which bones are filled changes.
        const int bone = static_cast<int>(random() % 80);
        // Id 0 unbinds. Otherwise the ids lie between 200 and 249, and bones 50 apart, such as 3
        // and 53, can share one.
        binding.Bind(bone, binding.SensorOfBone(bone) != 0 ? 0 : 200 + bone % 50);
      } else {
        parser.Reset();
        model.Reset();
      }
    }
    ASSERT_EQ(real.frames.size(), modelled.frames.size()) << "seed " << seed;
    // Keeps a run that hands on next to nothing from passing as a match.
    ASSERT_GT(real.frames.size(), 300u);
    for (std::size_t i = 0; i < real.frames.size(); ++i) {
      ASSERT_EQ(real.frames[i].id, modelled.frames[i].id) << "seed " << seed << ", frame " << i;
      // Bytes are compared because float equality treats 0.0 and -0.0 as equal and NaN as unequal
      // to itself.
      ASSERT_TRUE(real.frames[i].bytes == modelled.frames[i].bytes)
          << "seed " << seed << ", frame " << i;
    }
    // The current frame can change without a hand-over, so the recorded frames alone would not
    // show a difference there.
    EXPECT_EQ(std::memcmp(&parser.CurrentFrame(), &model.CurrentFrame(), sizeof(BoneSampleFrame)),
              0);
  }
}

}  // namespace
