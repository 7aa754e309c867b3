// The recording sounds: short sine tones as 16-bit mono PCM WAV files.
#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "resource_maker.h"

namespace resource_maker {
namespace {

// Samples per second, for both the tone arithmetic and the WAV header, so pitch and duration stay
// right if it changes.
constexpr int kSampleRate = 22050;

void appendLe32(QByteArray& bytes, uint32_t value) {
  char raw[4];
  qToLittleEndian(value, raw);
  bytes.append(raw, 4);
}

void appendLe16(QByteArray& bytes, uint16_t value) {
  char raw[2];
  qToLittleEndian(value, raw);
  bytes.append(raw, 2);
}

// A tone gliding from one frequency to another, faded in and out over 5 ms against clicks.
QByteArray tone(double fromHz, double toHz, double seconds) {
  const int samples = static_cast<int>(seconds * kSampleRate);
  // Integer division gives 110 samples for each fade.
  const int fade = kSampleRate / 200;
  QByteArray pcm;
  double phase = 0.0;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / samples;
    // The phase is summed sample by sample because the frequency moves. Computing sin(2 * pi * f *
    // t) with the current f would glide twice as far: 660 to 440 Hz would end near 220 Hz.
    phase += 2.0 * M_PI * (fromHz + (toHz - fromHz) * t) / kSampleRate;
    // The lowest of full level, the rising ramp and the falling ramp wins, so the first and last
    // samples are exactly 0.
    const double envelope =
        std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(samples - 1 - i) / fade});
    appendLe16(pcm,
               static_cast<uint16_t>(static_cast<int16_t>(12000.0 * envelope * std::sin(phase))));
  }
  QByteArray wav("RIFF");
  // The RIFF size leaves out its own 8 leading bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36. A 0.08 s tone has 1764 samples, 3528 data bytes and a
  // size of 3564.
  appendLe32(wav, static_cast<uint32_t>(36 + pcm.size()));
  wav.append("WAVEfmt ");
  appendLe32(wav, 16);
  appendLe16(wav, 1);  // PCM
  appendLe16(wav, 1);  // mono
  appendLe32(wav, kSampleRate);
  appendLe32(wav, kSampleRate * 2);
  appendLe16(wav, 2);
  appendLe16(wav, 16);
  wav.append("data");
  appendLe32(wav, static_cast<uint32_t>(pcm.size()));
  return wav + pcm;
}

}  // namespace

bool writeSounds(const QString& resourcesDir) {
  return writeResourceFile(resourcesDir, "application/sound/go.wav", tone(880, 880, 0.25)) &&
         writeResourceFile(resourcesDir, "application/sound/di1.wav", tone(1000, 1000, 0.08)) &&
         writeResourceFile(resourcesDir, "application/sound/di2.wav", tone(1500, 1500, 0.08)) &&
         writeResourceFile(resourcesDir, "application/sound/over.wav", tone(660, 440, 0.3));
}

}  // namespace resource_maker
