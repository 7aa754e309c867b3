// Hub and sensor firmware updates on the simulated Tamber hub: the cipher, the blocks and their
// counters, the image the hub recovers, the progress and its end, and each failure stage.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <mutex>
#include <numeric>
#include <optional>

#include "tamber_firmware_updater.h"
#include "tamber_session.h"
#include "tlcore/comm/equipment/firmware_bundle.h"

namespace {

using namespace equipmenttest;
using namespace tambertest;
using tlcore::comm::FirmwareUpdateProgress;
using tlcore::comm::internal::EncryptFirmwareBlocks;
using tlcore::comm::internal::ParseUpdateKeyBytes;

// The key 00 to 0f and the first sixteen bytes are the well-known AES-128 example, so the expected
// block does not come from the code under test. The 21 bytes make one full block and a tail of
// five, which must stay as they are.
TEST(FirmwareCipher, EncryptsWholeBlocksAsAes128AndLeavesTheTailClear) {
  tlcore::comm::internal::TamberProtocol::UpdateKey key{};
  std::iota(key.begin(), key.end(), 0);
  Bytes data = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01, 0x02, 0x03, 0x04, 0x05};
  // Works in place, so the length does not change.
  EncryptFirmwareBlocks(data.data(), data.size(), key);
  const Bytes expected = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7,
                          0x80, 0x70, 0xb4, 0xc5, 0x5a, 0x01, 0x02, 0x03, 0x04, 0x05};
  EXPECT_EQ(data, expected);
}

// Exactly eight hex digits in either case are accepted. The refused strings are empty, one digit
// short, one too long, one with a letter past F, and one with a leading space, which the usual
// number conversions would skip.
TEST(FirmwareCipher, TakesTheKeyBytesOnlyAsEightHexDigits) {
  EXPECT_EQ(ParseUpdateKeyBytes("5A3C9E17"), std::optional<std::uint32_t>(0x5A3C9E17));
  EXPECT_EQ(ParseUpdateKeyBytes("00ff00aB"), std::optional<std::uint32_t>(0x00FF00AB));
  for (const char* bad : {"", "5A3C9E1", "5A3C9E170", "5A3C9E1G", " 5A3C9E1"})
    EXPECT_FALSE(ParseUpdateKeyBytes(bad).has_value()) << bad;
}

// Everything an update reports, from the I/O thread.
class ProgressLog : public TamberHelper::IAsyncUpdateFirmwareProgress {
 public:
  struct Event {
    std::uint8_t unit;
    std::uint32_t stage;
    std::uint64_t current, total;
  };
  // Called on the I/O thread while the test reads on its own, hence the lock. The fields are
  // copied out, so nothing here relies on the progress object after the call.
  void OnUpdateProgress(const FirmwareUpdateProgress* p, std::uint64_t current,
                        std::uint64_t total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({p->unit, p->stage, current, total});
  }
  void OnUpdateFailed(std::uint32_t stage) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(stage);
  }
  // Returns a copy made under the lock, so the test can walk through it while more events arrive.
  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::uint32_t> Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }
  // Until a failure or the last progress of a successful update.
  bool WaitForEnd() {
    // The lock is taken anew for each check and released in between, otherwise the I/O thread
    // could not add the event being waited for. The empty test must come before back().
    return waitFor([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return !failures_.empty() || (!events_.empty() && events_.back().stage == 7);
    });
  }

 private:
  // Guards both events_ and failures_.
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<std::uint32_t> failures_;
};

// Byte i is i * 7 + seed, cut to eight bits: seed 1 gives 1, 8, 15, and at i = 37 the sum 260
// wraps to 4. The seeds keep the four images apart.
Bytes testImage(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// A bundle over images and versions the test keeps.
struct Firmware {
  // The bundle points at members of this same object, so a Firmware has to outlive the update that
  // uses it and must not be copied: the copy's bundle would still point into the original.
  Firmware()
      : hubApp(testImage(1000, 1)),
        hubBoot(testImage(700, 2)),
        sensorApp(testImage(1030, 3)),
        sensorBoot(testImage(520, 4)) {
    bundle.hubApplication = &hubAppImage;
    bundle.hubBootloader = &hubBootImage;
    bundle.sensorApplication = &sensorAppImage;
    bundle.sensorBootloader = &sensorBootImage;
    bundle.hubApplicationVersion = &application;
    bundle.hubBootloaderVersion = &bootloader;
    bundle.sensorApplicationVersion = &application;
    bundle.sensorBootloaderVersion = &bootloader;
  }
  // These must stay declared ahead of the image structs. Members are initialized in declaration
  // order, and the structs take the address and size of these vectors.
  Bytes hubApp, hubBoot, sensorApp, sensorBoot;
  tamber::KMCP_FirmwareImage hubAppImage{hubApp.data(), hubApp.size()};
  tamber::KMCP_FirmwareImage hubBootImage{hubBoot.data(), hubBoot.size()};
  tamber::KMCP_FirmwareImage sensorAppImage{sensorApp.data(), sensorApp.size()};
  tamber::KMCP_FirmwareImage sensorBootImage{sensorBoot.data(), sensorBoot.size()};
  // What the simulated hub installs (its defaults).
  tamber::FirmwareVersionParts application{{1, 0, 1, 31}};
  tamber::FirmwareVersionParts bootloader{{1, 0, 0, 9}};
  tamber::KMCP_FirmwareBundle bundle;
};

// Progress may reach its total only in the last event. Writing the bound as i + 1 < size also
// keeps an empty list from wrapping around, as size() - 1 would.
void expectNeverAtTheTotalBeforeTheEnd(const std::vector<ProgressLog::Event>& events) {
  for (std::size_t i = 0; i + 1 < events.size(); ++i)
    EXPECT_LT(events[i].current, events[i].total) << "event " << i;
}

// The update's own debug lines, whatever else the process logs meanwhile.
std::vector<std::string>* capturedLines = nullptr;
// Qt takes a plain function here, which cannot capture anything, so the destination is a global.
// While it is null, messages are dropped.
void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (capturedLines) capturedLines->push_back(text.toStdString());
}

TEST(TamberFirmwareOnTheSimulator, AHubImageTravelsInBlocksAndArrivesWhole) {
  Session s(tamberHub({1, 2}));
  ASSERT_TRUE(s.equipment);
  Firmware firmware;
  ProgressLog progress;
  std::vector<std::string> lines;
  capturedLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  ASSERT_TRUE(s.helper()->UpdateHubFirmware(2, &firmware.bundle, &progress));
  ASSERT_TRUE(progress.WaitForEnd());
  // The old handler goes back first and the pointer is cleared after it, since lines is a local
  // that must not be written to once the test is over.
  qInstallMessageHandler(previous);
  capturedLines = nullptr;

  EXPECT_TRUE(progress.Failures().empty());
  const auto events = progress.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().stage, 7u);
  EXPECT_EQ(events.back().current, events.back().total);
  // Integer division: 4 + 1000 / 512 + 4 = 4 + 1 + 4 = 9.
  EXPECT_EQ(events.back().total, 4u + 1000 / 512 + 4);
  EXPECT_EQ(events.back().unit, 0xC0);
  expectNeverAtTheTotalBeforeTheEnd(events);
  std::vector<std::uint32_t> stages;
  // Runs of the same stage are folded into one entry, so the check fixes the order of the stages
  // but not how many events each one sends.
  for (const auto& e : events)
    if (stages.empty() || stages.back() != e.stage) stages.push_back(e.stage);
  EXPECT_EQ(stages, (std::vector<std::uint32_t>{0, 1, 4, 18, 6, 7}));

  const suitsim::DeviceStatus st = s.hub.status();
  // 1000 bytes travel as blocks of 512 and 488, numbered from 0.
  EXPECT_EQ(st.blockCounters, (std::vector<std::uint16_t>{0, 1}));
  ASSERT_EQ(st.firmwareImages.size(), 1u);
  // 488 is 30 * 16 + 8, so the last eight bytes are the clear tail. Equality shows that the hub
  // undid the cipher and joined the blocks correctly.
  EXPECT_EQ(st.firmwareImages[0], firmware.hubApp);  // a tail under 16 bytes went in clear
  const auto version = s.helper()->GetHubFirmwareVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(static_cast<int>(version->application.parts[3]), 31);

  // Nothing of the key, its reply or the blocks reaches the log: only the update's own lines.
  const std::vector<std::string> expected = {"Kinode Hub Application 开始更新!",
                                             "Kinode Hub Application 升级时生成加密密钥成功!",
                                             "Hub升级成功！"};
  EXPECT_EQ(lines, expected);
}

struct FailureCase {
  const char* what;
  // A bit mask: 1 selects the bootloader, 2 the application, and 0 neither.
  std::uint32_t parts;
  bool dropHubApplication;
  std::vector<suitsim::FaultRule> faults;
  // 7 stands for success; other values are the one stage passed to OnUpdateFailed.
  std::uint32_t stage;
};

TEST(TamberFirmwareOnTheSimulator, HubUpdatesEndAtTheirStage) {
  const FailureCase cases[] = {
      {"nothing to update: stream stopped, versions read back", 0, false, {}, 7},
      {"bootloader only, command 48 refused",
       1,
       false,
       {{suitsim::FaultRule::Refuse, "command-48"}},
       14},
      {"an image the update needs is missing", 2, true, {}, 1},
      {"the hub never takes the application",
       2,
       false,
       {{suitsim::FaultRule::Refuse, "firmware-commit"}},
       18},
      {"the version cannot be read back",
       1 | 2,
       false,
       {{suitsim::FaultRule::NoAck, "hub-version"}},
       16},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(tamberHub({1, 2}));
    ASSERT_TRUE(s.equipment);
    // Connecting first gets the stream going, which the last check of the loop relies on. The
    // faults are added only afterwards, so they cannot disturb the connection itself.
    ASSERT_TRUE(s.helper()->Connect(0));
    ASSERT_TRUE(s.log.WaitFor(1));
    for (const suitsim::FaultRule& fault : c.faults) s.hub.addFault(fault);
    Firmware firmware;
    // Cleared after the constructor has filled the bundle. The missing image has to be noticed
    // before the stream is stopped.
    if (c.dropHubApplication) firmware.bundle.hubApplication = nullptr;
    ProgressLog progress;
    ASSERT_TRUE(s.helper()->UpdateHubFirmware(c.parts, &firmware.bundle, &progress));
    ASSERT_TRUE(progress.WaitForEnd());
    if (c.stage == 7) {
      EXPECT_TRUE(progress.Failures().empty());
      EXPECT_EQ(progress.Events().back().stage, 7u);
    } else {
      // Comparing the whole list also proves that a failure is reported once and not again by
      // later steps.
      EXPECT_EQ(progress.Failures(), (std::vector<std::uint32_t>{c.stage}));
    }
    expectNeverAtTheTotalBeforeTheEnd(progress.Events());
    // A refused bundle leaves the stream as it was.
    EXPECT_EQ(s.helper()->IsTransmitting(), c.dropHubApplication);
  }
}

TEST(TamberFirmwareOnTheSimulator, SensorsTakeTheirImagesAndAreReadBack) {
  Session s(tamberHub({1, 2, 3}));
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->Connect(0));
  ASSERT_TRUE(s.log.WaitFor(1));
  Firmware firmware;
  ProgressLog progress;
  // Each pair is a sensor id and its parts: sensor 1 takes bootloader and application, sensor 3
  // the application only, and sensor 2 is not named.
  ASSERT_TRUE(s.helper()->UpdateSensorsFirmware({{1, 3}, {3, 2}}, &firmware.bundle, &progress));
  ASSERT_TRUE(progress.WaitForEnd());
  EXPECT_TRUE(progress.Failures().empty());
  const auto events = progress.Events();
  // 1030 / 512 + 520 / 512 + 2 * (2 + 4) = 2 + 1 + 12 = 15.
  EXPECT_EQ(events.back().total, 1030u / 512 + 520 / 512 + 2 * (2 + 4));
  expectNeverAtTheTotalBeforeTheEnd(events);
  const suitsim::DeviceStatus st = s.hub.status();
  // Two images and not three: the application goes to the hub once, although two sensors install
  // it. The bootloader travels first.
  ASSERT_EQ(st.firmwareImages.size(), 2u);
  EXPECT_EQ(st.firmwareImages[0], firmware.sensorBoot);
  EXPECT_EQ(st.firmwareImages[1], firmware.sensorApp);
  EXPECT_FALSE(s.helper()->IsTransmitting());
  // Sensor 2 was left out of the update, so nothing is asserted about its version.
  for (const SensorInfo& info : s.helper()->GetSensors())
    if (info.sensorId != 2) {
      EXPECT_EQ(static_cast<int>(info.version.application.parts[3]), 31) << int(info.sensorId);
    }
}

TEST(TamberFirmwareOnTheSimulator, ASensorThatNeverTakesItsBootloaderFailsAfterThreePasses) {
  suitsim::DeviceOptions options = tamberHub({1, 2});
  // Set before the session is built, because the simulated hub takes its options when it is
  // constructed.
  options.tamber.refuseCommit = {2};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  Firmware firmware;
  ProgressLog progress;
  ASSERT_TRUE(s.helper()->UpdateSensorsFirmware({{1, 1}, {2, 1}}, &firmware.bundle, &progress));
  ASSERT_TRUE(progress.WaitForEnd());
  EXPECT_EQ(progress.Failures(), (std::vector<std::uint32_t>{17}));
  std::vector<std::pair<int, std::uint32_t>> commits;
  // Stage 8 marks a sensor that took the image and stage 10 one that did not. Sensor 1 succeeds in
  // the first pass and is not asked again; sensor 2 is tried three times before the update ends
  // with stage 17.
  for (const auto& e : progress.Events())
    if (e.stage == 8 || e.stage == 10) commits.emplace_back(e.unit, e.stage);
  EXPECT_EQ(commits,
            (std::vector<std::pair<int, std::uint32_t>>{{1, 8}, {2, 10}, {2, 10}, {2, 10}}));
}

}  // namespace
