// Which fields a raw recording holds, by the version of the library that wrote it. Every layout
// the library ever wrote is still read; the writer's revision (with its major and minor) tells
// them apart. The revisions below are the first or last writers of each field; the few single
// revisions that wrote a layout of their own are named with their quirk.
#pragma once

#include <cstddef>

namespace ck::rawlayout {

// Revisions of writers of a major below 100, at which a field appears (first writer that has it)
// or ends (last writer that has it).
constexpr int kBodyForwardFirst = 701;
constexpr int kSensorIdsFirst = 2608;
constexpr int kSeveralAvatarsFirst = 3510;
constexpr int kSeparateFingersFirst = 3802;
constexpr int kSeparateFingersLast = 4374;
constexpr int kSuitTypeStoredFirst = 3958;
constexpr int kOldSensorNumberingLast = 3966;  // sensor ids one above today's, 16 and 17 unused
constexpr int kFramePeriodHeaderLast = 4444;   // also the last writer of the avatar count there
constexpr int kAllBonesAfter = 4658;  // after it (minor > 0): every bone after the directions
constexpr int kAvatarByteInRecordAfter = 4899;
constexpr int kBodyDimensionsFirst = 5129;  // before: the older segment lengths
constexpr int kSampleCountsAfter = 5218;
constexpr int kAcceleratorTypesAfter = 5639;
constexpr int kHeaderFrequencyBefore = 5977;  // and the solver parameters after it
constexpr int kIntegralStateFirst = 6633;
constexpr int kPropsFirst = 6744;

// Single writers with a layout of their own.
constexpr int kAvatarCountMissing = 3551;  // several avatars, no count; suit type 0
constexpr int kSingleAvatarRevisions[] = {3578, 3583, 3606};
constexpr int kSingleAvatarSuitType1 = 3606;
constexpr int kNoAcceleratorScale = 3967;  // default accelerator type 0
constexpr int kIntegralStateMissing = 6689;
constexpr int kPropSlotRevisions[] = {4391, 4559, 5176};  // suit type 0, slot 160 bound to 18
constexpr int kSeparateFingersToo = 4391;
constexpr int kHandIdsKept = 4559;  // the only early suit-type-1 writer with today's hand ids
constexpr int kFlatSensorIdRevisions[] = {3551, 4042, 4091};  // ids 1..17 for every avatar

// Majors at and above this store no revision of today's meaning; above it, no version at all.
constexpr int kNewMajorLimit = 100;

template <std::size_t N>
bool isOneOf(int revision, const int (&list)[N]) {
  for (int r : list) {
    if (r == revision) return true;
  }
  return false;
}

// The version words that choose a layout. Files without a version have none; their first
// eight bytes after "RAW" (a frame period) are tested as if they were one.
struct Layout {
  int major = 0;     // M
  int minor = 0;     // m
  int revision = 0;  // R
  int suitType = 0;
  int headerFrequency = 0;  // 0: the header stores none

  bool versioned() const { return major <= kNewMajorLimit; }  // M > 100: no version stored
  bool isNew() const { return major < kNewMajorLimit; }

  // The header.
  bool framePeriodHeader() const { return !isNew() || revision <= kFramePeriodHeaderLast; }
  bool headerFrequencyStored() const { return revision < kHeaderFrequencyBefore; }
  bool singleAvatar() const {
    return !versioned() || revision < kSeveralAvatarsFirst ||
           isOneOf(revision, kSingleAvatarRevisions);
  }
  bool avatarCountStored() const { return revision <= kFramePeriodHeaderLast; }
  bool avatarByteInRecord() const {
    return isNew() && revision > kAvatarByteInRecordAfter && minor > 0;
  }

  // An avatar block, in the order of its fields.
  bool bodyForward() const { return isNew() && revision >= kBodyForwardFirst; }
  bool setupAndSamples() const { return isNew() && revision > kFramePeriodHeaderLast; }
  bool sampleCounts() const { return isNew() && revision > kSampleCountsAfter; }
  bool bodyDimensions() const { return revision >= kBodyDimensionsFirst && minor > 0; }
  bool allBonesAfterDirections() const { return revision > kAllBonesAfter && minor > 0; }
  bool sensorIds() const { return isNew() && revision >= kSensorIdsFirst; }
  bool oldSensorNumbering() const { return revision <= kOldSensorNumberingLast; }
  bool acceleratorTypes() const { return isNew() && revision > kAcceleratorTypesAfter; }
  bool solverParams() const { return isNew() && revision > kHeaderFrequencyBefore; }
  bool integralState() const {
    return isNew() && revision >= kIntegralStateFirst && revision != kIntegralStateMissing;
  }
  bool props() const { return isNew() && revision >= kPropsFirst; }
  bool separateFingers() const {
    return isNew() && ((revision >= kSeparateFingersFirst && revision <= kSeparateFingersLast) ||
                       revision == kSeparateFingersToo);
  }
};

}  // namespace ck::rawlayout
