// Reads a BVH file (hierarchy text plus frames) with Assimp, an independent BVH reader, and
// computes the world position of every joint in every frame.
#pragma once

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct BvhFile {
  // The joints as Assimp sees them (end sites excluded) and the number of frames.
  int jointCount = 0;
  int frameCount = 0;
  // World position of each joint per frame, in the file's units.
  std::vector<std::map<std::string, aiVector3D>> world;
  std::string error;
};

inline std::string makeBvhFile(const std::string& hierarchy,
                               const std::vector<std::vector<float>>& frames,
                               double frameTime = 1.0 / 96) {
  std::string text = hierarchy;
  text += "Frames: " + std::to_string(frames.size()) + "\n";
  text += "Frame Time: " + std::to_string(frameTime) + "\n";
  char number[64];
  for (const auto& frame : frames) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      std::snprintf(number, sizeof number, i + 1 < frame.size() ? "%f " : "%f\n",
                    static_cast<double>(frame[i]));
      text += number;
    }
  }
  return text;
}

namespace detail {

inline void walk(const aiNode* node, const aiMatrix4x4& parent, const aiAnimation* anim,
                 unsigned frame, std::map<std::string, aiVector3D>& out) {
  aiMatrix4x4 local = node->mTransformation;
  for (unsigned c = 0; c < anim->mNumChannels; ++c) {
    const aiNodeAnim* ch = anim->mChannels[c];
    if (ch->mNodeName != node->mName) continue;
    const aiVector3D& p = ch->mPositionKeys[std::min(frame, ch->mNumPositionKeys - 1)].mValue;
    const aiQuaternion& q = ch->mRotationKeys[std::min(frame, ch->mNumRotationKeys - 1)].mValue;
    aiMatrix4x4 translation;
    aiMatrix4x4::Translation(p, translation);
    local = translation * aiMatrix4x4(q.GetMatrix());
  }
  const aiMatrix4x4 world = parent * local;
  out[node->mName.C_Str()] = aiVector3D(world.a4, world.b4, world.c4);
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    walk(node->mChildren[i], world, anim, frame, out);
}

}  // namespace detail

inline BvhFile readBvh(const std::string& text) {
  BvhFile file;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "bvh");
  if (scene == nullptr || scene->mNumAnimations == 0) {
    file.error = importer.GetErrorString();
    return file;
  }
  const aiAnimation* anim = scene->mAnimations[0];
  file.jointCount = static_cast<int>(anim->mNumChannels);
  file.frameCount =
      anim->mNumChannels > 0 ? static_cast<int>(anim->mChannels[0]->mNumRotationKeys) : 0;
  for (int f = 0; f < file.frameCount; ++f) {
    std::map<std::string, aiVector3D> positions;
    detail::walk(scene->mRootNode, aiMatrix4x4(), anim, static_cast<unsigned>(f), positions);
    file.world.push_back(std::move(positions));
  }
  return file;
}

}  // namespace testsupport
