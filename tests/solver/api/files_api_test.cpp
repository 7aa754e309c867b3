/*
 * Drives raw recording through the C interface and reads the results back. The fixture points the
 * data folders at a temporary folder; a test then creates avatars, opens a recording, pushes
 * packets and stops, since the file is read once the recording has ended. Results are checked as
 * plain bytes, through the info export, or with the header reader against the live avatar's state.
 * Other cases cover bad paths, stopping while another thread pushes, and releasing the library
 * with a recording open.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/library_version.h"
#include "ck/output/raw_file_reader.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/raw_packets.h"
#include "support/sensor_samples.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Bytes;
using testsupport::readFileBytes;
using testsupport::sensorPacket;

class FilesApi : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
  }
  void Push(const Bytes& bytes) { CkPushData(bytes.data(), static_cast<int>(bytes.size())); }
  // Copies the four bytes because header offsets such as 19 and 23 are not multiples of 4, so
  // reading through a cast pointer would be misaligned. The caller must make sure that at + 4 lies
  // within the buffer.
  static std::int32_t I32(const Bytes& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  testsupport::TempFolder folder;
};

TEST_F(FilesApi, RawRecordingNamesFollowTheAvatarCount) {
  CkCreateAvatar();
  const char* single = CkExportRawData();
  ASSERT_NE(single, nullptr);
  // The pattern accepts RawData_2024-01-02-03-04-05.raw, and also the same name with a suffix such
  // as _1 before the extension.
  EXPECT_TRUE(
      std::regex_match(std::string(single),
                       std::regex(folder.WithSlash() + R"(RawData_\d{4}(-\d\d){5}(_\d+)?\.raw)")))
      << single;
  CkStopExportRawData();
  CkCreateAvatar();
  const char* multi = CkExportRawData();
  ASSERT_NE(multi, nullptr);
  // A search that may begin only at position 0 is a starts-with test, so the rest of the name is
  // left open.
  EXPECT_EQ(std::string(multi).rfind(folder.WithSlash() + "RawData_Multi_Avatar_", 0), 0u) << multi;
  CkStopExportRawData();
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(FilesApi, RawRecordingOfPushedPacketsReadsBack) {
  CkCreateAvatar();
  CkSetAvatarName(0, "Runner");
  CkBindSensor(0, 0, 1);
  CkBindSensor(0, 1, 2);
  CkSetSensorAcceleratorType(0, 1, 2);
  const char* opened = CkExportRawData();
  ASSERT_NE(opened, nullptr);
  const std::string path = opened;
  // Sensors 1 and 2 alternate, so the byte comparison further down also proves that records keep
  // the order in which they were pushed.
  const Bytes packets[] = {sensorPacket(1, 5), sensorPacket(2, 5), sensorPacket(1, 6),
                           sensorPacket(2, 6), sensorPacket(1, 7)};
  for (const Bytes& p : packets) Push(p);
  Push(sensorPacket(3, 9));  // routed too, though no bone carries it
  CkStopExportRawData();

  const Bytes file = readFileBytes(path);
  // The fixed header fills bytes 0 to 30 and the first avatar's setup starts at 31, so this size
  // check must come before the indexed reads.
  ASSERT_GT(file.size(), 31u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "RAW");
  const ck::LibraryVersion version = ck::LibraryVersion::FromBytes(file.data() + 3);
  EXPECT_EQ(version.Packed(), CkGetLibVersion());
  EXPECT_GE(file[11], 0);
  EXPECT_LE(file[11], 249);
  EXPECT_GE(file[16], 1);  // month
  EXPECT_LE(file[16], 12);
  // The value is stored low byte first: 232 and 7 give 232 + 7 * 256 = 2024, the lowest one
  // accepted.
  EXPECT_GE(file[17] | (file[18] << 8), 2024);
  EXPECT_EQ(I32(file, 19), 1);   // avatars
  EXPECT_EQ(I32(file, 23), 38);  // record size
  EXPECT_EQ(I32(file, 27), 1);   // suit type
  EXPECT_EQ(I32(file, 31 + 12), 167);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 31 + 16), "Runner");

  const std::size_t records = 6;
  // The records are located from the end of the file, which avoids having to know how long the
  // avatar setup is. Six records of 38 bytes take the last 228 bytes; each is a 37-byte packet
  // followed by one byte of avatar index.
  const std::size_t dataAt = file.size() - records * 38;
  for (std::size_t i = 0; i < records; ++i) {
    const Bytes expected = i < 5 ? packets[i] : sensorPacket(3, 9);
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(dataAt + i * 38),
                    file.begin() + static_cast<long>(dataAt + i * 38 + 37)),
              expected);
    EXPECT_EQ(file[dataAt + i * 38 + 37], 0) << "avatar index";
  }

  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr) << CkGetLastErrorMessage();
  EXPECT_EQ(info->frequency, 96);
  EXPECT_EQ(info->frameCount, 6);
  EXPECT_EQ(info->duration, 0);
  EXPECT_EQ(info->suitType, 1);
  ASSERT_EQ(info->avatarCount, 1);
  EXPECT_STREQ(info->avatars[0].name, "Runner");
  EXPECT_EQ(info->avatars[0].sensorIds[1], 2);
  EXPECT_EQ(info->avatars[0].acceleratorTypes[1], 2);
  EXPECT_EQ(info->avatars[0].combinationMode, CkGetSensorCombinationMode(0));
  // These pin the layout that clients of the C interface are compiled against; a change of either
  // size breaks them.
  EXPECT_EQ(sizeof(RawFileInfo), 44u);
  EXPECT_EQ(sizeof(RawAvatarInfo), 1432u);
}

TEST_F(FilesApi, RecordingHeaderCarriesTheAvatarsSetUp) {
  CkCreateAvatar();
  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  // The recordings above report 96, so reading 120 back shows that the header takes the avatar's
  // own setting. The leg length is shifted for the same reason.
  avatar.Settings().SetFrequency(120);
  BodyDimensions dims;
  avatar.Settings().GetBodyDimensions(&dims);
  dims.upperLeg += 0.05f;
  avatar.Settings().SetBodyDimensions(dims);
  CkBindSensor(0, 161, 44);  // a prop slot with a sensor
  const std::string path = CkExportRawData();
  Push(sensorPacket(44, 1));
  CkStopExportRawData();

  ck::RawFileReader reader;
  ASSERT_TRUE(reader.ReadHeader(path.c_str()).Ok());
  EXPECT_EQ(reader.Info()->frequency, 120);
  const ck::AvatarSetupRecord& r = *reader.Avatars()[0];
  EXPECT_NEAR(r.bodyDimensions.upperLeg, dims.upperLeg, 1e-4);
  EXPECT_FLOAT_EQ(r.solverParams.framePeriod, avatar.Settings().SolverParams()->framePeriod);
  const ck::BodyCalibration model = avatar.Calibration().GetBodyModel().Calibration();
  EXPECT_FLOAT_EQ(r.directionsA[5].x(), model.primaryDirections[5].x());
  EXPECT_FLOAT_EQ(r.directionsB[5].y(), model.secondaryDirections[5].y());
  EXPECT_FLOAT_EQ(r.bodyForward.y(), model.forward.y());
  ASSERT_EQ(r.propInfos.size(), 1u);
  EXPECT_EQ(r.propInfos[0].sensorId, 44);
}

// The solver's integral state and root position at the start of the recording go into the header.
TEST_F(FilesApi, RecordingHeaderCarriesTheSolverState) {
  CkCreateAvatar();
  CkBindSensor(0, 0, 1);
  CkBindSensor(0, 18, 19);
  for (int id = 1; id <= 5; ++id)
    Push(testsupport::deviceFrame(static_cast<std::uint8_t>(id), {1, 19}));
  const std::string path = CkExportRawData();
  Push(sensorPacket(55, 9));  // recorded, but bound nowhere: the solver state stays
  CkStopExportRawData();

  ck::Avatar& avatar = *ck::g_manager->AvatarAt(0);
  auto expected = std::make_unique<IntegralState>();
  // The comparison below covers the whole struct, so bytes that the snapshot might leave alone
  // must have a known value first.
  std::memset(expected.get(), 0, sizeof *expected);
  Eigen::Vector3f root = Eigen::Vector3f::Zero();
  // This snapshot is taken after the recording has stopped, while the header holds the state from
  // its start. The two can match only if nothing pushed in between moves the solver.
  avatar.Solving().CaptureSolverSnapshot(&root, expected.get());
  ck::RawFileReader reader;
  ASSERT_TRUE(reader.ReadHeader(path.c_str()).Ok());
  const ck::AvatarSetupRecord& r = *reader.Avatars()[0];
  EXPECT_EQ(std::memcmp(&r.integralState, expected.get(), sizeof *expected), 0);
  const IntegralState zero{};
  // Guards against an empty success: two all-zero states would also compare equal.
  EXPECT_NE(std::memcmp(&r.integralState, &zero, sizeof zero), 0);
  EXPECT_FLOAT_EQ(r.rootPosition.x(), root.x());
  EXPECT_FLOAT_EQ(r.rootPosition.z(), root.z());
}

TEST_F(FilesApi, PacketsOfSeveralAvatarsCarryTheirIndex) {
  CkSetSensorSuitType(0);
  CkCreateAvatar();
  CkCreateAvatar();
  const std::string path = CkExportRawData();
  // No sensor is bound here, yet with suit type 0 the packet of sensor 17 is recorded for avatar 0
  // and that of sensor 18 for avatar 1.
  Push(sensorPacket(17, 1));
  Push(sensorPacket(18, 1));
  CkStopExportRawData();
  const Bytes file = readFileBytes(path);
  EXPECT_EQ(I32(file, 19), 2);
  EXPECT_EQ(I32(file, 27), 0);
  ASSERT_GT(file.size(), 2 * 38u);
  // The index is the last byte of a record, so the earlier packet's index sits 38 bytes before the
  // end of file's last byte.
  EXPECT_EQ(file[file.size() - 38 - 1], 0);
  EXPECT_EQ(file[file.size() - 1], 1);
}

TEST_F(FilesApi, RawFileInfoErrors) {
  EXPECT_EQ(CkGetRawFileInfo(nullptr), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 32);
  EXPECT_EQ(CkGetRawFileInfo(folder.File("missing.raw").c_str()), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 7);
  EXPECT_EQ(CkGetRawFileInfo(folder.WithSlash().c_str()), nullptr) << "a folder is no file";
  EXPECT_EQ(CkGetLastErrorCode(), 7);
  // This file exists and can be opened, but its content is no recording, hence 102 and not the 7
  // given for a path that cannot be read as a file.
  testsupport::writeFileBytes(folder.File("text.raw"), {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(CkGetRawFileInfo(folder.File("text.raw").c_str()), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 102);
}

TEST_F(FilesApi, StoppingWithoutRecordingIsHarmless) {
  CkStopExportRawData();
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

// The client stops and restarts recording while another thread pushes the stream.
TEST_F(FilesApi, StopAndRestartWhilePushing) {
  CkCreateAvatar();
  CkBindSensor(0, 0, 1);
  ASSERT_NE(CkExportRawData(), nullptr);
  std::atomic<bool> done{false};
  std::thread pusher([&] {
    // The frame number wraps from 255 to 0, so the stream can run as long as the main thread
    // needs.
    std::uint8_t frame = 0;
    while (!done) Push(sensorPacket(1, frame++));
  });
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CkStopExportRawData();
    ASSERT_NE(CkExportRawData(), nullptr);
  }
  // The pusher is joined before the last stop, so no packet can arrive while the files are being
  // read.
  done = true;
  pusher.join();
  CkStopExportRawData();
  for (const std::string& name : folder.Entries()) {
    const Bytes file = readFileBytes(folder.File(name));
    // A recording stopped before any packet came leaves no file: every file left reads.
    const RawFileInfo* info = CkGetRawFileInfo(folder.File(name).c_str());
    ASSERT_NE(info, nullptr) << name << ": " << CkGetLastErrorMessage();
    EXPECT_GE(info->frameCount, 0);
  }
}

TEST_F(FilesApi, ReleasingTheLibraryFinishesARecording) {
  CkCreateAvatar();
  // The string owns a copy of the path, which therefore stays valid across the release below.
  const std::string path = CkExportRawData();
  Push(sensorPacket(1, 1));
  // The recording is still open here. The release has to finish the file, and the library is
  // started again so that the info export can read it.
  CkLibRelease();
  CkLibInit();
  const RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->avatarCount, 1);
}

}  // namespace
