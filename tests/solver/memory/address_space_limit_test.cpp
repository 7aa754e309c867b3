// A recording whose stored frames would not fit under the process's address-space limit is
// refused up front with error 3, and what was there before stays as it was.
//
// The limit is a real setrlimit(RLIMIT_AS) in a forked child, so that the test program keeps its
// own address space. Under AddressSanitizer the process has terabytes of shadow memory mapped
// from its start; the fork inherits them, so the child's limit is set relative to what it has
// mapped already: that much plus a small margin, far below what the recording's stored frames
// need. The library refuses before it allocates anything for them, so the sanitizer's allocator
// never meets the limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/input/device_packet.h"
#include "ck/output/data_export_raw_data.h"
#include "support/raw_recording.h"
#include "support/temp_folder.h"

namespace {

constexpr std::uint64_t kMargin = 32ull << 20;  // the stored frames need several times more
constexpr int kLargeDeviceFrames = 5500;        // some 11000 stored frames: about 100 MB
constexpr int kSmallDeviceFrames = 100;

// Records the swaying actor straight into the library's raw recorder (no solve), as one avatar
// that is removed again afterwards.
std::string recordSwayingActor(int deviceFrames) {
  CkCreateAvatar();
  testsupport::bindBodySensors(0, 1);
  const char* path = CkExportRawData();
  if (path == nullptr) return {};
  const std::string recording = path;
  ck::DataExportRawData& recorder = ck::g_manager->Recording().Exporter();
  std::uint8_t record[ck::kRoutedRecordLength] = {};
  for (int f = 0; f < deviceFrames; ++f) {
    const testsupport::Bytes frame =
        testsupport::swayingDeviceFrame(static_cast<std::uint8_t>(f & 0xff), f, 1);
    for (std::size_t at = 0; at + ck::kSensorPacketLength <= frame.size();
         at += ck::kSensorPacketLength) {
      std::copy_n(frame.begin() + static_cast<long>(at), ck::kSensorPacketLength, record);
      recorder.PushRecord(record);
    }
  }
  CkStopExportRawData();
  CkRemoveAvatar(0);
  return recording;
}

std::uint64_t mappedBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (file == nullptr) return 0;
  if (std::fscanf(file, "%llu", &pages) != 1) pages = 0;
  std::fclose(file);
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The soft address-space limit: what is mapped now plus the margin, or the saved one again.
bool limitAddressSpace(const rlimit& saved, bool on) {
  rlimit limit = saved;
  if (on) limit.rlim_cur = static_cast<rlim_t>(mappedBytes() + kMargin);
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// What the playback shows of the recording open now.
struct Shown {
  int avatars = 0;
  int total = 0;
  int position = 0;
  std::vector<int> contacts;
  bool operator==(const Shown& o) const {
    return avatars == o.avatars && total == o.total && position == o.position &&
           contacts == o.contacts;
  }
};

Shown shown() {
  Shown s;
  s.avatars = CkGetAvatarCount();
  s.total = CkRawDataPlayGetTotalFrames();
  s.position = CkRawDataPlayGetPlayingPosition();
  for (int frame = 0; frame < s.total; ++frame) {
    for (int bone : {0, 3, 6, 10, 14}) {
      int state = -1;
      s.contacts.push_back(CkGetContactStatus(0, frame, bone, &state));
      s.contacts.push_back(state);
    }
  }
  return s;
}

// The child's steps; 0 when all went as expected, else the number of the step that did not.
int refuseUnderTheLimit(const std::string& folder) {
  CkLibInit();
  if (CkSetDataFolders(folder.c_str(), folder.c_str()) != 0) return 1;
  const std::string small = recordSwayingActor(kSmallDeviceFrames);
  const std::string large = recordSwayingActor(kLargeDeviceFrames);
  if (small.empty() || large.empty()) return 2;
  CkSetRunningMode(1);
  if (CkOpenRawDataFile(small.c_str()) != 1) return 3;
  if (CkPreCalculateRawFile(0) != 2 * kSmallDeviceFrames) return 4;
  if (CkRawDataPlaySetPlayingPosition(37) != 1) return 5;
  const Shown before = shown();
  rlimit saved{};
  if (getrlimit(RLIMIT_AS, &saved) != 0) return 6;

  // Opening the large recording is refused; the small one stays, pre-calculated, at frame 37.
  if (!limitAddressSpace(saved, true)) return 7;
  if (CkOpenRawDataFile(large.c_str()) != 0 || CkGetLastErrorCode() != 3) return 8;
  if (!(shown() == before)) return 9;

  // Opened without the limit, its pre-calculation is refused under it: nothing half loaded.
  if (!limitAddressSpace(saved, false)) return 10;
  if (CkOpenRawDataFile(large.c_str()) != 1) return 11;
  if (!limitAddressSpace(saved, true)) return 12;
  if (CkPreCalculateRawFile(0) != 0 || CkGetLastErrorCode() != 3) return 13;
  if (CkRawDataPlayGetTotalFrames() != 0 || CkGetLastErrorCode() != 31) return 14;
  if (CkGetAvatarCount() != 1) return 15;

  // The library works on once the limit is lifted.
  if (!limitAddressSpace(saved, false)) return 16;
  if (CkOpenRawDataFile(small.c_str()) != 1) return 17;
  if (CkPreCalculateRawFile(0) != 2 * kSmallDeviceFrames) return 18;
  CkCloseRawDataFile();
  CkLibRelease();
  return 0;
}

TEST(AddressSpaceLimit, RecordingThatDoesNotFitIsRefusedAndNothingChanges) {
  testsupport::TempFolder folder;
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No exit handlers: the parent's test framework and leak checks are not the child's.
    _exit(refuseUnderTheLimit(folder.WithSlash()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's step that failed";
}

}  // namespace
