// kinode-capture against the suit simulator on pseudo-terminals: a Drivara hub and a legacy
// receiver captured for three seconds, their files read back and their samples held against the
// simulator's; and the exit codes of a missing device, a stream that dies, bad usage, and files
// that cannot be written (a folder closed to the program, a file-size limit standing for a full
// disk) or that never got a frame.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <assimp/scene.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <assimp/Importer.hpp>
#include <cmath>
#include <csignal>
#include <functional>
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

// What the program's process may not do, set in the child before the program starts.
struct Limits {
  // Largest file it may write, in bytes (-1: no limit); a write past it fails as on a full disk.
  long long fileSize = -1;
  // Without the power of an administrator to write where the permissions forbid it, so that a
  // folder closed to writing is closed to the program too when the tests run as root.
  bool obeyPermissions = false;
};

class LimitedProcess : public QProcess {
 public:
  explicit LimitedProcess(Limits limits) : limits_(limits) {}

 protected:
  void setupChildProcess() override {
    if (limits_.fileSize >= 0) {
      const rlimit limit{static_cast<rlim_t>(limits_.fileSize),
                         static_cast<rlim_t>(limits_.fileSize)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the program
    }
    if (limits_.obeyPermissions) {
      // Dropped from the bounding set, they are gone once the program is executed.
      ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
      ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
  }

 private:
  Limits limits_;
};

// Starts the program; `whileRunning` may act on it (null: just wait for it to end).
CaptureRun capture(const QStringList& arguments,
                   const std::function<void(QProcess&, QString&)>& whileRunning = nullptr,
                   Limits limits = {}) {
  LimitedProcess process(limits);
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
      // The timers count milliseconds in an int: 2147484 s would overflow it.
      {"--port", "/nonexistent", "--seconds", "2147484"},
      {"--port", "/nonexistent", "--timeout", "2147484"},
      {"--port", "/nonexistent", "--timeout", "99999999999"},
      {"--port", "/nonexistent", "--seconds", "-3"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CaptureRun run = capture(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("usage: kinode-capture")) << run.err.toStdString();
  }
}

TEST(KinodeCapture, HelpListsTheExitCodes) {
  const CaptureRun run = capture({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* line :
       {"0  done", "2  bad usage", "3  no device", "4  the stream stopped", "5  could not write"})
    EXPECT_TRUE(run.out.contains(line)) << line << "\n" << run.out.toStdString();
}

// Files in the folder whose names end so.
QStringList filesIn(const QString& folder, const QString& suffix) {
  QStringList found;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
    if (file.fileName().endsWith(suffix)) found << file.fileName();
  return found;
}

// A hub that answers and connects but whose sensors send nothing; gone once the capture has
// started its files.
CaptureRun lostBeforeTheFirstFrame(const QString& folder) {
  suitsim::DeviceOptions options;
  options.missingSensorRate = 1.0;
  auto hub = Simulate(options, devicetest::ShortRecording());
  return capture(
      {"--port", QString::fromStdString(hub->path()), "--seconds", "60", "--out", folder},
      [&](QProcess& process, QString& printed) {
        while (!printed.contains("actor ") && process.waitForReadyRead(30000))
          printed += QString::fromLocal8Bit(process.readAllStandardOutput());
        hub.reset();
      });
}

CaptureRun streamFor3Seconds(const QString& folder, Limits limits) {
  auto hub = Simulate({}, recording(1));
  return capture({"--port", QString::fromStdString(hub->path()), "--seconds", "3", "--out", folder},
                 nullptr, limits);
}

struct ExitCase {
  const char* name;
  std::function<CaptureRun(const QString& folder)> run;
  int code;
  const char* said;  // on standard error, or on standard output when it starts with "out:"
  // Further checks of the run and of what it left in the folder.
  std::function<void(const CaptureRun&, const QString& folder)> check;
};

std::vector<ExitCase> exitCases() {
  return {
      {"an output folder closed to writing",
       [](const QString& folder) {
         ::chmod(folder.toLocal8Bit().constData(), 0555);
         return streamFor3Seconds(folder, {-1, true});
       },
       5, "Permission denied",
       [](const CaptureRun& run, const QString& folder) {
         EXPECT_TRUE(run.err.contains("could not write the raw recording"))
             << run.err.toStdString();
         EXPECT_TRUE(run.out.contains("no file was written")) << run.out.toStdString();
         EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
       }},
      {"an output folder that cannot be made",
       [](const QString& folder) {
         QFile file(folder + "/plain");
         file.open(QIODevice::WriteOnly);
         file.close();
         return capture({"--port", "/nonexistent", "--out", folder + "/plain/sub"});
       },
       5, "cannot create the folder", nullptr},
      {"a disk that fills while recording",
       [](const QString& folder) {
         return streamFor3Seconds(folder, {64 * 1024, false});
       },
       5, "File too large",
       [](const CaptureRun& run, const QString& folder) {
         // The raw recording keeps what it wrote and can be read; the BVH file never came, and
         // the lines it was made from are gone.
         const QStringList raw = run.Files(".raw");
         ASSERT_EQ(raw.size(), 1) << run.out.toStdString() << run.err.toStdString();
         const RawFileInfo* info = CkGetRawFileInfo(raw[0].toLocal8Bit().constData());
         ASSERT_NE(info, nullptr);
         EXPECT_GT(info->frameCount, 0);
         EXPECT_TRUE(run.err.contains(raw[0])) << "the raw recording is named as cut short";
         EXPECT_TRUE(run.Files(".bvh").isEmpty());
         EXPECT_TRUE(filesIn(folder, ".bvh").isEmpty());
         for (const QString& file : filesIn(folder, ".txt"))
           EXPECT_FALSE(file.startsWith("BVHData")) << file.toStdString() << " is left";
         EXPECT_TRUE(filesIn(folder, ".part").isEmpty());
         for (const QString& file : run.Files("")) EXPECT_TRUE(QFileInfo::exists(file));
       }},
      {"a device lost before its first frame", lostBeforeTheFirstFrame, 4,
       "out:no file was written: no frame was recorded",
       [](const CaptureRun& run, const QString&) {
         EXPECT_TRUE(run.Files("").isEmpty()) << run.out.toStdString();
         EXPECT_FALSE(run.out.contains("files:"));
       }},
  };
}

TEST(KinodeCapture, ExitCodesTellWhatBecameOfTheFiles) {
  for (const ExitCase& c : exitCases()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const CaptureRun run = c.run(out.path());
    ::chmod(out.path().toLocal8Bit().constData(), 0700);  // for the folder's removal
    EXPECT_EQ(run.exitCode, c.code) << run.out.toStdString() << run.err.toStdString();
    const QString said = QString::fromUtf8(c.said);
    if (said.startsWith("out:")) {
      EXPECT_TRUE(run.out.contains(said.mid(4))) << run.out.toStdString();
    } else {
      EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
    }
    if (c.check) c.check(run, out.path());
  }
}

}  // namespace
