/*
 * Dresses a motion skeleton in copies of the avatar's joint pieces. FitCharacterToBvhSkeleton
 * gathers the bones and bone vectors, then publishes the entry and avatar in g_fitting, which the
 * later steps read instead of taking them as parameters. Each piece hangs as bone, piece root,
 * holder and copy, with a further transform for props, and its fitting is worked out on the
 * holder. Pieces tagged Inner or Outer are turned and stretched along their bone; those named in
 * ScaledJointTable are scaled together at the end, once their holders are known.
 */
#include "characterbvh.h"

#include <osg/Group>
#include <osg/Quat>

#include <cmath>

#include "bvh_props_property_manager.h"
#include "figura_error.h"
#include "handlora/props_geode.h"
#include "skeleton_node_visitors.h"

namespace Figura {

// None of these names carries the Inner or Outer tag, so a piece is either stretched along its
// bone or scaled through this table, not both. A name added here must also join one of the two key
// lists below to be scaled.
std::map<std::string, osg::MatrixTransform*> ScaledJointTable = {
    {"Joint:Spine3&Neck$", nullptr}, {"Joint:Hips&Spine$", nullptr},
    {"Joint:Spine2$", nullptr},      {"Joint:Spine1$", nullptr},
    {"Joint:RightHand$", nullptr},   {"Joint:LeftHand$", nullptr},
    {"Joint:LeftHand#1$", nullptr},  {"Joint:LeftHand#2$", nullptr},
    {"Joint:LeftHand#3$", nullptr},  {"Joint:LeftHand#4$", nullptr},
    {"Joint:LeftHand#5$", nullptr},  {"Joint:LeftHand#6$", nullptr},
    {"Joint:RightHand#1$", nullptr}, {"Joint:RightHand#2$", nullptr},
    {"Joint:RightHand#3$", nullptr}, {"Joint:RightHand#4$", nullptr},
    {"Joint:RightHand#5$", nullptr}, {"Joint:RightHand#6$", nullptr},
};

namespace {

// The two failures of the fitting are known in the logs by these line numbers.
constexpr int kNodeInvalidLine = 25;
constexpr int kNoSkeletonLine = 37;

constexpr osg::Node::NodeMask kDecorationMask = 4;

// The fitting under way.
struct FittingContext {
  ActorEntry* entry = nullptr;
  CommonTypeDef::SIveInfo* avatar = nullptr;
  std::string actorId;
};
FittingContext g_fitting;

const char* const kHipWidthPieces[] = {"Joint:Spine3&Neck$", "Joint:Hips&Spine$", "Joint:Spine2$",
                                       "Joint:Spine1$"};
const char* const kHandPieces[] = {"Joint:RightHand$",   "Joint:LeftHand$",    "Joint:LeftHand#1$",
                                   "Joint:LeftHand#2$",  "Joint:LeftHand#3$",  "Joint:LeftHand#4$",
                                   "Joint:LeftHand#5$",  "Joint:LeftHand#6$",  "Joint:RightHand#1$",
                                   "Joint:RightHand#2$", "Joint:RightHand#3$", "Joint:RightHand#4$",
                                   "Joint:RightHand#5$", "Joint:RightHand#6$"};

// A ratio of two lengths; 1 where it would not be a finite number (a model or skeleton without
// the bones that measure it).
float finiteRatio(float numerator, float denominator) {
  // Dividing by zero gives infinity or, for 0 / 0, not a number; either would spoil the matrix it
  // is multiplied into.
  const float ratio = numerator / denominator;
  return std::isfinite(ratio) ? ratio : 1.0f;
}

// A bone vector's offset, zero when the map has no such key.
template <typename Vectors>
osg::Vec3f offsetOf(const Vectors& vectors, const std::string& key) {
  const auto found = vectors.find(key);
  return found == vectors.end() ? osg::Vec3f() : found->second.offset;
}

void scaleTable(const char* const* keys, std::size_t count, float ratio) {
  for (std::size_t i = 0; i < count; ++i) {
    // The keys of both lists are in the table already, so this lookup adds no entry; a null holder
    // means that no such piece was hung in this fitting.
    osg::MatrixTransform* holder = ScaledJointTable[keys[i]];
    if (holder == nullptr) continue;
    // Multiplied on the right, so the scale acts after the holder's quarter turn and about the
    // bone's origin.
    holder->setMatrix(holder->getMatrix() * osg::Matrixd::scale(ratio, ratio, ratio));
  }
}

// "Joint:" + base + optional "#" tag + "$": the base, or false when there is no "$".
bool pieceBase(const std::string& jointName, std::string& base) {
  // The minimum keeps substr from throwing on a name shorter than the prefix.
  // "Joint:LeftUpLeg&LeftLeg#Outer$" gives "LeftUpLeg&LeftLeg", the form of key that the bone
  // vector maps use.
  const std::string rest = jointName.substr(std::min(jointName.size(), JointNamePrefix.size()));
  const std::size_t dollar = rest.find('$');
  if (dollar == std::string::npos) return false;
  const std::size_t hash = rest.find('#');
  base = rest.substr(0, hash != std::string::npos ? hash : dollar);
  return true;
}

bool isPropBone(const std::string& name) {
  return name.find("Props") != std::string::npos && name.find("End") == std::string::npos;
}

// The copy, holder and piece root of one joint piece on motion bone `bone`; null when the piece is
// skipped.
osg::ref_ptr<osg::MatrixTransform> fitPiece(const std::string& boneName, Animora::Bone& bone,
                                            const osg::MatrixTransform& piece) {
  ActorEntry& entry = *g_fitting.entry;
  CommonTypeDef::SIveInfo& avatar = *g_fitting.avatar;
  const std::string& jointName = piece.getName();

  // The copy is deep so that the matrix and mask changes below do not reach the avatar's own
  // piece.
  osg::ref_ptr<osg::Object> copied = piece.clone(osg::CopyOp::DEEP_COPY_ALL);
  osg::ref_ptr<osg::MatrixTransform> copy = dynamic_cast<osg::MatrixTransform*>(copied.get());
  std::string base;
  if (!copy || !pieceBase(jointName, base)) return nullptr;

  osg::ref_ptr<osg::MatrixTransform> pieceRoot = new osg::MatrixTransform;
  osg::ref_ptr<osg::MatrixTransform> holder = new osg::MatrixTransform;
  holder->addChild(copy);
  unsigned kind = 0;
  GetSegmentKind(jointName, kind);
  // A tagged piece drops its own transform and leaves the holder alone to place it; otherwise its
  // old placement would be turned and stretched along with it.
  if (kind != 0) copy->setMatrix(osg::Matrixd::identity());

  const bool prop = isPropBone(boneName);
  osg::ref_ptr<Handlora::PropsGeode> propNode;
  if (!prop) {
    pieceRoot->addChild(holder);
  } else {
    osg::ref_ptr<osg::MatrixTransform> propTransform = new osg::MatrixTransform;
    propTransform->addChild(holder);
    const osg::Vec3f position = bone.getMatrixInSkeletonSpace().getTrans();
    propNode = new Handlora::PropsGeode(g_fitting.actorId, propTransform.get(), position,
                                        BVHPropsProertyManager::instance()->createLink());
    propNode->SetDefaultDragger();
    pieceRoot->addChild(propTransform);
    pieceRoot->addChild(propNode);
    copy->setNodeMask(kDecorationMask);
    // The bone name is the key under which the prop commands find this node; a second piece on the
    // same bone replaces the first in the map.
    entry.props[boneName] = propNode;
  }

  // The avatar is built with Y up; the motion skeleton stands with Z up.
  holder->setMatrix(osg::Matrixd::rotate(static_cast<double>(static_cast<float>(osg::PI_2)),
                                         osg::Vec3d(1, 0, 0)));
  // The scales set on the holder also change the length of normals; renormalising them keeps the
  // lighting right.
  holder->getOrCreateStateSet()->setMode(GL_NORMALIZE, osg::StateAttribute::ON);

  const auto scaled = ScaledJointTable.find(jointName);
  if (scaled != ScaledJointTable.end()) scaled->second = holder.get();

  if (kind != 0) {
    osg::Matrixd m = holder->getMatrix();
    AlignSegmentToBone(base, m);
    holder->setMatrix(m);
    const auto avatarVector = avatar.boneVectors.find(base);
    const auto actorVector = entry.boneVectors.find(base);
    if (avatarVector != avatar.boneVectors.end() && actorVector != entry.boneVectors.end()) {
      m = holder->getMatrix();
      FitSegmentToBone(actorVector->second.offset, avatarVector->second.length,
                       actorVector->second.length, m);
      holder->setMatrix(m);
      if (prop) {
        holder->setMatrix(osg::Matrixd::identity());
        propNode->SetInitalBoneAndMatrix(&bone, bone.getMatrixInSkeletonSpace(),
                                         holder->getMatrix());
      }
    }
  }
  return pieceRoot;
}

}  // namespace

bool FitCharacterToBvhSkeleton(const std::string& actorId, osg::Node* bvhRoot, ActorEntry& entry,
                               CommonTypeDef::SIveInfo& avatar) {
  osg::Group* group = bvhRoot != nullptr ? bvhRoot->asGroup() : nullptr;
  if (group == nullptr) {
    ReportFiguraError(__FILE__, kNodeInvalidLine, "node invalid !");
    return false;
  }
  Animora::Skeleton* skeleton = FindSkeleton(group);
  if (skeleton == nullptr) {
    ReportFiguraError(__FILE__, kNoSkeletonLine, "can not find skeleton node !");
    return false;
  }
  // Both walks come before any piece is hung, so they meet the motion skeleton without the
  // transforms that this fitting adds.
  osg::ref_ptr<CBvhSkeletonNodeVisitor> bones = new CBvhSkeletonNodeVisitor(&entry.skeletonBones);
  skeleton->accept(*bones);
  osg::ref_ptr<CBVhCalBoneLenNodeVisitor> vectors =
      new CBVhCalBoneLenNodeVisitor(&entry.boneVectors);
  skeleton->accept(*vectors);

  // The entry must already hold its bones and vectors, since the steps read them through this
  // context. It is emptied afterwards so that its pointers do not outlast the call.
  g_fitting = FittingContext{&entry, &avatar, actorId};
  AttachEntityToBvhSkeleton();
  g_fitting = FittingContext{};
  return true;
}

bool AttachEntityToBvhSkeleton() {
  // Holders of an earlier fitting may belong to a character that is gone.
  for (auto& scaled : ScaledJointTable) scaled.second = nullptr;
  ActorEntry& entry = *g_fitting.entry;
  CommonTypeDef::SIveInfo& avatar = *g_fitting.avatar;
  for (const auto& [boneName, bone] : entry.skeletonBones) {
    const auto avatarBone = avatar.boneNodes.find(boneName);
    if (avatarBone == avatar.boneNodes.end() || bone == nullptr) continue;
    for (osg::MatrixTransform* piece : avatarBone->second.joints) {
      if (piece == nullptr) continue;
      if (osg::ref_ptr<osg::MatrixTransform> root = fitPiece(boneName, *bone, *piece)) {
        bone->addChild(root);
      }
    }
  }
  // Only after the loop are the holders in the table complete; scaling inside it would multiply
  // the ratio into the earlier holders again and again.
  ScaleCharacterJoints();
  return true;
}

void ScaleCharacterJoints() {
  const ActorEntry& entry = *g_fitting.entry;
  const CommonTypeDef::SIveInfo& avatar = *g_fitting.avatar;
  // Both offsets start at the hips, so their difference spans the two leg roots: offsets of 0.1
  // and -0.1 along x give a width of 0.2, which against an avatar width of 0.16 makes a ratio of
  // 1.25.
  const float actorHips = (offsetOf(entry.boneVectors, "Hips&LeftUpLeg") -
                           offsetOf(entry.boneVectors, "Hips&RightUpLeg"))
                              .length();
  const float avatarHips = (offsetOf(avatar.boneVectors, "Hips&LeftUpLeg") -
                            offsetOf(avatar.boneVectors, "Hips&RightUpLeg"))
                               .length();
  scaleTable(kHipWidthPieces, std::size(kHipWidthPieces), finiteRatio(actorHips, avatarHips));

  // The left ring finger's base bone measures both hands.
  const std::string handBone = "LeftInHandRing&LeftHandRing1";
  scaleTable(kHandPieces, std::size(kHandPieces),
             finiteRatio(offsetOf(entry.boneVectors, handBone).length(),
                         offsetOf(avatar.boneVectors, handBone).length()));
}

void AlignSegmentToBone(const std::string& key, osg::Matrixd& m) {
  const auto actorVector = g_fitting.entry->boneVectors.find(key);
  const auto avatarVector = g_fitting.avatar->boneVectors.find(key);
  if (actorVector == g_fitting.entry->boneVectors.end() ||
      avatarVector == g_fitting.avatar->boneVectors.end()) {
    return;
  }
  // The avatar's direction turned from Y up to Z up, as the holder turns it; tiny components of
  // the model's offsets are rounding, not direction.
  const osg::Vec3f& a = avatarVector->second.offset;
  // A quarter turn about x takes (x, y, z) to (x, -z, y), so an upward avatar bone (0, 1, 0)
  // becomes (0, 0, 1). The turned direction is needed because the holder's matrix passed in as m
  // already contains that turn.
  osg::Vec3d from(a.x(), -a.z(), a.y());
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(from[i]) < 0.001) from[i] = 0;
  }
  osg::Vec3d to(actorVector->second.offset);
  // A direction of no length gives no turn (the scene graph's rotation would not be a number).
  if (from.normalize() == 0 || to.normalize() == 0) return;
  osg::Quat turn;
  turn.makeRotate(from, to);
  m = m * osg::Matrixd::rotate(turn);
}

void FitSegmentToBone(const osg::Vec3f& motionOffset, float avatarLength, float motionLength,
                      osg::Matrixd& m) {
  // A motion bone of length 0.45 on an avatar bone of 0.3 scales by 1.5; with an offset of (0, 0,
  // 0.45) the piece then moves by (0, 0, 0.225). The scale comes first, or it would stretch the
  // move as well.
  const float scale = finiteRatio(motionLength, avatarLength);
  m = m * osg::Matrixd::scale(scale, scale, scale);
  m = m * osg::Matrixd::translate(osg::Vec3d(motionOffset) * 0.5);
}

void GetSegmentKind(const std::string& jointName, unsigned& kind) {
  kind = 0;
  const std::size_t hash = jointName.find('#');
  const std::size_t dollar = jointName.find('$');
  // Names without a tag, or with the two marks in the wrong order, stay at 0, as do numbered tags
  // such as "#1" further down; that keeps these pieces out of the alignment.
  if (hash == std::string::npos || dollar == std::string::npos || dollar < hash) return;
  const std::string tag = jointName.substr(hash + 1, dollar - hash - 1);
  if (tag == "Inner") {
    kind = 1;
  } else if (tag == "Outer") {
    kind = 2;
  }
}

}  // namespace Figura
