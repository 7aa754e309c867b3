// Exports of the body measurements and the standard bone table.
#include <array>
#include <cstring>
#include <mutex>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/bone_topology.h"
#include "ck/session/avatar.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/plausible_records.h"

using namespace ck;

namespace {

// Bones outside the skeleton: reserved segments, finger tips and the unused rows.
bool hasNoLength(unsigned bone) {
  // An index outside the table is not called a bone without length, which keeps the two error
  // codes of CkGetBoneLength apart.
  if (bone >= static_cast<unsigned>(kBoneCount)) return false;
  const int b = static_cast<int>(bone);
  // The + 1 and - 1 leave the outermost finger rows of both hands out, so only the rows between
  // the two hands are meant.
  return inBoneRange(b, kRightToeBase, kLastReservedRow) || isFingerTip(b) ||
         inBoneRange(b, kRightHandLastFinger + 1, kLeftHandFirstFinger - 1) || isSpareRow(b);
}

CkVec3 toC(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }

// Takes no ExportHold itself: both callers hold one while the avatar is in use.
CkVec3 forwardOf(int avatar) {
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return {0, 0, 0};
  const BodyModel& model = a->Calibration().GetBodyModel();
  // Kept until the result is built, so that x, y and z come from the same state of the model.
  const auto lock = model.Lock();
  return toC(model.Forward());
}

// A value of the avatar's solver, 0 with error 500 for a bad index.
template <typename Read>
float solverValue(int avatar, Read read) {
  // The hold is taken here and lasts while read() runs, so the exports using this helper need none
  // of their own.
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  return a != nullptr ? read(a->Solving().Solver()) : 0.0f;
}

}  // namespace

extern "C" {

CKLIB_API const StandardBoneEntry* CkGetStandardBoneTable(void) {
  return atBoundary<const StandardBoneEntry*>(nullptr, [&]() -> const StandardBoneEntry* {
    using Table = std::array<StandardBoneEntry, kBoneCount>;
    // The reference copy, built once on the first call and never handed out. It is what the table
    // given to callers is compared with and restored from.
    static const Table built = [] {
      Table entries{};
      const SegmentLengths lengths = toSegmentLengths(defaultBodyDimensions());
      for (int i = 0; i < kBoneCount; ++i) {
        const StandardBone& row = standardBoneTable()[static_cast<std::size_t>(i)];
        StandardBoneEntry& entry = entries[static_cast<std::size_t>(i)];
        // Clears padding bytes too, which the memcmp below would otherwise compare with undefined
        // content. It also supplies the closing zero for the name.
        std::memset(&entry, 0, sizeof entry);
        entry.index = row.index;
        // Copies at most one byte less than the field holds, so a longer name is cut but still
        // ends in zero.
        std::strncpy(entry.name, row.name, sizeof entry.name - 1);
        // A bone's length is the sum of its two parts: a shoulder whose parts are each a quarter
        // of the width gets half the width.
        entry.defaultLength = lengths.firstPart[static_cast<std::size_t>(i)] +
                              lengths.secondPart[static_cast<std::size_t>(i)];
      }
      return entries;
    }();
    // The table handed out is made whole again by every call, but written only where a caller has
    // written into it: other threads reading it meanwhile never see it rewritten.
    static Table table = built;
    static std::mutex tableMutex;
    // Comparing and restoring happen under one lock, so two calls cannot repair the table at the
    // same time.
    const std::lock_guard<std::mutex> lock(tableMutex);
    if (std::memcmp(table.data(), built.data(), sizeof table) != 0) table = built;
    return table.data();
  });
}

CKLIB_API int CkSetBoneDimensions(int avatar, const BodyDimensions* dims) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (dims == nullptr) return setLastError(kErrInvalidPointer);
    // What the calibration file and raw recordings refuse is not taken either.
    if (!plausibleBodyDimensions(*dims)) return setLastError(kErrUnknownType);
    a->Settings().SetBodyDimensions(*dims);
    // Sent after the new dimensions are stored; in the other order the player could receive a
    // hierarchy of the old body.
    a->Outputs().SendHierarchyTextToPlayer();
    return 0;
  });
}

CKLIB_API int CkGetBoneDimensions(int avatar, BodyDimensions* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    a->Settings().GetBodyDimensions(out);
    return 0;
  });
}

CKLIB_API float CkGetBoneLength(int avatar, unsigned bone) {
  return atBoundary<float>(0.0f, [&]() -> float {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0.0f;
    if (bone >= static_cast<unsigned>(kBoneCount)) {
      setLastError(kErrBoneIndex);
      return 0.0f;
    }
    // Comes after the range check, so a bad index and a row without length give different codes.
    if (hasNoLength(bone)) {
      setLastError(kErrNoBoneLength);
      return 0.0f;
    }
    const std::optional<float> length = a->Settings().GetBoneLength(static_cast<int>(bone));
    // A bone can pass the check above and still have no length. The 0 returned then is told from a
    // real length by the last error.
    if (!length) {
      reported(kErrNoBoneLength);
      return 0.0f;
    }
    return *length;
  });
}

CKLIB_API float CkGetHeelHeight(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    return solverValue(avatar, [](const Kalmansteps& s) { return s.Lengths().heelHeight; });
  });
}

CKLIB_API float CkGetHipHeight(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    return solverValue(avatar, [](const Kalmansteps& s) { return s.Lengths().hipHeight; });
  });
}

CKLIB_API float CkGetHipWidth(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    return solverValue(avatar, [](const Kalmansteps& s) { return s.Lengths().hipWidth; });
  });
}

CKLIB_API float CkGetShoulderWidth(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    // Both parts of each shoulder are a quarter of the width: this sums to the whole width.
    return solverValue(avatar, [](const Kalmansteps& s) {
      // With a width of 40 each part is 10: the right shoulder gives 10 + 10, the left one 2 x 10,
      // together 40. Doubling the left second part relies on both left parts being equal.
      return s.Lengths().secondPart[kRightShoulder] + s.Lengths().firstPart[kRightShoulder] +
             2.0f * s.Lengths().secondPart[kLeftShoulder];
    });
  });
}

CKLIB_API CkVec3 CkGetBodyDirection(int avatar) {
  return atBoundary<CkVec3>(CkVec3{0, 0, 0}, [&]() -> CkVec3 {
    const ExportHold hold;
    return forwardOf(avatar);
  });
}

// Reads the same forward vector as CkGetBodyDirection. Failure gives the zero vector, which is no
// direction.
CKLIB_API CkVec3 CkGetCalibratedBodyDirection(int avatar) {
  return atBoundary<CkVec3>(CkVec3{0, 0, 0}, [&]() -> CkVec3 {
    const ExportHold hold;
    return forwardOf(avatar);
  });
}

CKLIB_API CkVec3 CkGetCalibratedBodyLeftDirection(int avatar) {
  return atBoundary<CkVec3>(CkVec3{0, 0, 0}, [&]() -> CkVec3 {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return {0, 0, 0};
    const BodyModel& model = a->Calibration().GetBodyModel();
    // The same lock as in forwardOf(), held until the left vector has been copied.
    const auto lock = model.Lock();
    return toC(model.Left());
  });
}

CKLIB_API int CkGetPitchAndRoll(int avatar, float* pitch, float* roll) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    double p = 0.0, r = 0.0;
    a->Calibration().GetPitchAndRoll(&p, &r);
    // Either pointer may be null when the caller wants only the other angle. The solver's doubles
    // are narrowed to float here.
    if (pitch != nullptr) *pitch = static_cast<float>(p);
    if (roll != nullptr) *roll = static_cast<float>(r);
    return 0;
  });
}

}  // extern "C"
