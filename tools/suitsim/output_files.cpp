/*
 * Saves a finished recording in two forms: the raw packet bytes and a commented table of the
 * ground truth. Both path-taking writers open their file through one helper that throws on
 * failure, write everything, then test the stream again, so an error it has recorded by then also
 * becomes an exception. The table itself goes to a plain ostream and is not checked there; that is
 * left to the caller.
 */
#include "suitsim/output_files.h"

#include <fstream>

#include "ck/base/standard_bone_table.h"

namespace suitsim {
namespace {

const char* kindName(Segment::Kind kind) {
  switch (kind) {
    case Segment::kHold:
      return "hold";
    case Segment::kTransition:
      return "transition";
    case Segment::kClip:
      return "clip";
  }
  return "?";
}

std::ofstream openForWriting(const std::string& path, std::ios::openmode mode) {
  // trunc empties an existing file, so a shorter recording leaves no old bytes behind. ofstream
  // adds the out flag itself, so a mode of just binary is enough.
  std::ofstream out(path, mode | std::ios::trunc);
  if (!out) throw Error("cannot write \"" + path + "\"");
  return out;
}

template <size_t N>
void writeValues(std::ostream& out, const std::array<float, N>& values) {
  // The comma goes before each value, so these fields can follow directly on a field written
  // without a trailing comma.
  for (float v : values) out << ',' << v;
}

}  // namespace

void writePacketFile(const Recording& rec, const std::string& path) {
  std::ofstream out = openForWriting(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes = rec.packetStream();
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Error("cannot write \"" + path + "\"");
}

void writeTruth(const Recording& rec, std::ostream& out) {
  out << "# suit simulator ground truth\n";
  out << "# rate " << rec.rate << " samples/s; device frame n carries samples 2n and 2n+1\n";
  out << "# first_frame_id " << rec.firstFrameId << "\n";
  out << "# hip_height_m " << rec.hipHeight << "\n";
  for (const SensorBinding& s : rec.sensors)
    out << "# sensor " << s.sensorId << " bone " << s.bone << ' ' << ck::standardBoneName(s.bone)
        << "\n";
  for (const Segment& s : rec.segments)
    out << "# segment " << kindName(s.kind) << ' '
        << (s.kind == Segment::kClip ? "clip" : postureName(s.posture)) << " first "
        << s.firstSample << " count " << s.sampleCount << "\n";
  out << "# orientation: rotation away from the T pose facing +y; position: the bone's joint\n";
  out << "# solver frame in metres (z down), BVH frame in centimetres (y up, ground at 0)\n";
  out << "sample,time_s,bone,name,qw,qx,qy,qz,x_m,y_m,z_m,bvh_qw,bvh_qx,bvh_qy,bvh_qz,bvh_x_cm,"
         "bvh_y_cm,bvh_z_cm,foot_contact\n";
  for (int k = 0; k < rec.sampleCount(); ++k) {
    const SampleTruth& t = rec.truth[static_cast<size_t>(k)];
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      const BoneTruth& b = t.bones[static_cast<size_t>(bone)];
      // Bones without a joint in the clip get no row, so readers must go by the bone column, not
      // by counting rows.
      if (!b.placed) continue;
      out << k << ',' << t.time << ',' << bone << ',' << ck::standardBoneName(bone);
      writeValues(out, b.orientation);
      writeValues(out, b.position);
      writeValues(out, b.bvhOrientation);
      writeValues(out, b.bvhPosition);
      // The comma is written for every bone and the 0 or 1 just for the feet, so the column count
      // stays the same.
      out << ',';
      if (bone == ck::kRightFoot) out << (t.rightFootContact ? 1 : 0);
      if (bone == ck::kLeftFoot) out << (t.leftFootContact ? 1 : 0);
      out << '\n';
    }
  }
}

void writeTruthFile(const Recording& rec, const std::string& path) {
  std::ofstream out = openForWriting(path, std::ios::out);
  writeTruth(rec, out);
  if (!out) throw Error("cannot write \"" + path + "\"");
}

}  // namespace suitsim
