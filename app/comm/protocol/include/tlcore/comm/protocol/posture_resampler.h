// Posture resampling of the Drivara family. The hub stamps the motion frames of all sensors of
// one instant with one sequence number, 48 frames (96 samples) a second per sensor. The resampler
//  - groups the frames of one instant into a step,
//  - completes a step with the previous step's posture of every sensor that sent nothing for it,
//  - raises the rate by 5 to 4: every fourth posture of each sensor is split in two, one
//    carrying its first sample twice and one its second sample twice; the second goes into an
//    extra step emitted right after the step (samples are repeated, never interpolated),
//  - numbers the steps with its own counter and writes each as one byte string of 37-byte
//    motion frames, one per sensor in increasing id order, device sensor 18 as 163.
// A step leaves when the first frame of the next one arrives. A sensor seen for the first time
// stops the splitting for that step: every sensor restarts its 4-to-5 pattern together and the
// extra step being built is dropped.
//
// Used on the Drivara helper's I/O thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kmcp/motion_frame.h"

namespace tlcore {
namespace comm {
namespace internal {

// One decoded frame (two samples), shared by the postures made from it.
struct SensorPosturesSwap {
  kmcp::DecodedMotion record{};
};

// One sensor's posture in one step.
struct SensorPostures {
  std::uint8_t filled = 0;  // copied from the previous step
  std::uint8_t extra = 0;   // belongs to the extra step
  std::shared_ptr<SensorPosturesSwap> swap;
};

// The unit of the rate converters: two halves, each one sample (0 first, 1 second) of a record.
struct SensorPosture {
  struct Half {
    int sample = 0;
    std::shared_ptr<SensorPosturesSwap> record;
  };
  Half first, second;

  // Both samples of a frame, in order.
  static SensorPosture Of(const std::shared_ptr<SensorPosturesSwap>& record);
  // Exactly the record's own two samples.
  bool IsWhole(const std::shared_ptr<SensorPosturesSwap>& record) const;
  // A fresh record: the first half's sensor id and sample, then the second half's sample.
  std::shared_ptr<SensorPosturesSwap> Materialise() const;
};

class InterpolationAdaptor {
 public:
  virtual ~InterpolationAdaptor() = default;
  virtual void Adapt(std::list<SensorPosture>& out, const SensorPosture& posture) = 0;
  // The last posture given to Adapt since the last Reset.
  virtual const std::optional<SensorPosture>& GetLast() const = 0;
  virtual void Reset() = 0;
  virtual int GetCount() const = 0;
};

// Passes three postures through and splits the fourth into its first and second samples.
class CopyingInterpolationAdaptor : public InterpolationAdaptor {
 public:
  void Adapt(std::list<SensorPosture>& out, const SensorPosture& posture) override;
  const std::optional<SensorPosture>& GetLast() const override { return last_; }
  void Reset() override;
  int GetCount() const override { return count_; }

 private:
  int count_ = 0;
  std::optional<SensorPosture> last_;
};

// Decodes one 37-byte motion frame with a short-lived Drivara codec, device sensor 18 becoming
// 163; false when the frame is not a motion frame.
bool DecodeDrivaraMotion(const std::uint8_t* frame, std::uint32_t length,
                         kmcp::DecodedMotion* record);

class PostureResampler {
 public:
  using Step = std::map<std::uint8_t, SensorPostures>;
  using Bytes = std::vector<std::uint8_t>;

  // Takes one frame; returns the byte strings of the steps it completed: none, the step before
  // it, or that step and its extra step.
  std::vector<Bytes> Push(const std::uint8_t* frame, std::uint32_t length);
  // Forgets every step, sensor and converter; the counter starts again at 0.
  void Clear();
  // The 37-byte frames of a step, each under the output counter, which then moves on.
  Bytes EncodeStep(const Step& step);

 private:
  void UpdateSensor(std::uint8_t sensorId);
  std::vector<Bytes> Flush();

  Step current_;
  Step previous_;
  Step extra_;
  std::map<std::uint8_t, CopyingInterpolationAdaptor> converters_;
  int sequence_ = -1;  // the current step's; -1 before the first frame
  std::uint8_t counter_ = 0;
  bool converting_ = true;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
