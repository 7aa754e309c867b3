// The raw text export of one sensor read back and held against what the simulated device sent
// for it: every written sample must be one of the simulator's, in the order the device played
// them (the clip looping), each once or twice (a rate raised by repeating samples), none left out.
// A sample is what the library reads from the simulator's own frame: the frame's fields are
// coarser than the simulator's values (the quaternion's w is rebuilt from the unit length), so
// the bounds hold against that reading, not against the values the simulator started from.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CkLib.h"
#include "kmcp/motion_frame.h"
#include "suitsim/device/hub_logic.h"
#include "suitsim/suitsim.h"

namespace capturetest {

struct TextSample {
  int sensorId = 0;
  float acceleration[3] = {};
  float gyro[3] = {};
  float quaternion[4] = {};
};

inline std::vector<TextSample> readRawText(const QString& path) {
  QFile file(path);
  std::vector<TextSample> samples;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return samples;
  QTextStream in(&file);
  bool data = false;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith("FrameId")) {
      data = true;
      continue;
    }
    const QStringList cells = line.split('\t');
    if (!data || cells.size() != 12) continue;
    TextSample s;
    s.sensorId = cells[1].toInt();
    for (int i = 0; i < 3; ++i) s.acceleration[i] = cells[2 + i].toFloat();
    for (int i = 0; i < 3; ++i) s.gyro[i] = cells[5 + i].toFloat();
    for (int i = 0; i < 4; ++i) s.quaternion[i] = cells[8 + i].toFloat();
    samples.push_back(s);
  }
  return samples;
}

// What the library reads from one sample of the simulator: the sample in the slot of the frame
// it came in and, for a first sample, the same sample copied into the second slot, as a step of
// the raised rate carries it (that slot has no room for bit 0 of y and z, and w is rebuilt from
// the unit length).
struct Played {
  TextSample own;
  bool copied = false;
  TextSample secondSlot;
};

// The library's readings of one sensor's samples, one per sample of the device's loop: its own
// frames and frames carrying each first sample twice, pushed through a library of this process
// with the sensors bound at the accelerometer range of the device.
inline std::vector<Played> libraryReadings(const suitsim::Recording& rec, int sensorId) {
  struct Collector {
    int sensorId;
    std::vector<TextSample> samples;
    static void Collect(void* user, int id, const float q[4], const float acc[3],
                        const float gyro[3]) {
      auto* self = static_cast<Collector*>(user);
      if (id != self->sensorId) return;
      TextSample t;
      t.sensorId = id;
      for (int i = 0; i < 4; ++i) t.quaternion[i] = q[i];
      for (int i = 0; i < 3; ++i) {
        t.acceleration[i] = acc[i];
        t.gyro[i] = gyro[i];
      }
      self->samples.push_back(t);
    }
  };
  const std::size_t period = 2 * static_cast<std::size_t>(rec.deviceFrameCount());
  int sensor = -1;
  // The id as the simulated receiver or hub numbers the recording's sensors (both alike).
  for (std::size_t i = 0; i < rec.sensors.size(); ++i)
    if (suitsim::streamedSensorId(suitsim::DeviceKind::Drivara, rec.sensors[i]) == sensorId)
      sensor = static_cast<int>(i);
  if (sensor < 0) return {};
  // Read back under the recording's own id, as its packets carry it.
  const int recordedId = rec.sensors[static_cast<std::size_t>(sensor)].sensorId;

  std::vector<std::uint8_t> own = rec.packetStream();
  std::vector<std::uint8_t> copies;
  for (int n = 0; n < rec.deviceFrameCount(); ++n) {
    const auto packet = rec.sensorPacket(n, sensor, 0, static_cast<std::uint8_t>(recordedId));
    kmcp::DecodedMotion record{};
    record.sensorId = static_cast<std::uint8_t>(recordedId);
    record.sampleCount = 2;
    kmcp::UnpackMotionPayload(packet.data() + 4, &record.samples[0], &record.samples[1]);
    record.samples[1] = record.samples[0];
    std::uint8_t frame[kmcp::kMotionFrameLength];
    kmcp::BuildType9Frame(&record, frame, sizeof frame);
    copies.insert(copies.end(), frame, frame + sizeof frame);
  }

  Collector collector{recordedId, {}};
  CkLibInit();
  const int avatar = CkCreateAvatar();
  for (const suitsim::SensorBinding& s : rec.sensors) {
    CkBindSensor(avatar, static_cast<unsigned>(s.bone), s.sensorId);
    CkSetSensorAcceleratorType(avatar, static_cast<unsigned>(s.bone),
                               static_cast<unsigned>(rec.acceleratorType));
  }
  CkRegisterRawSensorDataCallback(&collector, &Collector::Collect);
  CkPushDataForAvatar(avatar, own.data(), static_cast<int>(own.size()));
  CkPushDataForAvatar(avatar, copies.data(), static_cast<int>(copies.size()));
  CkRegisterRawSensorDataCallback(nullptr, nullptr);
  CkLibRelease();

  // The own stream ends with a frame that repeats its final samples: the loop ends before it.
  const std::vector<TextSample>& read = collector.samples;
  if (read.size() != period + 2 + period) return {};
  std::vector<Played> played(period);
  for (std::size_t n = 0; n < period; ++n) {
    played[n].own = read[n];
    if (n % 2 == 0) {
      played[n].copied = true;
      played[n].secondSlot = read[period + 2 + n + 1];
    }
  }
  return played;
}

// Whether a written sample is the library's reading of a simulator sample: orientation within
// 2e-5 (either sign), angular rate within 1.6 degrees a second and acceleration within one count,
// each beside the text's rounding to four decimals.
inline bool sameSample(const TextSample& t, const TextSample& s, double countsPerG) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kRounding = 5e-5;
  double sameSign = 0, otherSign = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    sameSign = std::max<double>(sameSign, std::fabs(t.quaternion[i] - s.quaternion[i]));
    otherSign = std::max<double>(otherSign, std::fabs(t.quaternion[i] + s.quaternion[i]));
  }
  if (std::min(sameSign, otherSign) > 2e-5 + kRounding) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::fabs(t.gyro[i] - s.gyro[i]) > 1.6 * kPi / 180 + kRounding) return false;
    if (std::fabs(t.acceleration[i] - s.acceleration[i]) > 1.0 / countsPerG + kRounding)
      return false;
  }
  return true;
}

inline std::string describe(const TextSample& t) {
  std::ostringstream out;
  out << "q " << t.quaternion[0] << " " << t.quaternion[1] << " " << t.quaternion[2] << " "
      << t.quaternion[3] << ", rate " << t.gyro[0] << " " << t.gyro[1] << " " << t.gyro[2]
      << ", acceleration " << t.acceleration[0] << " " << t.acceleration[1] << " "
      << t.acceleration[2];
  return out.str();
}

// Follows the text through the simulator's samples of `sensorId`. The device plays device frames
// 0 .. deviceFrameCount() - 1 (two samples each) and starts again; the text may begin anywhere.
// Where neighbouring samples are alike several readings may hold at once: all are followed.
inline testing::AssertionResult followsTheSimulator(const std::vector<TextSample>& text,
                                                    const suitsim::Recording& rec, int sensorId,
                                                    double countsPerG) {
  if (text.empty()) return testing::AssertionFailure() << "no sample was written";
  const std::vector<Played> played = libraryReadings(rec, sensorId);
  const int period = 2 * rec.deviceFrameCount();
  if (static_cast<int>(played.size()) != period)
    return testing::AssertionFailure() << "no reading of the simulator's sensor " << sensorId;
  auto same = [&](std::size_t written, int n) {
    const Played& p = played[static_cast<std::size_t>(n % period)];
    return sameSample(text[written], p.own, countsPerG) ||
           (p.copied && sameSample(text[written], p.secondSlot, countsPerG));
  };

  using Reading = std::pair<int, int>;  // the simulator's sample, how often it was written
  std::set<Reading> readings;
  for (int n = 0; n < period; ++n)
    if (same(0, n)) readings.insert({n, 1});
  if (readings.empty())
    return testing::AssertionFailure() << "the first sample is none of the simulator's";
  for (std::size_t i = 1; i < text.size(); ++i) {
    std::set<Reading> next;
    for (const Reading& r : readings) {
      if (r.second == 1 && same(i, r.first)) next.insert({r.first, 2});
      if (same(i, r.first + 1)) next.insert({(r.first + 1) % period, 1});
    }
    if (next.empty()) {
      const int after = readings.begin()->first;
      std::ostringstream why;
      why << "written sample " << i << " of " << text.size() << " follows simulator sample "
          << after << " of " << period << " (written " << readings.begin()->second
          << " times) out of order:\n  written " << describe(text[i]);
      for (int n = after; n <= after + 2; ++n)
        why << "\n  sample " << n % period << " "
            << describe(played[static_cast<std::size_t>(n % period)].own);
      return testing::AssertionFailure() << why.str();
    }
    readings = std::move(next);
  }
  return testing::AssertionSuccess();
}

}  // namespace capturetest
