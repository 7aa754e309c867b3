// The sensor-combination tables and the placement of floating sensors.
#include <algorithm>

#include "combination_tables.h"
#include "tlcore/solver/core_solver.h"

namespace tlcore {
namespace solver {
namespace internal {

const std::vector<int>& ReplaceableBones() {
  static const std::vector<int> bones = {1, 2, 3, 4, 5, 6, 8, 12};
  return bones;
}

const std::vector<std::uint8_t>& FloatingSensorIds() {
  static const std::vector<std::uint8_t> ids = {163, 164};
  return ids;
}

}  // namespace internal

namespace {

using Bones = CoreSolver::Bones;

// These sets are tested for containment only, so the order of their bones does not matter.
const Bones kRightArmSet = {9, 8, 7, 10};
const Bones kLeftArmSet = {13, 12, 11, 14};
const Bones kLegsSet = {0, 5, 4, 2, 1};
constexpr int kSpine2 = 18;
constexpr int kHips = 0;
constexpr int kRightUpperArm = 8;
constexpr int kLeftUpperArm = 12;

bool Contains(const Bones& bones, int bone) {
  return std::find(bones.begin(), bones.end(), bone) != bones.end();
}

bool ContainsAll(const Bones& bones, const Bones& set) {
  return std::all_of(set.begin(), set.end(), [&](int bone) { return Contains(bones, bone); });
}

bool IsFloatingId(std::uint8_t id) {
  const auto& ids = internal::FloatingSensorIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Larger wins: full body, upper body, right arm, left arm, lower body, undetermined.
int Priority(int mode) {
  switch (mode) {
    case CoreSolver::kFullBody:
      return 5;
    case CoreSolver::kUpperBody:
      return 4;
    case CoreSolver::kRightArm:
      return 3;
    case CoreSolver::kLeftArm:
      return 2;
    case CoreSolver::kLowerBody:
      return 1;
    default:
      return 0;
  }
}

// Full body has no weights, so among full-body candidates the first one found stays.
bool HasWeights(int mode) { return mode != CoreSolver::kFullBody && Priority(mode) > 0; }

// Breaks ties within one mode: which free bone matters more to it.
int Weight(int bone, int mode) {
  switch (mode) {
    case CoreSolver::kLeftArm:
      return bone == kRightUpperArm ? 9 : (bone == kLeftUpperArm ? 10 : 0);
    case CoreSolver::kRightArm:
      return bone == kRightUpperArm ? 10 : (bone == kLeftUpperArm ? 9 : 0);
    case CoreSolver::kUpperBody:
      return bone == kRightUpperArm || bone == kLeftUpperArm ? 10 : 0;
    case CoreSolver::kLowerBody:
      return bone >= 1 && bone <= 6 ? 10 : 0;
    default:
      return 0;
  }
}

int WeightSum(const Bones& bones, int mode) {
  int sum = 0;
  for (int bone : bones) sum += Weight(bone, mode);
  return sum;
}

// Every ordered sequence of k pool entries, depth first: for the next position the pool loses
// the first occurrence of each bone already in the sequence, and the rest are tried in pool order.
void Enumerate(const Bones& pool, std::size_t k, Bones& sequence, std::vector<Bones>& out) {
  // With k = 0 this stores one empty sequence. A pool {1, 2, 3} with k = 2 gives {1, 2}, {1, 3},
  // {2, 1}, {2, 3}, {3, 1}, {3, 2}; eight bones and k = 2 already give 56, so the work grows
  // quickly with k.
  if (sequence.size() == k) {
    out.push_back(sequence);
    return;
  }
  Bones remaining = pool;
  for (int used : sequence) {
    const auto found = std::find(remaining.begin(), remaining.end(), used);
    if (found != remaining.end()) remaining.erase(found);
  }
  for (int bone : remaining) {
    sequence.push_back(bone);
    Enumerate(pool, k, sequence, out);
    sequence.pop_back();
  }
}

// Enters the i-th floating sensor with the i-th chosen bone; with fewer bones than sensors the
// sensors left over stay unplaced.
void Place(const CoreSolver::SensorIds& floating, const Bones& chosen,
           CoreSolver::SensorToBone& map) {
  const std::size_t placed = std::min(floating.size(), chosen.size());
  for (std::size_t i = 0; i < placed; ++i) map[floating[i]] = chosen[i];
}

struct Split {
  Bones fixed;
  CoreSolver::SensorIds floating;
};

// Takes the bone of every mapped id out of the pool (first occurrence) and gathers the floating
// ids the map does not hold.
Split SplitIds(const CoreSolver::SensorIds& ids, const CoreSolver::SensorToBone& map, Bones& pool) {
  Split split;
  // Erases from the caller's pool, so callers must look at its size only after this call. An id
  // that is neither mapped nor floating is passed over.
  for (std::uint8_t id : ids) {
    const auto mapped = map.find(id);
    if (mapped != map.end()) {
      split.fixed.push_back(mapped->second);
      const auto inPool = std::find(pool.begin(), pool.end(), mapped->second);
      if (inPool != pool.end()) pool.erase(inPool);
    } else if (IsFloatingId(id)) {
      split.floating.push_back(id);
    }
  }
  return split;
}

Bones Choose(const Bones& pool, const Split& split) {
  // With as many bones as sensors there is nothing to leave out: the pool's own order decides
  // which sensor gets which bone, and no weights are compared.
  if (pool.size() == split.floating.size()) return pool;
  return CoreSolver::ComputeSensorCombination(pool, split.fixed,
                                              static_cast<int>(split.floating.size()));
}

}  // namespace

const Bones& CoreSolver::GetFingerBones() {
  static const Bones bones = {26, 27, 30, 31, 35, 36, 40, 41, 45, 46,
                              57, 58, 61, 62, 66, 67, 71, 72, 76, 77};
  return bones;
}

bool CoreSolver::HasFingerBone(const Bones& bones) {
  const Bones& fingers = GetFingerBones();
  return std::any_of(bones.begin(), bones.end(), [&](int bone) { return Contains(fingers, bone); });
}

Bones CoreSolver::GetCombinationBones(int mode) {
  // These lists are not the sets that IsSensorCombinationMode tests: the left arm gives only bone
  // 13 here, while the test asks for 11, 12, 13 and 14.
  switch (mode) {
    case kLeftArm:
      return {13};
    case kUpperBody:
      return {8, 9, 12, 13, 18};
    case kFullBody:
      return {1, 2, 4, 5, 0, 18};
    case kLowerBody:
      return {0, 5, 4, 2, 1};
    case kRightArm:
      return {9};
    default:
      return {};
  }
}

bool CoreSolver::IsSensorCombinationMode(const Bones& bones, int mode) {
  const bool rightArm = ContainsAll(bones, kRightArmSet);
  const bool leftArm = ContainsAll(bones, kLeftArmSet);
  const bool legs = ContainsAll(bones, kLegsSet);
  const bool trunk = Contains(bones, kSpine2) && Contains(bones, kHips);
  // One bone list can satisfy several modes. Bones 7 to 10 with 0 and 18 pass both as right arm
  // and as upper body, and adding 1, 2, 4 and 5 makes them pass as full body and lower body too.
  switch (mode) {
    case kLeftArm:
      return leftArm;
    case kUpperBody:
      return trunk && (rightArm || leftArm);
    case kFullBody:
      return trunk && legs && (rightArm || leftArm);
    case kLowerBody:
      return legs;
    case kRightArm:
      return rightArm;
    default:
      return false;
  }
}

int CoreSolver::DetectSensorCombinationMode(const Bones& bones) {
  // The first match wins, so the order must run from the highest Priority to the lowest; otherwise
  // a full-body list could be reported as one of the smaller modes it contains.
  for (int mode : {kFullBody, kUpperBody, kRightArm, kLeftArm, kLowerBody}) {
    if (IsSensorCombinationMode(bones, mode)) return mode;
  }
  return kUndetermined;
}

Bones CoreSolver::ComputeSensorCombination(const Bones& pool, const Bones& fixed, int k) {
  std::vector<Bones> candidates;
  Bones sequence;
  // A k that is negative or larger than the pool leaves no candidates, and the result is empty.
  if (k >= 0 && static_cast<std::size_t>(k) <= pool.size()) {
    Enumerate(pool, static_cast<std::size_t>(k), sequence, candidates);
  }
  int best = kUndetermined;
  Bones result;
  for (const Bones& candidate : candidates) {
    Bones bones = fixed;
    bones.insert(bones.end(), candidate.begin(), candidate.end());
    const int mode = DetectSensorCombinationMode(bones);
    // A higher mode replaces the result whatever the weights. With fixed bones {7, 9, 10, 11, 13,
    // 14} and k = 1, bone 8 completes the right arm and beats both the earlier bone 1, which
    // completes nothing, and the later bone 12, which completes only the left arm.
    if (Priority(mode) > Priority(best)) {
      best = mode;
      result = candidate;
    } else if (mode == best && HasWeights(mode)) {
      // Only a strictly larger sum replaces the result, so equal candidates keep pool order. With
      // the same fixed bones and k = 2, {8, 12} scores 10 + 9 = 19 as right arm and displaces {1,
      // 8} with 10; {12, 8} also scores 19 and comes too late.
      if (WeightSum(candidate, mode) > WeightSum(result, mode)) result = candidate;
    } else if (result.empty()) {
      // Keeps the first candidate as a fallback, so that floating sensors still get bones when no
      // candidate completes a mode.
      result = candidate;
    }
  }
  return result;
}

int CoreSolver::ComputeTamberJoinMap(const SensorIds& ids, SensorToBone& map) {
  // The pool is a copy, because SplitIds removes the bones already taken.
  Bones pool = internal::ReplaceableBones();
  const Split split = SplitIds(ids, map, pool);
  if (split.floating.empty()) return 0;
  // The flag is 0 only when a single floating sensor meets a single free bone, so that no choice
  // existed. The map is filled in either way.
  const int flag = split.floating.size() >= 2 || pool.size() != 1 ? 1 : 0;
  Place(split.floating, Choose(pool, split), map);
  return flag;
}

int CoreSolver::ComputeDrivaraJoinMap(const SensorIds& ids, SensorToBone& map) {
  Bones pool;
  // Here the candidates are the bones already in the map. SplitIds then removes those whose
  // sensors are among the ids, which leaves the bones of absent sensors. With 20 on bone 8, 21 on
  // bone 9 and ids {21, 163}, bone 8 remains and goes to 163.
  for (const auto& entry : map) pool.push_back(entry.second);
  const Split split = SplitIds(ids, map, pool);
  if (split.floating.empty() || pool.empty()) return 0;
  // Unlike in ComputeTamberJoinMap, two floating sensors with exactly two free bones give 0 here.
  const int flag = pool.size() != split.floating.size() ? 1 : 0;
  Place(split.floating, Choose(pool, split), map);
  return flag;
}

}  // namespace solver
}  // namespace tlcore
