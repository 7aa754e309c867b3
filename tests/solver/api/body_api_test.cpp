/*
 * Checks the standard bone table handed out by the C interface: its contents entry by entry, and
 * that each call returns the same memory with its contents written anew. Callers thus share one
 * table, and a change made through an earlier pointer lasts only until the next call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CkLib.h"
#include "ck/base/standard_bone_table.h"
#include "support/ck_fixture.h"

namespace {

class BodyApi : public CkLibTest {};

TEST_F(BodyApi, StandardBoneTableCarriesIndexNameAndDefaultLength) {
  const StandardBoneEntry* table = CkGetStandardBoneTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  for (int i = 0; i < CK_BONE_COUNT; ++i) {
    EXPECT_EQ(table[i].index, i);
    EXPECT_STREQ(table[i].name, ck::standardBoneName(i));
    // The rest of the name field is zero-filled.
    const std::size_t length = std::strlen(table[i].name);
    // The length must be less than the field size, which leaves room for the terminator.
    ASSERT_LT(length, sizeof table[i].name);
    for (std::size_t k = length; k < sizeof table[i].name; ++k) ASSERT_EQ(table[i].name[k], 0);
  }
  EXPECT_STREQ(table[0].name, "Hips");
  EXPECT_STREQ(table[15].name, "Head");
  const struct {
    int bone;
    float length;
  } lengths[] = {{0, 0.18504f}, {20, 0.11312f}, {18, 0.11312f}, {19, 0.11780f}, {17, 0.12091f},
                 {16, 0.09f},   {15, 0.18f},    {7, 0.175f},    {11, 0.175f},   {8, 0.29f},
                 {13, 0.28f},   {14, 0.19f},    {1, 0.48f},     {5, 0.48f},     {3, 0.196f},
                 {6, 0.196f},   {21, 0.0f},     {100, 0.0f}};
  for (const auto& c : lengths) EXPECT_NEAR(table[c.bone].defaultLength, c.length, 1e-5) << c.bone;
  for (int bone = 160; bone < CK_BONE_COUNT; ++bone) EXPECT_EQ(table[bone].defaultLength, 0.0f);
}

TEST_F(BodyApi, StandardBoneTableIsOneTableRewrittenByEveryCall) {
  StandardBoneEntry* first = const_cast<StandardBoneEntry*>(CkGetStandardBoneTable());
  StandardBoneEntry copy[CK_BONE_COUNT];
  std::memcpy(copy, first, sizeof copy);
  first[3].defaultLength = 99.0f;  // a careless caller
  std::strcpy(first[4].name, "X");
  const StandardBoneEntry* second = CkGetStandardBoneTable();
  EXPECT_EQ(second, first);
  // Compares whole entries byte by byte, so the bytes after each name must be restored too. The
  // changed length of bone 3 and the name of bone 4 are both undone.
  EXPECT_EQ(std::memcmp(second, copy, sizeof copy), 0);
}

}  // namespace
