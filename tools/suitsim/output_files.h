// The recording written to files: the packet stream as raw bytes and the ground truth as text.
#pragma once

#include <ostream>
#include <string>

#include "suitsim/suitsim.h"

namespace suitsim {

// The bytes of Recording::packetStream(), exactly as a suit would send them.
void writePacketFile(const Recording& rec, const std::string& path);

// Comma-separated ground truth: '#' lines describe the recording (rate, hip height, sensor
// binding, segments), then a header row and one row per sample and placed body bone.
void writeTruth(const Recording& rec, std::ostream& out);
void writeTruthFile(const Recording& rec, const std::string& path);

}  // namespace suitsim
