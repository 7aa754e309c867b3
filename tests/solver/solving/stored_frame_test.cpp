/*
 * Checks that StoredFrame keeps its own packed copy of a CalculatedFrame and gives it back bit for
 * bit. A SourceFrame supplies the arrays, CopyFrom packs them, Unpack rebuilds them in an
 * UnpackedFrame, and expectSameArrays compares the bytes with the source. The flag given to
 * CopyFrom decides whether contacts, joints and feet come along. A covariance can be packed
 * against the key of another frame, which is shared before the copy, and TakeResolvedResults later
 * overwrites just part of what is stored.
 */
#include "ck/solving/stored_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

// A solver-like frame whose arrays hold distinct values.
struct SourceFrame {
  float quats[kBoneCount][4];
  float vectors[6][kBoneCount][3];
  float globalQuats[kBoneCount][4];
  double state[kStateSize];
  double covariance[kCovarianceSide * kCovarianceSide];
  float joints[2][169][3];
  Eigen::Vector3f feet[2][kFootPointCount];
  CalculatedFrame frame;

  SourceFrame() {
    // A single counter runs through the arrays, so a value taken from a wrong place differs from
    // the expected one. A float counts by ones exactly up to 16777216, which keeps the values
    // distinct.
    float v = 1;
    for (auto& q : quats)
      for (float& x : q) x = v++;
    for (auto& q : globalQuats)
      for (float& x : q) x = -(v++);
    for (auto& set : vectors)
      for (auto& row : set)
        for (float& x : row) x = v++;
    for (double& x : state) x = v++;
    for (double& x : covariance) x = v++;
    for (auto& set : joints)
      for (auto& row : set)
        for (float& x : row) x = v++;
    for (auto& set : feet) {
      for (Eigen::Vector3f& p : set) {
        p.x() = v++;
        p.y() = v++;
        p.z() = v++;
      }
    }
    frame.frameIndex = 77;
    // These pointers lead into this object's own arrays, so a copied SourceFrame would still refer
    // to the arrays of the one it was copied from.
    frame.quaternions = quats;
    frame.accelerations = vectors[0];
    frame.angularRates = vectors[1];
    frame.globalQuaternions = globalQuats;
    frame.globalAccelerations = vectors[2];
    frame.globalAngularRates = vectors[3];
    frame.state = state;
    frame.covariance = covariance;
    frame.jointStarts = joints[0];
    frame.jointEnds = joints[1];
    frame.leftFootPoints = feet[0];
    frame.rightFootPoints = feet[1];
    frame.leftFootContactPoint = 4;
    frame.rightFootContactPoint = 7;
    frame.contactFlags = (1u << 3) | (1u << 14) | (1u << 20);
    frame.computedContactFlags = 0xff;
    frame.editedContacts = (1u << 6) | (1u << 1);
    frame.centreOfMass = {1.5f, 2.5f, 3.5f};
  }
};

TEST(StoredFrame, StartsEmptyWithoutAPlace) {
  StoredFrame stored;
  EXPECT_EQ(stored.frameIndex, -1);
  EXPECT_EQ(stored.state, nullptr);
  EXPECT_EQ(stored.contactFlags, 0u);
}

// Every array of the unpacked frame holds the source's bytes.
void expectSameArrays(const UnpackedFrame& view, const CalculatedFrame& src, const char* what) {
  const struct {
    const void* got;
    const void* want;
    std::size_t size;
    const char* name;
  } arrays[] = {
      {view.quaternions, src.quaternions, sizeof(float[kBoneCount][4]), "quaternions"},
      {view.accelerations, src.accelerations, sizeof(float[kBoneCount][3]), "accelerations"},
      {view.angularRates, src.angularRates, sizeof(float[kBoneCount][3]), "angular rates"},
      {view.globalQuaternions, src.globalQuaternions, sizeof(float[kBoneCount][4]),
       "global quaternions"},
      {view.globalAccelerations, src.globalAccelerations, sizeof(float[kBoneCount][3]),
       "global accelerations"},
      {view.globalAngularRates, src.globalAngularRates, sizeof(float[kBoneCount][3]),
       "global angular rates"},
      {view.covariance, src.covariance, sizeof(double) * kCovarianceSide * kCovarianceSide,
       "covariance"},
      {view.state, src.state, sizeof(double) * kStateSize, "state"},
  };
  for (const auto& a : arrays) {
    // Two null pointers count as equal. A failed ASSERT leaves this helper only, and the calling
    // test goes on.
    ASSERT_EQ(a.got == nullptr, a.want == nullptr) << what << ": " << a.name;
    if (a.got != nullptr) {
      // Comparing bytes tells -0.0 from 0.0 and accepts a NaN with the same payload; operator==
      // would do the opposite in both cases.
      EXPECT_EQ(std::memcmp(a.got, a.want, a.size), 0) << what << ": " << a.name;
    }
  }
}

TEST(StoredFrame, FullCopyOwnsEverythingTheSourceHas) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  stored.frameIndex = 5;
  stored.computedContactFlags = 1u << 6;
  stored.editedContacts = 1u << 2;  // not a contact bone: kept
  CalculatedFrame::CopyFrom(&stored, &source->frame, true);

  // The target keeps its own index and computed flags, although the source holds 77 and 0xff.
  EXPECT_EQ(stored.frameIndex, 5);
  EXPECT_EQ(stored.computedContactFlags, 1u << 6);
  EXPECT_EQ(stored.contactFlags, source->frame.contactFlags);
  // Bit 6 comes from the source and bit 2 stays from the target, while the source's bit 1, not a
  // contact bone either, is left behind: 0x42 copied onto 0x04 gives 0x44.
  EXPECT_EQ(stored.editedContacts, (1u << 6) | (1u << 2));
  EXPECT_EQ(stored.leftFootContactPoint, 4);
  EXPECT_EQ(stored.rightFootContactPoint, 7);
  EXPECT_EQ(stored.centreOfMass.y(), 2.5f);
  ASSERT_NE(stored.state, source->state);
  EXPECT_TRUE(stored.HasInput());
  EXPECT_EQ(stored.jointEnds[22][2], source->joints[1][22][2]);
  EXPECT_EQ(stored.rightFootPoints[9].z(), source->feet[1][9].z());
  auto view = std::make_unique<UnpackedFrame>();
  stored.Unpack(*view);
  expectSameArrays(*view, source->frame, "full copy");
  // The view points into the stored frame here, so it must not be used after that frame is gone.
  EXPECT_EQ(view->state, stored.state);  // the reader writes the stored frame's state
  EXPECT_EQ(view->frameIndex, 5);
  EXPECT_EQ(view->contactFlags, stored.contactFlags);

  // The copy survives the source.
  const double kept = stored.state[125];
  const float quaternion = source->quats[166][3];
  // Freeing the source exposes pointers that were borrowed instead of copied; the expected values
  // were read beforehand for that reason.
  source.reset();
  EXPECT_EQ(stored.state[125], kept);
  stored.Unpack(*view);
  EXPECT_EQ(view->quaternions[166][3], quaternion);
}

TEST(StoredFrame, PartialCopyLeavesContactsAndFeetOut) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  CalculatedFrame::CopyFrom(&stored, &source->frame, false);
  EXPECT_NE(stored.state, nullptr);
  EXPECT_TRUE(stored.HasInput());
  EXPECT_EQ(stored.jointStarts, nullptr);
  EXPECT_EQ(stored.leftFootPoints, nullptr);
  // The source has nonzero flags and a nonzero centre of mass, so the zeros here show that they
  // were not taken.
  EXPECT_EQ(stored.contactFlags, 0u);
  EXPECT_EQ(stored.editedContacts, 0u);
  EXPECT_EQ(stored.centreOfMass.x(), 0.0f);
}

TEST(StoredFrame, ArraysTheSourceLacksStayAsTheyWere) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  CalculatedFrame::CopyFrom(&stored, &source->frame, true);
  CalculatedFrame sparse;
  double state[kStateSize] = {};
  float rates[kBoneCount][3] = {};
  rates[40][1] = 9.0f;
  sparse.state = state;
  sparse.angularRates = rates;
  CalculatedFrame::CopyFrom(&stored, &sparse, false);
  EXPECT_EQ(stored.state[3], 0.0);
  auto view = std::make_unique<UnpackedFrame>();
  stored.Unpack(*view);
  // Pointing the source at the two new arrays turns it into the expected result: state and angular
  // rates from the sparse copy, the rest from the full one.
  source->frame.angularRates = rates;
  source->frame.state = state;
  expectSameArrays(*view, source->frame, "after a sparse copy");
}

// Frames as the solver makes them, and the corners of the packing: bones without data, solver-
// frame vectors the input gives or not, negative zeros and NaN payloads, covariance cells far
// from their key and from their mirror.
TEST(StoredFrame, PackingKeepsEveryBit) {
  const auto sway = [](SourceFrame& f, int seed) {
    for (int b = 0; b < kBoneCount; ++b) {
      // Bones past the segments carry data only at multiples of 7; the others are all zeros, even
      // in the quaternion, which is then no rotation.
      const bool data = b < kSegmentCount || b % 7 == 0;
      const float a = data ? 0.01f * static_cast<float>(b + seed) : 0.0f;
      const float q[4] = {data ? std::cos(a) : 0.0f, 0.0f, data ? std::sin(a) : 0.0f, 0.0f};
      std::memcpy(f.quats[b], q, sizeof q);
      std::memcpy(f.globalQuats[b], q, sizeof q);
      for (int k = 0; k < 3; ++k) {
        f.vectors[0][b][k] = data ? 0.1f * static_cast<float>(k + 1) : 0.0f;
        f.vectors[1][b][k] = data ? -0.2f * static_cast<float>(k + seed) : 0.0f;
      }
      // The solver-frame vectors are the sensor-frame ones turned by the bone's quaternion, so
      // they can be derived from the input until a case spoils them.
      const Eigen::Vector3f acc =
          rotate(fromWxyz(q), {f.vectors[0][b][0], f.vectors[0][b][1], f.vectors[0][b][2]});
      const Eigen::Vector3f rate =
          rotate(fromWxyz(q), {f.vectors[1][b][0], f.vectors[1][b][1], f.vectors[1][b][2]});
      std::memcpy(f.vectors[2][b], acc.data(), sizeof(float[3]));
      std::memcpy(f.vectors[3][b], rate.data(), sizeof(float[3]));
    }
    for (int r = 0; r < kCovarianceSide; ++r) {
      for (int c = 0; c < kCovarianceSide; ++c) {
        // Values fall off from the diagonal, and the seed shifts them slightly from one frame to
        // the next. Below the diagonal a tiny term sets a cell apart from its mirror: at row 1,
        // column 0 the value is about 5e-4, where neighbouring doubles lie about 1.1e-19 apart, so
        // adding 1e-19 changes just the last bit.
        f.covariance[r * kCovarianceSide + c] =
            1e-3 / (1 + std::abs(r - c)) + 1e-9 * seed + (r > c ? 1e-19 * (r + c) : 0.0);
      }
    }
  };
  struct Case {
    const char* what;
    void (*spoil)(SourceFrame&);
  };
  const Case cases[] = {
      {"as the solver makes it", [](SourceFrame&) {}},
      {"solver-frame rotations of their own", [](SourceFrame& f) { f.globalQuats[3][1] = 0.5f; }},
      {"solver-frame vectors of their own",
       [](SourceFrame& f) {
         f.vectors[2][4][0] += 1.0f;
         f.vectors[3][20][2] = -0.0f;
       }},
      {"negative zero on a bone without data",
       [](SourceFrame& f) { f.vectors[1][100][1] = -0.0f; }},
      {"NaN payload",
       [](SourceFrame& f) {
         // An exponent of all ones with a nonzero fraction is a NaN; copying the bits in avoids
         // float operations that might change the payload.
         const std::uint32_t bits = 0x7fc01234u;
         std::memcpy(&f.quats[50][2], &bits, sizeof bits);
       }},
      {"covariance far from its key and mirror",
       [](SourceFrame& f) {
         f.covariance[5] = -7.0e300;
         // Row 5, column 0 mirrors the cell set above, row 0, column 5, so the pair holds a huge
         // value and the smallest positive double.
         f.covariance[5 * kCovarianceSide] = std::numeric_limits<double>::denorm_min();
         f.covariance[41 * kCovarianceSide + 40] = std::nan("");
       }},
      {"distinct values in every cell",
       [](SourceFrame& f) {
         // The arrays are copied one by one because assigning the whole struct would also copy the
         // frame's pointers, which would dangle once fresh is destroyed at the end of this lambda.
         const auto fresh = std::make_unique<SourceFrame>();
         std::memcpy(f.quats, fresh->quats, sizeof f.quats);
         std::memcpy(f.vectors, fresh->vectors, sizeof f.vectors);
         std::memcpy(f.globalQuats, fresh->globalQuats, sizeof f.globalQuats);
         std::memcpy(f.covariance, fresh->covariance, sizeof f.covariance);
       }},
  };
  for (const Case& c : cases) {
    auto first = std::make_unique<SourceFrame>();
    sway(*first, 1);
    auto source = std::make_unique<SourceFrame>();
    sway(*source, 2);
    // Spoiling has to follow sway, which would overwrite the changed values.
    c.spoil(*source);
    StoredFrame keyFrame;
    CalculatedFrame::CopyFrom(&keyFrame, &first->frame, true);
    StoredFrame stored;
    // The key is shared before the copy, since the copy is what packs the covariance against it.
    stored.ShareCovarianceKey(keyFrame);
    CalculatedFrame::CopyFrom(&stored, &source->frame, true);
    auto view = std::make_unique<UnpackedFrame>();
    stored.Unpack(*view);
    expectSameArrays(*view, source->frame, c.what);
    // Packing the key's frame again leaves the frames packed against its key intact.
    CalculatedFrame::CopyFrom(&keyFrame, &source->frame, true);
    stored.Unpack(*view);
    expectSameArrays(*view, source->frame, c.what);
    keyFrame.Unpack(*view);
    expectSameArrays(*view, source->frame, c.what);
  }
}

TEST(StoredFrame, AResolveReplacesOnlyTheSegmentsRotations) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  CalculatedFrame::CopyFrom(&stored, &source->frame, true);
  auto solved = std::make_unique<SourceFrame>();
  // Every bone gets the new rotation, so a re-solve that took more than the segments' rows would
  // show in the comparison.
  for (auto& q : solved->globalQuats)
    for (float& x : q) x = 0.25f;
  solved->state[7] = -1.0;
  solved->frame.contactFlags = 1u << 6;
  stored.TakeResolvedResults(solved->frame);

  // A new SourceFrame repeats the original values, as its constructor counts from 1 each time;
  // only the segments' rotations and the state are then replaced.
  auto expected = std::make_unique<SourceFrame>();
  std::memcpy(expected->globalQuats, solved->globalQuats, sizeof(float[4]) * kSegmentCount);
  std::memcpy(expected->state, solved->state, sizeof expected->state);
  auto view = std::make_unique<UnpackedFrame>();
  stored.Unpack(*view);
  expectSameArrays(*view, expected->frame, "after a re-solve");
  // The flags are replaced, not merged: bits 3, 14 and 20 from the first copy are gone.
  EXPECT_EQ(stored.contactFlags, 1u << 6);
}

}  // namespace
}  // namespace ck
