/*
 * Switches into a temporary folder and checks the reported working directory by file identity, so
 * a symlinked spelling still passes.
 */
#include "commora/bvh_file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace {

TEST(BVHFileUtils, GivesTheWorkingDirectory) {
  testsupport::TempFolder folder("commora");
  testsupport::ScopedCurrentFolder inFolder(folder.Path());
  EXPECT_TRUE(std::filesystem::equivalent(BVHFileUtils::GetCurrentWorkingDir(), folder.Path()));
}

}  // namespace
