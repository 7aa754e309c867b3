// A BVH file read back two ways: through Assimp, an outside reader, for what any player would see
// (joints, frames, rate), and as the text the library wrote, for its exact values.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct BvhImport {
  int jointCount = 0;  // animated joints (end sites are not joints)
  int frameCount = 0;
  double framesPerSecond = 0;
  std::string error;  // empty when Assimp read the file
};

BvhImport importBvh(const std::string& path);

struct BvhText {
  std::string hierarchy;  // everything before the "Frames:" line
  int frames = 0;         // as the "Frames:" line says
  double frameTime = 0;
  std::vector<std::vector<float>> values;  // one row per motion line
  std::string error;
};

BvhText readBvhText(const std::string& path);

}  // namespace e2e
