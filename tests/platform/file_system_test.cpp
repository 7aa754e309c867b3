/*
 * Checks folder listing, the trust check and library loading against real files, links and
 * folders. Tests that need files make them in a TempFolder of their own, so they don't depend on
 * each other's order. The library tests also inspect the running program through /proc and load
 * the plugin whose path is in CK_TEST_PLUGIN_V1, which must be built beforehand.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "support/temp_folder.h"

namespace {

using platform::EntryKind;
using platform::FolderEntry;
using platform::TrustCheck;
using testsupport::TempFolder;

// The mode is set by chmod after creation, because the umask could strip the write bits for group
// and others that the trust tests rely on.
bool touch(const std::string& path, mode_t mode) {
  FILE* f = fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  fclose(f);
  return chmod(path.c_str(), mode) == 0;
}

TEST(ListFolder, GivesEveryEntrySortedWithItsKindWithoutFollowingLinks) {
  TempFolder folder;
  ASSERT_TRUE(touch(folder / "b.txt", 0644));
  ASSERT_EQ(mkdir((folder / "a").c_str(), 0755), 0);
  // The link points to a folder, so a listing that followed it would report Folder instead of
  // Link.
  ASSERT_EQ(symlink((folder / "a").c_str(), (folder / "c").c_str()), 0);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(platform::listFolder(folder.Path().c_str(), entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[0].kind, EntryKind::Folder);
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_EQ(entries[1].kind, EntryKind::File);
  EXPECT_EQ(entries[2].name, "c");
  EXPECT_EQ(entries[2].kind, EntryKind::Link);
}

TEST(ListFolder, AFolderThatCannotBeReadGivesNothing) {
  // Starts with an entry to show that a failed listing clears old contents.
  std::vector<FolderEntry> entries{{"stale", EntryKind::File}};
  EXPECT_FALSE(platform::listFolder("/nonexistent/cklib", entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(platform::listFolder(nullptr, entries));
}

TEST(CheckTrusted, JudgesKindLinksAndWriteAccess) {
  TempFolder folder;
  ASSERT_TRUE(touch(folder / "ok", 0644));
  // This file and the next each have a single extra write bit, so group and others are tested
  // apart.
  ASSERT_TRUE(touch(folder / "group", 0620));
  ASSERT_TRUE(touch(folder / "other", 0602));
  ASSERT_EQ(symlink((folder / "ok").c_str(), (folder / "link").c_str()), 0);
  EXPECT_EQ(platform::checkTrusted((folder / "ok").c_str(), false), TrustCheck::Trusted);
  EXPECT_EQ(platform::checkTrusted((folder / "group").c_str(), false),
            TrustCheck::WritableByOthers);
  EXPECT_EQ(platform::checkTrusted((folder / "other").c_str(), false),
            TrustCheck::WritableByOthers);
  EXPECT_EQ(platform::checkTrusted((folder / "link").c_str(), false), TrustCheck::SymbolicLink);
  EXPECT_EQ(platform::checkTrusted((folder / "missing").c_str(), false), TrustCheck::Missing);
  // The flag says whether a folder is wanted, so the same file that passed above is now of the
  // wrong kind.
  EXPECT_EQ(platform::checkTrusted((folder / "ok").c_str(), true), TrustCheck::WrongKind);
  EXPECT_EQ(platform::checkTrusted(folder.Path().c_str(), false), TrustCheck::WrongKind);
  EXPECT_EQ(platform::checkTrusted(folder.Path().c_str(), true), TrustCheck::Trusted);
}

TEST(CheckTrusted, TwoNamesOfOneFileHaveOneIdentity) {
  TempFolder folder;
  ASSERT_TRUE(touch(folder / "one", 0644));
  ASSERT_TRUE(touch(folder / "two", 0644));
  // A hard link, not a symbolic one: both names lead to the same inode.
  ASSERT_EQ(link((folder / "one").c_str(), (folder / "same").c_str()), 0);
  platform::FileIdentity one, two, same;
  platform::checkTrusted((folder / "one").c_str(), false, &one);
  platform::checkTrusted((folder / "two").c_str(), false, &two);
  platform::checkTrusted((folder / "same").c_str(), false, &same);
  EXPECT_EQ(one, same);
  EXPECT_FALSE(one == two);
}

TEST(DynamicLibrary, AFileThatIsNoLibraryFailsWithAReason) {
  TempFolder folder;
  // An empty file lacks the header that the loader looks for.
  ASSERT_TRUE(touch(folder / "empty.so", 0644));
  std::string error;
  EXPECT_EQ(platform::openLibrary((folder / "empty.so").c_str(), error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(DynamicLibrary, TheFolderOfTheProgramIsFoundFromAnAddressInIt) {
  // Static, so that its address lies in the program's own image and not on the stack.
  static int marker = 0;
  char program[4096] = {};
  // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
  const std::string path = program;
  // The folder keeps its final slash: /a/b gives /a/.
  EXPECT_EQ(platform::folderOfLoadedFile(&marker), path.substr(0, path.rfind('/') + 1));
}

}  // namespace

namespace {

TEST(DynamicLibrary, ALoadedLibraryGivesItsSymbolsAndItsFolder) {
  std::string error;
  platform::LibraryHandle library = platform::openLibrary(CK_TEST_PLUGIN_V1, error);
  ASSERT_NE(library, nullptr) << error;
  const void* exports = platform::findSymbol(library, "_p_exports");
  ASSERT_NE(exports, nullptr);
  EXPECT_EQ(platform::findSymbol(library, "no_such_symbol"), nullptr);
  const std::string path = CK_TEST_PLUGIN_V1;
  EXPECT_EQ(platform::folderOfLoadedFile(exports), path.substr(0, path.rfind('/') + 1));
  // Closed last, since exports points into the library and may be invalid once it is unloaded.
  platform::closeLibrary(library);
}

}  // namespace
