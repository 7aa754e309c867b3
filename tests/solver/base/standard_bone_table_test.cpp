/*
 * Checks the fixed bone table by sampling names, output flags and parents at chosen indices, plus
 * two sweeps over the rows.
 */
#include "ck/base/standard_bone_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ck {
namespace {

TEST(StandardBoneTable, RowsAreIndexedAndNamed) {
  const auto& table = standardBoneTable();
  // A row's position equals its bone number, which is what lets the tests below subscript the
  // table by bone.
  for (int i = 0; i < kBoneCount; ++i) EXPECT_EQ(table[i].index, i);
  EXPECT_STREQ(standardBoneName(0), "Hips");
  EXPECT_STREQ(standardBoneName(18), "Spine2");
  EXPECT_STREQ(standardBoneName(49), "RightInHandExtraFinger");
  EXPECT_STREQ(standardBoneName(160), "Props0");
  EXPECT_STREQ(standardBoneName(166), "LeftShoulderExtra");
}

TEST(StandardBoneTable, SixtySixBonesAreInTheCalculationOutput) {
  int count = 0;
  // Summing the flags gives a count only while each is 0 or 1.
  for (const auto& bone : standardBoneTable()) count += bone.inCalculationOutput;
  EXPECT_EQ(count, 66);
  EXPECT_EQ(standardBoneTable()[24].inCalculationOutput, 0);  // thumb "In" segment
  EXPECT_EQ(standardBoneTable()[25].inCalculationOutput, 1);
  EXPECT_EQ(standardBoneTable()[48].inCalculationOutput, 0);
  EXPECT_EQ(standardBoneTable()[165].inCalculationOutput, 1);
}

struct ParentCase {
  int bone;
  int parent;
};

class SkeletonParents : public ::testing::TestWithParam<ParentCase> {};

TEST_P(SkeletonParents, ParentFollowsTheSkeleton) {
  EXPECT_EQ(standardBoneParent(GetParam().bone), GetParam().parent);
}

// A parent may have a higher number than its child, as with 19 under 20 and 15 under 16, so a
// single pass in index order does not meet parents first. The result -1 does not single out the
// root either: bone 0 gives it, but so do 24, 49 and 160.
INSTANTIATE_TEST_SUITE_P(
    Bones, SkeletonParents,
    ::testing::Values(ParentCase{0, -1}, ParentCase{1, 0}, ParentCase{3, 2}, ParentCase{4, 0},
                      ParentCase{6, 5}, ParentCase{20, 0}, ParentCase{19, 20}, ParentCase{15, 16},
                      ParentCase{7, 17}, ParentCase{11, 17}, ParentCase{10, 9}, ParentCase{14, 13},
                      ParentCase{25, 10}, ParentCase{29, 10}, ParentCase{30, 29},
                      ParentCase{28, 27}, ParentCase{56, 14}, ParentCase{75, 14},
                      ParentCase{79, 78}, ParentCase{24, -1}, ParentCase{55, -1},
                      ParentCase{49, -1}, ParentCase{21, -1}, ParentCase{160, -1},
                      ParentCase{145, -1}));

}  // namespace
}  // namespace ck
