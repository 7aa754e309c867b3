/*
 * Turns the host's bytes into answers and plays the recording as timed sensor frames, both into
 * one output buffer that the transport drains. receive() hands each whole frame to handle(), which
 * asks the family for an answer, works in the faults, queues the replies and then lets apply()
 * change the stream state. advance() makes the instants that have fallen due while the output has
 * room, and consumeOutput() credits an instant once its last byte has gone. Replies and instants
 * reach the host in the order they were made. receive(), advance() and hostArrived() must be given
 * times of one clock, as each may start the schedule that nextDue() is reckoned from.
 */
#include "suitsim/device/hub_logic.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "packet_encoder/packet_encoder.h"
#include "suitsim/device/compass_field.h"

namespace suitsim {
namespace {

constexpr std::uint8_t kHost = 0xA0;
constexpr int kLegacyBlock = 17;  // sensor ids per actor of a legacy suit
constexpr int kLastNumberedBone = 15;
constexpr int kSpine2Id = 17;

// The earth's field in the solver frame (x, y horizontal, z down), in the counts the hub reports.
const Eigen::Vector3d kMagneticField(0.0, 220.0, 420.0);

}  // namespace

int streamedSensorId(DeviceKind kind, const SensorBinding& sensor) {
  if (kind == DeviceKind::Tamber) return sensor.sensorId;
  if (sensor.bone >= 0 && sensor.bone <= kLastNumberedBone) return sensor.bone + 1;
  if (sensor.bone == ck::kSpine2) return kSpine2Id;
  return sensor.sensorId;
}

// The later initialisers read options_ and recording_, not the moved-from parameters, and so rely
// on both being declared first in the class. The 48 only spares a null recording from being read
// before the body rejects it.
HubLogic::HubLogic(DeviceOptions options, std::shared_ptr<const Recording> recording)
    : options_(std::move(options)),
      recording_(std::move(recording)),
      family_(makeDeviceFamily(options_.kind)),
      faults_(options_.faults),
      random_(options_.seed),
      instantRate_(recording_ ? recording_->rate / 2.0 : 48.0),
      sequence_(options_.firstSequence),
      channel_(options_.channel) {
  if (!recording_ || recording_->deviceFrameCount() < 1)
    throw Error("the device needs a recording of at least one device frame");
  // 0xB0 and 0xC0 are the addresses of the legacy receiver and the Tamber hub, so a sensor under
  // either could not be told from the device. The range also keeps the later cast to a byte exact.
  auto checkId = [](int id) {
    if (id < 1 || id > 254 || id == 0xB0 || id == 0xC0)
      throw Error("sensor id " + std::to_string(id) + " cannot be a sensor's");
  };
  if (!options_.sensorIds.empty()) {
    for (std::uint8_t id : options_.sensorIds) {
      checkId(id);
      // An id that no recording sensor streams under stays at -1 and is sent as a sensor lying
      // still. If several match, the last one is played.
      int played = -1;
      for (std::size_t i = 0; i < recording_->sensors.size(); ++i)
        if (streamedSensorId(options_.kind, recording_->sensors[i]) == id) {
          played = static_cast<int>(i);
        }
      sensors_.push_back({id, played});
    }
  } else {
    const int actors = options_.kind == DeviceKind::Legacy ? std::max(options_.actors, 1) : 1;
    for (int a = 0; a < actors; ++a)
      for (std::size_t i = 0; i < recording_->sensors.size(); ++i) {
        // Each actor plays the same recording sensors under shifted ids: bone 0 is 1 for the first
        // actor and 1 + 34 = 35 for the third. The check sees the int before it is narrowed, so
        // too many actors throw instead of wrapping.
        const int id = streamedSensorId(options_.kind, recording_->sensors[i]) + kLegacyBlock * a;
        checkId(id);
        sensors_.push_back({static_cast<std::uint8_t>(id), static_cast<int>(i)});
      }
    // In the order of their ids, as the device lists and streams them.
    std::sort(sensors_.begin(), sensors_.end(),
              [](const Sensor& a, const Sensor& b) { return a.id < b.id; });
    if (options_.spare) sensors_.push_back({options_.spareId, -1});
  }
  for (const Sensor& s : sensors_) sensorIds_.push_back(s.id);
}

void HubLogic::receive(const std::uint8_t* data, std::size_t length, double now) {
  reader_.push(data, length);
  tk::LinkBytes frame;
  while (reader_.next(frame)) {
    HostCommand command;
    command.time = now;
    command.frame = frame;
    command.name = family_->name(command);
    // Logged before the silent check, so a silent device still shows what it was sent.
    counters_.commands.push_back(command);
    if (options_.silent) continue;
    handle(command);
  }
}

// Spends one use of the first rule that fits. In a rule an empty command, a negative destination
// and a zero subType match anything, and a negative count is not used up; a count of 2 fires twice
// and is then passed over. A hit changes the rule, so ask only where the fault will be carried
// out.
bool HubLogic::takeFault(const HostCommand& command, FaultRule::Kind kind, std::uint8_t subType) {
  for (FaultRule& rule : faults_) {
    if (rule.kind != kind || rule.times == 0) continue;
    if (!rule.command.empty() && rule.command != command.name) continue;
    if (rule.destination >= 0 && rule.destination != command.destination()) continue;
    if (rule.subType != 0 && rule.subType != subType) continue;
    if (rule.times > 0) --rule.times;
    return true;
  }
  return false;
}

// The acknowledgement and result come from the address the command went to and echo its bytes
// 5 and 6; data replies come from the device's own address.
void HubLogic::handle(const HostCommand& c) {
  const std::uint8_t from = c.destination();
  auto shortFrame = [&](std::uint8_t type, std::uint8_t sequence, std::uint8_t a, std::uint8_t b,
                        std::uint8_t d) {
    return tk::encodeLinkFrame(type, sequence, from, kHost, {c.byte(5), c.byte(6), 0, a, b, d});
  };
  // These three faults come before the family is asked, so a faulted command leaves no trace in
  // the family's state, such as a firmware transfer, nor in the stream.
  if (takeFault(c, FaultRule::NoAck)) return;
  if (takeFault(c, FaultRule::Refuse)) {
    reply(shortFrame(2, c.sequence(), 0, 0, 1));
    return;
  }
  if (takeFault(c, FaultRule::WrongSequenceAck)) {
    reply(shortFrame(2, static_cast<std::uint8_t>(c.sequence() + 1), 0, 0, 0));
    return;
  }
  const Answer a = family_->answer(c, DeviceView{options_, sensorIds_, channel_});
  if (a.refuse) {
    reply(shortFrame(2, c.sequence(), 0, 0, 1));
    return;
  }
  const auto production = tk::encodeLinkFrame(6, c.sequence(), family_->address(), kHost,
                                              {c.byte(5), c.byte(6), 0, 5, 3, c.destination()});
  // The fault is looked up for each data reply by its subtype, so one reply of a connect can be
  // lost while the others go out. A source of 0 stands for the device's own address.
  auto dataReply = [&](const DataReply& r) {
    if (takeFault(c, FaultRule::DropReply, r.subType)) return;
    reply(tk::encodeDataReply(c.sequence(), r.source ? r.source : family_->address(), kHost,
                              r.subType, r.payload));
  };
  if (a.acknowledge) reply(shortFrame(2, c.sequence(), 0, 0, 0));
  if (a.progress) reply(tk::encodeDataReply(c.sequence(), from, kHost, 0x07, {}));
  if (a.production) reply(production);
  if (a.result == Answer::Result::Done) {
    reply(shortFrame(3, c.sequence(), 0, 0, 0));
  } else if (a.result == Answer::Result::Data) {
    // Returning here skips apply() as well: a connect answered this way starts no stream.
    if (takeFault(c, FaultRule::NothingToSay)) {
      reply(shortFrame(3, c.sequence(), 1, 7, 0));
      return;
    }
    if (takeFault(c, FaultRule::TwoStepResult)) {
      // The second result carries the sensor count but no data reply follows it, while apply()
      // still runs.
      reply(shortFrame(3, c.sequence(), 1, 1, 0));
      reply(shortFrame(3, c.sequence(), 1, 1, static_cast<std::uint8_t>(sensorIds_.size())));
    } else {
      reply(shortFrame(3, c.sequence(), 1, 7, a.resultCount));
      if (takeFault(c, FaultRule::ProductionForData)) {
        reply(production);
      } else {
        dataReply({a.dataSubType, a.data, 0});
        for (const DataReply& more : a.more) dataReply(more);
      }
    }
  }
  // This only sets state. The first instant of a stream it starts is made by a later advance(),
  // and so lies behind the replies queued above.
  apply(a, c.time);
}

void HubLogic::announce(const std::vector<std::uint8_t>& frame) { reply(frame); }

void HubLogic::apply(const Answer& a, double now) {
  if (a.channel) channel_ = *a.channel;
  const bool wasRunning = scheduleRunning();
  if (a.stream == Answer::Stream::Start) streaming_ = true;
  if (a.stream == Answer::Stream::Stop) streaming_ = false;
  if (a.compass) compass_ = *a.compass;
  // Only a change from idle to running restarts the clock. Turning the compass on during a motion
  // stream keeps the timing as it was.
  if (!wasRunning && scheduleRunning()) startSchedule(now);
}

// Instant 0 falls due at `now` itself. The clip position and the sequence number are left alone,
// so a restarted stream goes on from where it stopped.
void HubLogic::startSchedule(double now) {
  scheduleStart_ = now;
  instant_ = 0;
}

double HubLogic::nextDue() const {
  if (options_.silent || !hostPresent_) return std::numeric_limits<double>::infinity();
  if (options_.streamAtStart && !startedAtStart_) return -std::numeric_limits<double>::infinity();
  if (!scheduleRunning()) return std::numeric_limits<double>::infinity();
  // Reckoned from the start, not by adding up periods, so rounding does not pile up: at 48 a
  // second, instant 96 is due 2 seconds after the start.
  return scheduleStart_ + static_cast<double>(instant_) / instantRate_;
}

// A late call makes several instants in a row to catch up. The limit is tested before each one, so
// the output can pass it by one instant, and instants held back come late but are not skipped.
void HubLogic::advance(double now) {
  if (options_.silent || !hostPresent_) return;
  if (options_.streamAtStart && !startedAtStart_) {
    startedAtStart_ = true;
    streaming_ = true;
    startSchedule(now);
  }
  while (scheduleRunning() && nextDue() <= now && pendingSize() < kOutputLimit) emitInstant();
}

void HubLogic::emitInstant() {
  appendNoise();
  int motion = 0, compass = 0;
  for (const Sensor& s : sensors_) {
    if (sensorMissing(s)) continue;
    if (streaming_) {
      std::array<std::uint8_t, 37> packet;
      if (s.recordingSensor >= 0) {
        packet = recording_->sensorPacket(clipFrame_, s.recordingSensor, sequence_, s.id);
      } else {
        tk::SensorSample still;  // level, at rest: 1 g up the sensor's z against gravity
        still.acceleration[2] = 1.0f;
        packet = tk::encodeSensorPacket(sequence_, s.id, still, still, recording_->acceleratorType);
      }
      append(std::vector<std::uint8_t>(packet.begin(), packet.end()));
      ++motion;
    }
    if (compass_) {
      append(compassFrame(s, clipFrame_));
      ++compass;
    }
  }
  // Counted once per instant, after the loop, so all its sensors stand at the same point of the
  // sweep.
  if (compass_) ++compassSample_;
  // An instant whose sensors are all missing still leaves a mark and uses up a sequence number.
  marks_.push_back({produced_, motion, compass});
  ++sequence_;
  ++instant_;
  // Without looping the last frame repeats: of 100 frames, the clip reaches 99 and stays there.
  if (++clipFrame_ >= recording_->deviceFrameCount())
    clipFrame_ = options_.loop ? 0 : recording_->deviceFrameCount() - 1;
}

// A compass sample: the earth's field seen in the sensor's axes, three signed 16-bit counts.
std::vector<std::uint8_t> HubLogic::compassFrame(const Sensor& s, int clipFrame) const {
  if (options_.compassSweep) {
    const auto& cap = options_.compassCapIds;
    const bool capOnly = std::find(cap.begin(), cap.end(), s.id) != cap.end();
    const Eigen::Vector3d sample = sweepSample(s.id, compassSample_, capOnly);
    std::int16_t counts[3];
    for (int k = 0; k < 3; ++k) counts[k] = static_cast<std::int16_t>(std::lround(sample[k]));
    const DataReply r = family_->compassReply(counts);
    return tk::encodeDataReply(sequence_, s.id, kHost, r.subType, r.payload);
  }
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  if (s.recordingSensor >= 0) {
    // A device frame spans two samples, so frame 10 reads sample 20.
    const QuaternionF& o = recording_->sample(2 * clipFrame, s.recordingSensor).orientation;
    q = Eigen::Quaterniond(o[0], o[1], o[2], o[3]).normalized();
  }
  // The orientation turns sensor axes into the solver frame, so its conjugate brings the field
  // into the sensor's axes. A sensor without a recording keeps the identity and reports 0, 220,
  // 420.
  const Eigen::Vector3d field = q.conjugate() * kMagneticField;
  std::int16_t counts[3];
  for (int k = 0; k < 3; ++k) counts[k] = static_cast<std::int16_t>(std::lround(field[k]));
  const DataReply r = family_->compassReply(counts);
  return tk::encodeDataReply(sequence_, s.id, kHost, r.subType, r.payload);
}

bool HubLogic::sensorMissing(const Sensor& s) {
  if (!family_->onAir(s.id, DeviceView{options_, sensorIds_, channel_})) return true;
  const auto& never = options_.missingSensorIds;
  if (std::find(never.begin(), never.end(), s.id) != never.end()) return true;
  if (options_.missingSensorRate <= 0) return false;
  // Drawn only for a sensor that passed the tests above and only at a positive rate. The noise
  // uses the same generator, so changing the noise also changes which frames are lost for a given
  // seed.
  return std::uniform_real_distribution<double>(0, 1)(random_) < options_.missingSensorRate;
}

// The one place that adds output. It keeps produced_ equal to consumed_ plus the bytes pending,
// which the marks rely on.
void HubLogic::append(const std::vector<std::uint8_t>& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  produced_ += bytes.size();
}

void HubLogic::appendNoise() {
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(std::max(options_.noiseBytes, 0)));
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random_() & 0xFF);
  append(noise);
}

void HubLogic::reply(const std::vector<std::uint8_t>& frame) {
  appendNoise();
  append(frame);
  ++counters_.repliesSent;
}

void HubLogic::consumeOutput(std::size_t n) {
  n = std::min(n, pendingSize());
  outHead_ += n;
  consumed_ += n;
  // An instant counts only when its end is reached: one ending at offset 300 still waits at 299.
  while (!marks_.empty() && marks_.front().end <= consumed_) {
    ++counters_.instantsSent;
    counters_.motionFramesSent += static_cast<std::uint64_t>(marks_.front().motionFrames);
    counters_.compassFramesSent += static_cast<std::uint64_t>(marks_.front().compassFrames);
    marks_.pop_front();
  }
  if (outHead_ == out_.size()) {
    out_.clear();
    outHead_ = 0;
  } else if (outHead_ > 65536) {
    // Erasing moves all the bytes behind, so the taken ones are left to gather past 65536 first.
    out_.erase(out_.begin(), out_.begin() + static_cast<long>(outHead_));
    outHead_ = 0;
  }
}

void HubLogic::hostLeft() {
  hostPresent_ = false;
  // Must come before the buffer is cleared, while pendingSize() still knows what is lost; offsets
  // of later marks then stay right. The lost instants are not counted as sent.
  consumed_ += pendingSize();  // lost with the host
  marks_.clear();
  out_.clear();
  outHead_ = 0;
}

void HubLogic::hostArrived(double now) {
  if (hostPresent_) return;
  hostPresent_ = true;
  // Started afresh, or the time without a host would be made up in a burst.
  if (scheduleRunning()) startSchedule(now);
}

DeviceStatus HubLogic::status() const {
  DeviceStatus s = counters_;
  s.streaming = streaming_;
  s.compass = compass_;
  s.nextSequence = sequence_;
  s.bytesWaiting = pendingSize();
  family_->addStatus(s);
  return s;
}

}  // namespace suitsim
