// Reads a BVH file with Assimp, an independent BVH reader: each animated joint's local rotation and
// position in every frame.
#pragma once

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct AssimpMotion {
  std::string error;                // empty when Assimp read the file
  std::vector<std::string> joints;  // the animated joints, in Assimp's channel order
  std::size_t frames = 0;
  double ticksPerSecond = 0;
  std::map<std::string, std::vector<aiQuaternion>> rotations;  // per joint, one per frame
  std::map<std::string, std::vector<aiVector3D>> positions;    // per joint, one per frame
};

inline AssimpMotion readAssimpMotion(const std::string& path) {
  AssimpMotion motion;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  if (scene == nullptr || scene->mNumAnimations == 0) {
    motion.error = scene == nullptr ? importer.GetErrorString() : "no animation";
    return motion;
  }
  const aiAnimation* animation = scene->mAnimations[0];
  motion.ticksPerSecond = animation->mTicksPerSecond;
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    const aiNodeAnim* channel = animation->mChannels[c];
    const std::string name = channel->mNodeName.C_Str();
    motion.joints.push_back(name);
    auto& rotations = motion.rotations[name];
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
      rotations.push_back(channel->mRotationKeys[k].mValue);
    }
    auto& positions = motion.positions[name];
    for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
      positions.push_back(channel->mPositionKeys[k].mValue);
    }
    motion.frames = std::max<std::size_t>(motion.frames, rotations.size());
  }
  // A joint without position channels has one position key, its offset, for the whole motion.
  for (auto& [name, positions] : motion.positions) {
    if (!positions.empty()) positions.resize(motion.frames, positions.back());
  }
  return motion;
}

// The angle in degrees that turns one rotation into the other (a quaternion and its negative are
// the same rotation). Measured on the difference rotation's axis part, which stays exact near 0
// where the arc cosine of a dot product of unit quaternions in single precision does not.
inline double degreesBetween(const aiQuaternion& a, const aiQuaternion& b) {
  const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
  const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
  // The conjugate of a times b.
  const double w = aw * bw + ax * bx + ay * by + az * bz;
  const double x = aw * bx - ax * bw - ay * bz + az * by;
  const double y = aw * by + ax * bz - ay * bw - az * bx;
  const double z = aw * bz - ax * by + ay * bx - az * bw;
  return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 /
         3.14159265358979323846;
}

}  // namespace testsupport
