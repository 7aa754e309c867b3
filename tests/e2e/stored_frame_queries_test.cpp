// Every answer the C interface gives about a pre-calculated recording's stored frames stays byte
// for byte what it was: each stored frame is shown by seeking to it, stepping back onto it and
// re-solving it after contact edits, and every getter and data frame that reads it is
// checksummed. The avatar runs once in the full-body mode (stored frames re-solved) and once in
// the upper-body mode (stored frames handed to the outputs as they were stored). A rework of how
// stored frames are kept must keep these checksums.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CkLib.h"
#include "e2e/scenario.h"
#include "e2e/session.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

constexpr int kAvatar = 0;
constexpr int kContactBones[5] = {0, 3, 6, 10, 14};

// One running checksum per kind of answer.
struct Sums {
  std::uint32_t bvhFrames = 0;
  std::uint32_t calculationFrames = 0;
  std::uint32_t contactRecords = 0;
  std::uint32_t calculatedData = 0;
  std::uint32_t feetPoints = 0;
  std::uint32_t contactData = 0;
  std::uint32_t centreOfMass = 0;
  std::uint32_t contactStatus = 0;
  std::size_t bytes = 0;  // everything summed, so that a lost answer shows
};

void add(std::uint32_t& sum, std::size_t& bytes, const void* data, std::size_t size) {
  sum = static_cast<std::uint32_t>(
      crc32(sum, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
  bytes += size;
}

void onBvh(void* user, int, const void* header, const float* data) {
  Sums& s = *static_cast<Sums*>(user);
  const auto* h = static_cast<const BvhDataFrameHeader*>(header);
  add(s.bvhFrames, s.bytes, &h->frameIndex, sizeof h->frameIndex);
  add(s.bvhFrames, s.bytes, data, sizeof(float) * static_cast<std::size_t>(h->dataCount));
}

void onCalculation(void* user, int, const void* header, const float* data) {
  Sums& s = *static_cast<Sums*>(user);
  const auto* h = static_cast<const CalcDataFrameHeader*>(header);
  add(s.calculationFrames, s.bytes, &h->frameIndex, sizeof h->frameIndex);
  add(s.calculationFrames, s.bytes, data, sizeof(float) * static_cast<std::size_t>(h->dataCount));
}

void onContact(void* user, int, const ContactData* contacts) {
  Sums& s = *static_cast<Sums*>(user);
  add(s.contactRecords, s.bytes, contacts, sizeof *contacts);
}

// Every getter that reads the frame the avatar showed last.
void queryShownFrame(Sums& s, int frame) {
  static CalculatedData data;
  std::memset(&data, 0, sizeof data);
  EXPECT_EQ(CkGetCalculatedData(kAvatar, &data), 0);
  add(s.calculatedData, s.bytes, data.state, sizeof data.state);
  add(s.calculatedData, s.bytes, data.globalQuaternions, sizeof data.globalQuaternions);
  add(s.calculatedData, s.bytes, data.globalAccelerations, sizeof data.globalAccelerations);
  add(s.calculatedData, s.bytes, data.globalAngularRates, sizeof data.globalAngularRates);
  FeetPoints feet;
  std::memset(&feet, 0, sizeof feet);
  EXPECT_EQ(CkGetFeetPoints(kAvatar, &feet), 0);
  add(s.feetPoints, s.bytes, &feet, sizeof feet);
  ContactData contact;
  std::memset(&contact, 0, sizeof contact);
  EXPECT_EQ(CkGetContactData(kAvatar, &contact), 0);
  add(s.contactData, s.bytes, &contact, sizeof contact);
  const CkVec3 centre = CkGetBoneMass(kAvatar);
  add(s.centreOfMass, s.bytes, &centre, sizeof centre);
  for (int bone : kContactBones) {
    int state = -1;
    const int code = CkGetContactStatus(kAvatar, frame, bone, &state);
    add(s.contactStatus, s.bytes, &code, sizeof code);
    add(s.contactStatus, s.bytes, &state, sizeof state);
  }
}

class StoredFrameQueries : public CkLibTest {
 protected:
  // Opens and pre-calculates the recording with the avatar in the given mode, then shows every
  // stored frame by seeking, steps back over a stretch, and (in the full-body mode) edits
  // contacts and shows the re-solved frames again.
  Sums Walk(const std::string& rawPath, int mode) {
    Sums s;
    CkSetRunningMode(1);
    EXPECT_EQ(CkOpenRawDataFile(rawPath.c_str()), 1) << CkGetLastErrorMessage();
    EXPECT_EQ(CkSetSensorCombinationMode(kAvatar, mode), 1);
    CkEnableBvhDataBoardcast(1);
    CkEnableCalculationDataBoardcast(1);
    CkRegisterBvhDataBoardcastHandle(&s, onBvh);
    CkRegisterCalculatedDataBoardcastHandle(&s, onCalculation);
    CkRegisterContactDataCallback(&s, onContact);
    const int frames = CkPreCalculateRawFile(0);
    EXPECT_GT(frames, 200) << CkGetLastErrorMessage();
    for (int frame = 0; frame < frames; ++frame) {
      // Input and solver-frame accelerations and rates take turns in the calculation frames.
      CkSetCalculatedAccelerationDataType(frame % 2);
      CkSetCalculatedGyroDataType((frame / 2) % 2);
      EXPECT_EQ(CkRawDataPlaySetPlayingPosition(frame), 1);
      queryShownFrame(s, frame);
    }
    CkSetCalculatedAccelerationDataType(0);
    CkSetCalculatedGyroDataType(0);
    EXPECT_EQ(CkRawDataPlaySetPlayingPosition(frames / 2), 1);
    for (int step = 0; step < 60; ++step) {
      const int frame = CkRawDataPlaySetToPrev();
      queryShownFrame(s, frame);
    }
    if (mode == 2) {
      EXPECT_EQ(CkEditContact(kAvatar, 0, 3, 1), 0);
      EXPECT_EQ(CkBatchEditContact(kAvatar, 100, 140, 6, 0), 0);
      EXPECT_EQ(CkBatchEditContact(kAvatar, 150, 160, 10, 1), 0);
      EXPECT_EQ(CkResetContactEditStatus(kAvatar, 120, 6), 0);
      EXPECT_EQ(CkCalculateFrames(kAvatar, 170, 200), 0);
      for (int frame = 0; frame < 220; ++frame) {
        EXPECT_EQ(CkRawDataPlaySetPlayingPosition(frame), 1);
        queryShownFrame(s, frame);
      }
    }
    CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
    CkRegisterCalculatedDataBoardcastHandle(nullptr, nullptr);
    CkRegisterContactDataCallback(nullptr, nullptr);
    CkCloseRawDataFile();
    CkSetRunningMode(0);
    return s;
  }

  testsupport::TempFolder folder_{"ck_e2e_stored_frame_queries"};
};

TEST_F(StoredFrameQueries, EveryQueryOfEveryStoredFrameKeepsItsBytes) {
  const suitsim::Recording rec =
      suitsim::simulate(suitsim::clipPath("01_01.bvh"), e2e::scenarioOptions(true, 0, 4.0));
  e2e::SessionOptions options;
  options.outputFolder = folder_.Path();
  options.exportRaw = true;
  options.keepBvhChannels = false;
  const e2e::SessionResult live = e2e::runSession(rec, options);
  ASSERT_EQ(live.error, "");

  struct Expected {
    int mode;
    Sums sums;
  };
  const Expected table[] = {
      {2,
       {0xb66a9385u, 0x30623d21u, 0xf4922e71u, 0xba6e7ca5u, 0x3f0322b6u, 0x9eb4262fu, 0xc35971abu,
        0xecf995b2u, 9174288}},
      {1,
       {0xba1147a8u, 0xabaafec5u, 0x465e2ed7u, 0x5f472528u, 0x3e4660e2u, 0xd4017a96u, 0x17ca21e2u,
        0x5ccc0ab8u, 5953048}},
  };
  for (const Expected& e : table) {
    const Sums s = Walk(live.rawPath, e.mode);
    const struct {
      const char* what;
      std::uint32_t actual, expected;
    } rows[] = {
        {"BVH data frames", s.bvhFrames, e.sums.bvhFrames},
        {"calculation data frames", s.calculationFrames, e.sums.calculationFrames},
        {"contact records", s.contactRecords, e.sums.contactRecords},
        {"CkGetCalculatedData", s.calculatedData, e.sums.calculatedData},
        {"CkGetFeetPoints", s.feetPoints, e.sums.feetPoints},
        {"CkGetContactData", s.contactData, e.sums.contactData},
        {"CkGetBoneMass", s.centreOfMass, e.sums.centreOfMass},
        {"CkGetContactStatus", s.contactStatus, e.sums.contactStatus},
    };
    for (const auto& row : rows) {
      EXPECT_EQ(row.actual, row.expected)
          << "mode " << e.mode << ", " << row.what << std::hex << ": 0x" << row.actual;
    }
    EXPECT_EQ(s.bytes, e.sums.bytes) << "mode " << e.mode;
  }
}

}  // namespace
