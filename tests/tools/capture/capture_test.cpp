// kinode-capture against the suit simulator on pseudo-terminals: a Drivara hub and a legacy
// receiver captured for three seconds, their files read back and their samples held against the
// simulator's; and the exit codes of a missing device, a stream that dies and bad usage.
#include <gtest/gtest.h>

#include <assimp/scene.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <assimp/Importer.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CkLib.h"
#include "host_link.h"
#include "simulator_samples.h"
#include "suitsim/device/device.h"

namespace {

// The program's run: exit code, what it printed, and the files it listed.
struct CaptureRun {
  int exitCode = -1;
  QString out;
  QString err;
  QStringList Files(const QString& suffix) const {
    QStringList files;
    bool listing = false;
    for (const QString& line : out.split('\n')) {
      if (line == "files:") listing = true;
      if (listing && line.startsWith("  ") && line.trimmed().endsWith(suffix))
        files << line.trimmed();
    }
    return files;
  }
  long long Pushes() const {
    const auto match = QRegularExpression("(\\d+) frames received while recording").match(out);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
  }
};

// Starts the program; `whileRunning` may act on it (null: just wait for it to end).
CaptureRun capture(const QStringList& arguments,
                   const std::function<void(QProcess&, QString&)>& whileRunning = nullptr) {
  QProcess process;
  process.start(TK_CAPTURE_PROGRAM, arguments);
  CaptureRun run;
  if (!process.waitForStarted(30000)) return run;
  if (whileRunning) whileRunning(process, run.out);
  process.waitForFinished(120000);
  run.out += QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

using capturetest::followsTheSimulator;
using capturetest::readRawText;
using capturetest::TextSample;

std::shared_ptr<const suitsim::Recording> recording(int acceleratorType, int rate = 96) {
  suitsim::Options options;
  options.rate = rate;
  options.postures = {};
  options.clipLength = 2.0;
  options.acceleratorType = acceleratorType;
  return std::make_shared<const suitsim::Recording>(
      suitsim::simulate(suitsim::clipPath("01_01.bvh"), options));
}

struct Bvh {
  double ticksPerSecond = 0;
  unsigned frames = 0;
};

Bvh readBvh(const QString& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path.toStdString(), 0);
  Bvh bvh;
  if (scene == nullptr || scene->mNumAnimations == 0) return bvh;
  const aiAnimation* animation = scene->mAnimations[0];
  bvh.ticksPerSecond = animation->mTicksPerSecond;
  if (animation->mNumChannels > 0) bvh.frames = animation->mChannels[0]->mNumRotationKeys;
  return bvh;
}

int boundSensors(const RawAvatarInfo& avatar) {
  int bound = 0;
  for (int bone = 0; bone < CK_BONE_COUNT; ++bone) bound += avatar.sensorIds[bone] > 0 ? 1 : 0;
  return bound;
}

std::unique_ptr<suitsim::Device> Simulate(suitsim::DeviceOptions options,
                                          std::shared_ptr<const suitsim::Recording> rec) {
  options.loop = true;
  return std::make_unique<suitsim::Device>(options, std::move(rec), suitsim::openPseudoTerminal());
}

TEST(KinodeCapture, ADrivaraHubWithItsSpareIsCapturedIntoRawBvhAndText) {
  // A hub's sensors measure up to 16 g, as the bridge tells the library.
  const auto rec = recording(1);
  suitsim::DeviceOptions options;
  options.spare = true;
  auto hub = Simulate(options, rec);
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const CaptureRun run = capture({"--port", QString::fromStdString(hub->path()), "--seconds", "3",
                                  "--out", out.path(), "--bone", "RightHand"});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("Drivara hub")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("hub firmware version"));
  // However busy the machine, some steps arrive in three seconds.
  const long long pushes = run.Pushes();
  ASSERT_GT(pushes, 10);

  const QStringList raw = run.Files(".raw");
  ASSERT_EQ(raw.size(), 1);
  EXPECT_EQ(QFileInfo(raw[0]).absolutePath(), QDir(out.path()).absolutePath());
  const RawFileInfo* info = CkGetRawFileInfo(raw[0].toLocal8Bit().constData());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->frequency, 120);
  // Every push carries two samples of each sensor: two frames of the recording.
  EXPECT_NEAR(info->frameCount, 2 * pushes, 2);
  ASSERT_EQ(info->avatarCount, 1);
  EXPECT_EQ(boundSensors(info->avatars[0]), 17);

  const QStringList bvh = run.Files(".bvh");
  ASSERT_EQ(bvh.size(), 1);
  const Bvh motion = readBvh(bvh[0]);
  EXPECT_NEAR(motion.ticksPerSecond, 120.0, 0.01);
  // The BVH and text exports start after the raw one and stop before it: a few pushes fewer.
  EXPECT_LE(static_cast<double>(motion.frames), 2.0 * static_cast<double>(pushes) + 2.0);
  EXPECT_GE(static_cast<double>(motion.frames), 2.0 * static_cast<double>(pushes) - 16.0);

  const QStringList text = run.Files(".txt");
  ASSERT_EQ(text.size(), 1);
  const std::vector<TextSample> samples = readRawText(text[0]);
  EXPECT_LE(static_cast<double>(samples.size()), 2.0 * static_cast<double>(pushes) + 2.0);
  EXPECT_GE(static_cast<double>(samples.size()), 2.0 * static_cast<double>(pushes) - 16.0);
  // 128 counts a g at 16 g.
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(followsTheSimulator(samples, *rec, samples.front().sensorId, 128.0));
}

TEST(KinodeCapture, ALegacyReceiverWithTwoActorsIsCapturedIntoRawBvhAndText) {
  // Two actors share the receiver's radio: it streams 48 samples (24 frames) a second.
  const auto rec = recording(0, 48);
  suitsim::DeviceOptions options;
  options.kind = suitsim::DeviceKind::Legacy;
  options.actors = 2;
  auto receiver = Simulate(options, rec);
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const CaptureRun run = capture(
      {"--port", QString::fromStdString(receiver->path()), "--seconds", "3", "--out", out.path()});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("legacy receiver")) << run.out.toStdString();
  // A push is one sensor's frame: 34 of them make a frame of the two actors.
  const long long pushes = run.Pushes();
  ASSERT_GT(pushes, 34 * 4);
  const double frames = static_cast<double>(pushes) / 34.0;

  const QStringList raw = run.Files(".raw");
  ASSERT_EQ(raw.size(), 1);
  const RawFileInfo* info = CkGetRawFileInfo(raw[0].toLocal8Bit().constData());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->frequency, 48);
  EXPECT_NEAR(info->frameCount, 2.0 * frames, 2.0);
  ASSERT_EQ(info->avatarCount, 2);
  EXPECT_EQ(boundSensors(info->avatars[0]), 17);
  EXPECT_EQ(boundSensors(info->avatars[1]), 17);

  const QStringList bvh = run.Files(".bvh");
  ASSERT_EQ(bvh.size(), 2);
  for (const QString& file : bvh) {
    const Bvh motion = readBvh(file);
    EXPECT_NEAR(motion.ticksPerSecond, 48.0, 0.01) << file.toStdString();
    EXPECT_GT(motion.frames, 0u) << file.toStdString();
  }

  const QStringList text = run.Files(".txt");
  ASSERT_EQ(text.size(), 1);
  const std::vector<TextSample> samples = readRawText(text[0]);
  ASSERT_FALSE(samples.empty());
  EXPECT_LE(static_cast<double>(samples.size()), 2.0 * frames + 2.0);
  // 256 counts a g at 8 g.
  EXPECT_TRUE(followsTheSimulator(samples, *rec, samples.front().sensorId, 256.0));
}

TEST(KinodeCapture, NoDeviceAnsweringEndsWithCode3) {
  suitsim::DeviceOptions options;
  options.silent = true;
  auto mute = Simulate(options, devicetest::ShortRecording());
  const CaptureRun run =
      capture({"--port", QString::fromStdString(mute->path()), "--timeout", "2"});
  EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("no device answered within 2 s")) << run.err.toStdString();
}

TEST(KinodeCapture, AStreamThatDiesEndsWithCode4AndItsFilesClosed) {
  suitsim::DeviceOptions options;
  auto hub = Simulate(options, devicetest::ShortRecording());
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const CaptureRun run = capture(
      {"--port", QString::fromStdString(hub->path()), "--seconds", "60", "--out", out.path()},
      [&](QProcess& process, QString& printed) {
        while (!printed.contains("frames received") && process.waitForReadyRead(30000)) {
          printed += QString::fromLocal8Bit(process.readAllStandardOutput());
        }
        hub.reset();  // the simulator dies
      });
  EXPECT_EQ(run.exitCode, 4) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(run.Files(".raw").size(), 1);
  for (const QString& file : run.Files(".bvh") + run.Files(".raw"))
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST(KinodeCapture, BadUsageEndsWithCode2) {
  const std::vector<QStringList> cases = {
      {},
      {"--port"},
      {"--seconds", "3"},
      {"--port", "/nonexistent", "--seconds", "0"},
      {"--port", "/nonexistent", "--timeout", "soon"},
      {"--port", "/nonexistent", "--bone", "Tail"},
      {"--port", "/nonexistent", "--colour", "red"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CaptureRun run = capture(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("usage: kinode-capture")) << run.err.toStdString();
  }
}

}  // namespace
