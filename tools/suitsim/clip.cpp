/*
 * Loads a motion clip into flat per-frame arrays and derives shorter or smoothed clips from it.
 * Loading flattens the node tree depth first, which puts parents before children, and then fills
 * in a rotation and translation for every joint at every frame, with or without channels. Cutting
 * and smoothing return new clips and keep the joint order, so joint indices found on one hold for
 * the others.
 */
#include "suitsim/clip.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "suitsim/error.h"

namespace suitsim {
namespace {

// Eigen's four-number constructor takes w first, although its coefficients are stored as x, y, z,
// w.
Eigen::Quaterniond toEigen(const aiQuaternion& q) { return Eigen::Quaterniond(q.w, q.x, q.y, q.z); }
Eigen::Vector3d toEigen(const aiVector3D& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

// The key of a channel at a frame; a channel with a single key holds that value throughout.
template <typename Key>
const Key& keyAt(const Key* keys, unsigned count, int frame) {
  // Frames past the last key hold the last key: with one key, frame 7 reads key 0. The count must
  // be at least 1, since count - 1 would wrap around at zero.
  const unsigned i =
      static_cast<unsigned>(frame) < count ? static_cast<unsigned>(frame) : count - 1;
  return keys[i];
}

}  // namespace

// Where names repeat, the joint that comes first in the hierarchy wins.
int Clip::findJoint(const std::string& name) const {
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Clip::inSubtree(int joint, int ancestor) const {
  for (int j = joint; j >= 0; j = joints[static_cast<size_t>(j)].parent)
    if (j == ancestor) return true;
  return false;
}

Clip loadClip(const std::string& path) {
  // The importer owns the scene, so the node and channel pointers below last only as long as it
  // does; the clip keeps copies.
  Assimp::Importer importer;
  // No post-processing: the hierarchy and the keys must stay exactly as the file has them.
  const aiScene* scene = importer.ReadFile(path, 0);
  if (!scene || !scene->mRootNode)
    throw Error("cannot read motion clip \"" + path + "\": " + importer.GetErrorString());
  if (scene->mNumAnimations == 0 || scene->mAnimations[0]->mNumChannels == 0)
    throw Error("motion clip \"" + path + "\" holds no animation");
  const aiAnimation& anim = *scene->mAnimations[0];

  Clip clip;
  clip.source = path;
  std::vector<const aiNode*> nodes;
  std::function<void(const aiNode*, int)> walk = [&](const aiNode* node, int parent) {
    ClipJoint joint;
    joint.name = node->mName.C_Str();
    joint.parent = parent;
    const aiMatrix4x4& m = node->mTransformation;
    // The fourth column of the node's matrix holds its translation.
    joint.offset = Eigen::Vector3d(m.a4, m.b4, m.c4);
    joint.endSite = node->mNumChildren == 0;
    // The index is taken before the joint is added and before the recursion, so the children get
    // their parent's final position in the list.
    const int index = static_cast<int>(clip.joints.size());
    clip.joints.push_back(joint);
    nodes.push_back(node);
    for (unsigned i = 0; i < node->mNumChildren; ++i) walk(node->mChildren[i], index);
  };
  walk(scene->mRootNode, -1);

  std::map<std::string, const aiNodeAnim*> channels;
  unsigned frames = 0;
  for (unsigned i = 0; i < anim.mNumChannels; ++i) {
    const aiNodeAnim* ch = anim.mChannels[i];
    // Channels are matched to joints by name; a later channel of the same name replaces an earlier
    // one.
    channels[ch->mNodeName.C_Str()] = ch;
    frames = std::max(frames, std::max(ch->mNumPositionKeys, ch->mNumRotationKeys));
  }
  // A rate that is zero, negative or not a number becomes 0, which the check below rejects along
  // with an infinite one.
  const double ticksPerSecond = anim.mTicksPerSecond > 0 ? anim.mTicksPerSecond : 0.0;
  if (frames < 2 || ticksPerSecond <= 0 || !std::isfinite(ticksPerSecond))
    throw Error("motion clip \"" + path + "\" has fewer than two frames or no frame time");
  clip.frameRate = ticksPerSecond;
  clip.frameCount = static_cast<int>(frames);

  const size_t jointCount = clip.joints.size();
  clip.rotations.resize(frames * jointCount, Eigen::Quaterniond::Identity());
  clip.translations.resize(frames * jointCount);
  for (size_t j = 0; j < jointCount; ++j) {
    const auto found = channels.find(clip.joints[j].name);
    const aiNodeAnim* ch = found == channels.end() ? nullptr : found->second;
    // A leaf was taken for an end site during the walk, but one with a channel is a real joint.
    if (ch) clip.joints[j].endSite = false;
    for (unsigned f = 0; f < frames; ++f) {
      Eigen::Quaterniond r = Eigen::Quaterniond::Identity();
      Eigen::Vector3d t = clip.joints[j].offset;
      if (ch && ch->mNumRotationKeys > 0)
        r = toEigen(keyAt(ch->mRotationKeys, ch->mNumRotationKeys, static_cast<int>(f)).mValue);
      // A single position key is ignored and the joint keeps its rest offset, whereas a single
      // rotation key is used for all frames.
      if (ch && ch->mNumPositionKeys > 1)
        t = toEigen(keyAt(ch->mPositionKeys, ch->mNumPositionKeys, static_cast<int>(f)).mValue);
      clip.rotations[f * jointCount + j] = r.normalized();
      clip.translations[f * jointCount + j] = t;
    }
  }
  return clip;
}

Clip cutClip(const Clip& clip, int first, int last) {
  // Clamping comes before the length check: -5 to 500 on a clip of 100 frames becomes 0 to 99,
  // while 7 to 7 throws because a clip needs two frames.
  first = std::max(first, 0);
  last = std::min(last, clip.frameCount - 1);
  if (last - first < 1)
    throw Error("motion clip \"" + clip.source + "\" has no two frames to play there");
  Clip out;
  out.source = clip.source;
  out.joints = clip.joints;
  out.frameRate = clip.frameRate;
  out.frameCount = last - first + 1;
  const auto n = static_cast<std::ptrdiff_t>(clip.joints.size());
  out.rotations.assign(clip.rotations.begin() + first * n, clip.rotations.begin() + (last + 1) * n);
  out.translations.assign(clip.translations.begin() + first * n,
                          clip.translations.begin() + (last + 1) * n);
  return out;
}

Clip smoothClip(const Clip& clip, double sigmaSeconds) {
  const double sigma = sigmaSeconds * clip.frameRate;  // in frames
  // Written as a negation so that a width that is not a number also returns the clip unchanged.
  if (!(sigma > 0)) return clip;
  // The window spans three widths each way: 0.02 s at 120 frames per second is 2.4 frames, so
  // reach is 8 and there are 17 weights.
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights;
  for (int d = -reach; d <= reach; ++d) weights.push_back(std::exp(-0.5 * d * d / (sigma * sigma)));
  // Sums read from clip and results go to out, so smoothed frames never feed into later ones.
  Clip out = clip;
  const int joints = static_cast<int>(clip.joints.size());
  for (int f = 0; f < clip.frameCount; ++f)
    for (int j = 0; j < joints; ++j) {
      const Eigen::Quaterniond& centre = clip.rotation(f, j);
      Eigen::Vector4d q = Eigen::Vector4d::Zero();
      Eigen::Vector3d t = Eigen::Vector3d::Zero();
      double total = 0;
      for (int d = -reach; d <= reach; ++d) {
        // Frames beyond either end count as the end frame, so the ends keep their values.
        const int g = std::clamp(f + d, 0, clip.frameCount - 1);
        const double w = weights[static_cast<size_t>(d + reach)];
        Eigen::Vector4d c = clip.rotation(g, j).coeffs();
        // Without the flip, two nearly equal rotations stored with opposite signs would cancel in
        // the sum.
        if (c.dot(centre.coeffs()) < 0) c = -c;  // q and -q are one rotation
        q += w * c;
        t += w * clip.translation(g, j);
        total += w;
      }
      const size_t i = static_cast<size_t>(f) * clip.joints.size() + static_cast<size_t>(j);
      // The averaged quaternion is shorter than one unless all its inputs agree, so it is scaled
      // back to a rotation. The vector is in the order coeffs() gave.
      out.rotations[i] = Eigen::Quaterniond(q / total).normalized();
      out.translations[i] = t / total;
    }
  return out;
}

}  // namespace suitsim
