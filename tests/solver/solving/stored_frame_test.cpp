#include "ck/solving/stored_frame.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(StoredFrame, FullCopyOwnsEverythingTheSourceHas) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  stored.frameIndex = 5;
  stored.computedContactFlags = 1u << 6;
  stored.editedContacts = 1u << 2;  // not a contact bone: kept
  CalculatedFrame::CopyFrom(&stored, &source->frame, true);

  EXPECT_EQ(stored.frameIndex, 5);
  EXPECT_EQ(stored.computedContactFlags, 1u << 6);
  EXPECT_EQ(stored.contactFlags, source->frame.contactFlags);
  EXPECT_EQ(stored.editedContacts, (1u << 6) | (1u << 2));
  EXPECT_EQ(stored.leftFootContactPoint, 4);
  EXPECT_EQ(stored.rightFootContactPoint, 7);
  EXPECT_EQ(stored.centreOfMass.y(), 2.5f);
  ASSERT_NE(stored.state, source->state);
  EXPECT_EQ(std::vector<double>(stored.state, stored.state + kStateSize),
            std::vector<double>(source->state, source->state + kStateSize));
  EXPECT_EQ(stored.covariance[1763], source->covariance[1763]);
  EXPECT_EQ(stored.quaternions[166][3], source->quats[166][3]);
  EXPECT_EQ(stored.globalQuaternions[20][0], source->globalQuats[20][0]);
  EXPECT_EQ(stored.globalAngularRates[166][2], source->vectors[3][166][2]);
  EXPECT_EQ(stored.jointEnds[22][2], source->joints[1][22][2]);
  EXPECT_EQ(stored.rightFootPoints[9].z(), source->feet[1][9].z());

  // The copy survives the source.
  const double kept = stored.state[125];
  source.reset();
  EXPECT_EQ(stored.state[125], kept);
}

TEST(StoredFrame, PartialCopyLeavesContactsAndFeetOut) {
  auto source = std::make_unique<SourceFrame>();
  StoredFrame stored;
  CalculatedFrame::CopyFrom(&stored, &source->frame, false);
  EXPECT_NE(stored.state, nullptr);
  EXPECT_NE(stored.angularRates, nullptr);
  EXPECT_EQ(stored.jointStarts, nullptr);
  EXPECT_EQ(stored.leftFootPoints, nullptr);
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
  sparse.state = state;
  CalculatedFrame::CopyFrom(&stored, &sparse, false);
  EXPECT_EQ(stored.state[3], 0.0);
  EXPECT_EQ(stored.covariance[0], source->covariance[0]);
}

}  // namespace
}  // namespace ck
