/*
 * Drives the exported C calls from outside and checks the library's life cycle: avatars created
 * and removed, init repeated, release, and the process's threads counted around it. The calls
 * share one last-error state, so several tests first remove an avatar that does not exist, which
 * leaves code 500, and then watch whether the next call clears it. Folder checks run against a
 * temporary directory owned by their fixture.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "CkLib.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

class LibraryApi : public CkLibTest {};

TEST_F(LibraryApi, MessageIsEmptyAfterASuccessfulCall) {
  CkRemoveAvatar(5);
  ASSERT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkCreateAvatar(), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  EXPECT_STREQ(CkGetLastErrorMessage(), "");
}

TEST_F(LibraryApi, RemovingAMissingAvatarReportsAvatarIndexError) {
  EXPECT_EQ(CkRemoveAvatar(5), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkGetLastErrorCode(), 500) << "reading the code does not clear it";
  EXPECT_STREQ(CkGetLastErrorMessage(), "Avatar index error.");
}

TEST_F(LibraryApi, VersionIsPackedFromMajorUp) {
  // Four 16-bit fields with the major in the top one: 7251.2.2.3. Versions packed this way compare
  // as plain integers.
  const uint64_t v = CkGetLibVersion();
  EXPECT_EQ(v & 0xFFFF, 3u);
  EXPECT_EQ((v >> 16) & 0xFFFF, 2u);
  EXPECT_EQ((v >> 32) & 0xFFFF, 2u);
  EXPECT_EQ((v >> 48) & 0xFFFF, 7251u);
}

TEST_F(LibraryApi, InitTwiceKeepsTheAvatars) {
  CkCreateAvatar();
  CkCreateAvatar();
  CkLibInit();
  EXPECT_EQ(CkGetAvatarCount(), 2);
}

TEST_F(LibraryApi, ReleaseThenInitStartsFresh) {
  CkCreateAvatar();
  // Suit type 0 differs from the 1 that a fresh library reports, so reading 1 below proves the
  // reset.
  CkSetSensorSuitType(0);
  CkLibRelease();
  CkLibInit();
  EXPECT_EQ(CkGetAvatarCount(), 0);
  EXPECT_EQ(CkGetSensorSuitType(), 1);
}

TEST_F(LibraryApi, CallsWithoutAManagerAreRefusedNotCrashed) {
  CkLibRelease();
  EXPECT_EQ(CkCreateAvatar(), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 1);
  EXPECT_EQ(CkGetAvatarCount(), 0);
  CkPushData(nullptr, 0);
}

// Linux lists one directory per thread of the process here; the dot entries are skipped. Gives 0
// if the listing cannot be opened.
int threadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

TEST_F(LibraryApi, ReleaseLeavesNoThreadOfTheLibraryRunning) {
  CkLibRelease();
  // Counted after a release, so the baseline holds no thread of the library.
  const int before = threadCount();
  CkLibInit();
  for (int i = 0; i < 4; ++i) CkCreateAvatar();
  EXPECT_GE(threadCount(), before + 4) << "every avatar measures its receiving status on a thread";
  CkLibRelease();
  EXPECT_EQ(threadCount(), before);
}

TEST_F(LibraryApi, DoNothingExportsOnlyClearTheError) {
  CkRemoveAvatar(9);
  DisableBvhDataTcpOutput();
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkRemoveAvatar(9);
  EXPECT_EQ(CkPosTrackStart(), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkRemoveAvatar(9);
  Ck_TEST_Set_h0();
  EXPECT_EQ(CkGetLastErrorCode(), 500) << "this one does not even clear the error";
}

class DataFolders : public CkLibTest {
 protected:
  testsupport::TempFolder folder_{"cklib-folders"};
  const std::string& dir_ = folder_.Path();
};

TEST_F(DataFolders, ExistingFoldersAreAccepted) {
  EXPECT_EQ(CkSetDataFolders(dir_.c_str(), dir_.c_str()), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(DataFolders, AMissingOrNullFolderIsRefusedWith24) {
  EXPECT_EQ(CkSetDataFolders(dir_.c_str(), (dir_ + "/missing").c_str()), 24);
  EXPECT_EQ(CkGetLastErrorCode(), 24);
  EXPECT_EQ(CkSetDataFolders(nullptr, dir_.c_str()), 24);
}

TEST_F(DataFolders, APathTooLongForTheFolderFieldIsRefusedNotCut) {
  // Each "/." names the same folder again, so the path still exists and only its length can cause
  // the refusal.
  std::string longPath = dir_;
  while (longPath.size() < 300) longPath += "/.";
  ASSERT_EQ(access(longPath.c_str(), F_OK), 0);
  EXPECT_EQ(CkSetDataFolders(longPath.c_str(), dir_.c_str()), 24);
}

}  // namespace
