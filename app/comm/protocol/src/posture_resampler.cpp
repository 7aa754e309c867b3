/*
 * Groups motion frames into steps, one per sequence number, and encodes them again so that four
 * steps in give five out. A frame enters through Push, which closes the open step with Flush when
 * the sequence changes and then passes the sensor's record to UpdateSensor. Flush repeats silent
 * sensors from the step before and encodes the step, plus a second one when the converters have
 * split it. The converters keep one common rhythm, so a sensor seen for the first time restarts
 * them all.
 */
#include "tlcore/comm/protocol/posture_resampler.h"

#include "kmcp/frame.h"
#include "kmcp/msg_codec.h"
#include "tlcore/comm/protocol/drivara_protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

SensorPosture SensorPosture::Of(const std::shared_ptr<SensorPosturesSwap>& record) {
  return {{0, record}, {1, record}};
}

bool SensorPosture::IsWhole(const std::shared_ptr<SensorPosturesSwap>& record) const {
  return first.sample == 0 && first.record == record && second.sample == 1 &&
         second.record == record;
}

// Builds a fresh record that takes its other fields from the first half's source and picks the two
// samples one by one. The source records stay unchanged, since a converter may still hold them.
std::shared_ptr<SensorPosturesSwap> SensorPosture::Materialise() const {
  auto made = std::make_shared<SensorPosturesSwap>();
  kmcp::DecodedMotion& r = made->record;
  r = first.record->record;
  r.samples[0] = first.record->record.samples[first.sample];
  r.samples[1] = second.record->record.samples[second.sample];
  return made;
}

void CopyingInterpolationAdaptor::Adapt(std::list<SensorPosture>& out,
                                        const SensorPosture& posture) {
  last_ = posture;
  if (count_ < 3) {
    ++count_;
    out.push_back(posture);
    return;
  }
  // The fourth posture in a row becomes two, each with one sample doubled: samples A and B go out
  // as A,A and then B,B, so eight samples in make ten out.
  count_ = 0;
  out.push_back({posture.first, posture.first});
  out.push_back({posture.second, posture.second});
}

void CopyingInterpolationAdaptor::Reset() {
  count_ = 0;
  last_.reset();
}

bool DecodeDrivaraMotion(const std::uint8_t* frame, std::uint32_t length,
                         kmcp::DecodedMotion* record) {
  MsgCodec* codec = nullptr;
  if (!MsgCodecCreate(&codec, kmcp::kDrivara)) return false;
  MsgCodecPush(&codec, frame, length);
  std::uint32_t id = 0;
  const bool decoded =
      MsgCodecNextId(&codec, &id) && id == kmcp::kMsgMotion &&
      MsgCodecDecode(&codec, kmcp::kMsgDecodedMotion, record, sizeof *record, 1) == sizeof *record;
  MsgCodecDestroy(&codec);
  if (decoded) record->sensorId = DrivaraProtocol::FromDevice(record->sensorId);
  return decoded;
}

std::vector<PostureResampler::Bytes> PostureResampler::Push(const std::uint8_t* frame,
                                                            std::uint32_t length) {
  SensorPostures posture;
  posture.swap = std::make_shared<SensorPosturesSwap>();
  if (!DecodeDrivaraMotion(frame, length, &posture.swap->record)) return {};
  const kmcp::DecodedMotion& record = posture.swap->record;

  std::vector<Bytes> done;
  if (record.sequence != sequence_) {
    // Flush has to run before the rotation because it fills gaps from the older step. The filled
    // entries move into previous_ with the rest, so a sensor that falls silent is repeated in each
    // later step until Clear.
    done = Flush();
    previous_.clear();
    previous_.swap(current_);
    sequence_ = record.sequence;
    converting_ = true;
  }
  // A second frame of a sensor within one step is dropped: the step keeps the first.
  const std::uint8_t sensorId = record.sensorId;
  if (current_.emplace(sensorId, std::move(posture)).second) UpdateSensor(sensorId);
  return done;
}

void PostureResampler::UpdateSensor(std::uint8_t sensorId) {
  SensorPostures& postures = current_[sensorId];
  const SensorPosture posture = SensorPosture::Of(postures.swap);
  std::list<SensorPosture> outputs;
  auto known = converters_.find(sensorId);
  if (known == converters_.end()) {
    // A new sensor: no splitting for the rest of this step, and every sensor restarts its
    // pattern from here, the one split so far in this step undone.
    converting_ = false;
    CopyingInterpolationAdaptor converter;
    std::list<SensorPosture> dropped;
    converter.Adapt(dropped, posture);
    converter.Reset();
    extra_.clear();
    // A last posture is present only when the sensor was converted since the last restart, and it
    // still refers to the untouched record. A posture already cut to A,A in this step therefore
    // becomes A,B again.
    for (auto& [id, other] : converters_) {
      auto inStep = current_.find(id);
      if (inStep != current_.end() && other.GetLast())
        inStep->second.swap = other.GetLast()->Materialise();
      other.Reset();
    }
    converters_.emplace(sensorId, converter);
    outputs.push_back(posture);
  } else if (!converting_) {
    outputs.push_back(posture);
  } else {
    known->second.Adapt(outputs, posture);
  }

  // A posture passed through whole keeps its shared record; only a recombined one is copied.
  if (!outputs.front().IsWhole(postures.swap)) postures.swap = outputs.front().Materialise();
  if (outputs.size() > 1) {
    SensorPostures split;
    split.extra = 1;
    split.swap = outputs.back().Materialise();
    extra_[sensorId] = std::move(split);
  }
}

std::vector<PostureResampler::Bytes> PostureResampler::Flush() {
  std::vector<Bytes> strings;
  if (current_.empty()) return strings;
  for (const auto& [id, before] : previous_) {
    if (current_.count(id)) continue;
    SensorPostures filled;
    filled.filled = 1;
    filled.swap = std::make_shared<SensorPosturesSwap>(*before.swap);
    filled.swap->record.sequence = static_cast<std::uint16_t>(sequence_);
    current_.emplace(id, std::move(filled));
    UpdateSensor(id);
  }
  strings.push_back(EncodeStep(current_));
  if (!extra_.empty()) {
    strings.push_back(EncodeStep(extra_));
    extra_.clear();
  }
  return strings;
}

PostureResampler::Bytes PostureResampler::EncodeStep(const Step& step) {
  Bytes bytes(step.size() * kmcp::kMotionFrameLength);
  std::uint8_t* out = bytes.data();
  for (const auto& entry : step) {
    kmcp::DecodedMotion record = entry.second.swap->record;
    // The outgoing number counts encoded steps, not received ones, because a split step needs two:
    // if the main step gets 7, its extra one gets 8. Only the copy is changed, so the stored
    // record keeps its own sequence.
    record.sequence = counter_;
    kmcp::BuildType9Frame(&record, out, kmcp::kMotionFrameLength);
    out += kmcp::kMotionFrameLength;
  }
  ++counter_;
  return bytes;
}

void PostureResampler::Clear() {
  current_.clear();
  previous_.clear();
  extra_.clear();
  converters_.clear();
  sequence_ = -1;
  counter_ = 0;
  converting_ = true;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
