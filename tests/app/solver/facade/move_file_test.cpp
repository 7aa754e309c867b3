// Moving a finished export file to its target.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "tlcore/solver/move_file.h"

namespace {

using testsupport::readFileText;
using testsupport::TempFolder;
using tlcore::solver::internal::CopyFileIntoPlace;
using tlcore::solver::internal::MoveFile;

// These tests work on real files: each builds its own TempFolder, fills it through WriteText,
// calls MoveFile or CopyFileIntoPlace, and then checks the returned bool together with what is
// left on disk. The disk checks matter as much as the result, because a refused or failed move
// must keep the source readable under its old name.
void WriteText(const std::string& path, const std::string& text) {
  testsupport::writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(MoveFileTest, TheSameFileIsRefusedAndKept) {
  TempFolder folder("move-file");
  const std::string path = folder.File("take.bvh");
  WriteText(path, "MOTION");
  EXPECT_FALSE(MoveFile(path, path));
  // The "/./" spelling names the same file with different text, so comparing the two path strings
  // as they stand would not be enough to refuse it.
  EXPECT_FALSE(MoveFile(path, folder.Path() + "/./take.bvh"));
  EXPECT_EQ(readFileText(path), "MOTION");
}

TEST(MoveFileTest, AFileMovesIntoAnotherFolderReplacingAnOldTarget) {
  TempFolder folder("move-file");
  std::filesystem::create_directory(folder.File("exports"));
  const std::string from = folder.File("take.bvh");
  const std::string to = folder.File("exports/walk.bvh");
  WriteText(from, "MOTION");
  WriteText(to, "an older take");
  EXPECT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(readFileText(to), "MOTION");
}

TEST(MoveFileTest, AFailedMoveLeavesTheSourceAsItWas) {
  TempFolder folder("move-file");
  const std::string from = folder.File("take.bvh");
  WriteText(from, "MOTION");
  std::filesystem::create_directory(folder.File("taken"));
  // The first target has no parent folder and the second is an existing directory, which a plain
  // file cannot replace.
  const char* targets[] = {"missing-folder/walk.bvh", "taken"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(MoveFile(from, folder.File(target)));
    EXPECT_EQ(readFileText(from), "MOTION");
  }
  EXPECT_FALSE(MoveFile(folder.File("no-such-file"), folder.File("walk.bvh")));
}

TEST(MoveFileTest, CopyingIntoPlaceLeavesNoTemporaryFileBehind) {
  TempFolder folder("move-file");
  const std::string from = folder.File("take.calc");
  WriteText(from, "");  // an empty file copies too
  ::chmod(from.c_str(), 0640);
  EXPECT_TRUE(CopyFileIntoPlace(from, folder.File("copy.calc")));
  // Comparing the whole listing catches a leftover under whatever temporary name the copy used.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"copy.calc", "take.calc"}));
  // The source was set to 0640, so a copy made with common default permissions such as 0644 would
  // differ here.
  EXPECT_EQ(std::filesystem::status(folder.File("copy.calc")).permissions(),
            std::filesystem::status(from).permissions());

  EXPECT_FALSE(CopyFileIntoPlace(folder.File("no-such-file"), folder.File("other.calc")));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"copy.calc", "take.calc"}));
}

}  // namespace
