/*
 * Reads a BVH file either through Assimp, for its counts and rate, or line by line, for its exact
 * text and values; both ways report failure in the result's error field.
 */
#include "e2e/bvh_file.h"

#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace e2e {

BvhImport importBvh(const std::string& path) {
  BvhImport result;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  if (scene == nullptr || scene->mNumAnimations == 0) {
    result.error = scene == nullptr ? importer.GetErrorString() : "no animation";
    return result;
  }
  const aiAnimation* animation = scene->mAnimations[0];
  result.jointCount = static_cast<int>(animation->mNumChannels);
  // The first channel's rotation keys stand for the whole animation; without channels the count
  // stays 0.
  if (animation->mNumChannels > 0)
    result.frameCount = static_cast<int>(animation->mChannels[0]->mNumRotationKeys);
  result.framesPerSecond = animation->mTicksPerSecond;
  return result;
}

BvhText readBvhText(const std::string& path) {
  BvhText bvh;
  std::ifstream in(path);
  if (!in) {
    bvh.error = "cannot open " + path;
    return bvh;
  }
  // After the loop below, line still holds the "Frames:" line, which the first sscanf reads.
  std::string line;
  while (std::getline(in, line) && line.rfind("Frames:", 0) != 0) bvh.hierarchy += line + "\n";
  if (std::sscanf(line.c_str(), "Frames: %d", &bvh.frames) != 1 || !std::getline(in, line) ||
      std::sscanf(line.c_str(), "Frame Time: %lf", &bvh.frameTime) != 1) {
    bvh.error = "no frame count and frame time after MOTION";
    return bvh;
  }
  while (std::getline(in, line)) {
    std::istringstream values(line);
    std::vector<float> row;
    // A row ends at the first word that is no number, so a blank line adds an empty row.
    for (float v; values >> v;) row.push_back(v);
    bvh.values.push_back(std::move(row));
  }
  return bvh;
}

}  // namespace e2e
