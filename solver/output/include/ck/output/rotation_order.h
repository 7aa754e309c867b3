// Rotation orders of the BVH channels: the order of the three rotation channels of every joint.
#pragma once

namespace ck {

// Codes shared by the whole system: 0 X Z Y, 1 Y X Z (default), 2 X Y Z, 3 Y Z X, 4 Z X Y, 5 Z Y X.
enum RotationOrder : int {
  kOrderXZY = 0,
  kOrderYXZ = 1,
  kOrderXYZ = 2,
  kOrderYZX = 3,
  kOrderZXY = 4,
  kOrderZYX = 5,
};

constexpr int kDefaultRotationOrder = kOrderYXZ;

inline bool isValidRotationOrder(int order) { return order >= 0 && order <= 5; }

// The channel text of an order ("Yrotation Xrotation Zrotation" for 1), null for other codes.
const char* RotationOrderChannels(int order);

}  // namespace ck
