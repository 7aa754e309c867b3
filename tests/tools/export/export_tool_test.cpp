// kinode-export as a user runs it: on a recording of two simulated suits made through the solver
// layer, every available format is written and read back; bad command lines, a missing recording,
// an existing file and a format without a writer end with their exit codes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <string>

#include <gtest/gtest.h>

#include "recordings/recording_rig.h"
#include "support/assimp_motion.h"

namespace {

using testsupport::readAssimpMotion;

// code stays -1 when the program did not start or did not finish in time, which differs from the
// exit codes the tests expect.
struct ToolRun {
  int code = -1;
  QString out;
  QString err;
};

ToolRun runTool(const QStringList& arguments) {
  QProcess process;
  process.start(TK_EXPORT_PROGRAM, arguments);
  ToolRun run;
  // Five minutes at most. A program that cannot be started also ends up here, so the caller sees
  // code -1 and empty texts instead of a hanging test. While waiting, QProcess collects both
  // output streams, so a long output does not block the program.
  if (!process.waitForFinished(300000)) return run;
  run.code = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// One recording of two moving actors for every test of the program.
class ExportTool : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The tests share the recording, so they may read
  // it but must not change it; the rig is kept until the last test has ended.
  static void SetUpTestSuite() {
    rig = new appsolvertest::RecordingRig;
    recording = new QString(QString::fromStdString(rig->Record(2)));
  }
  static void TearDownTestSuite() {
    delete recording;
    delete rig;
  }
  void SetUp() override {
    // The folder belongs to the fixture object, so each test writes into its own. The path ends
    // with a slash, and names can be appended to it directly.
    out = QString::fromStdString(folder.WithSlash());
    // Only the last suffix is cut off: "a.b.raw" would give "a.b". The names of the written files
    // start with this.
    base = QFileInfo(*recording).completeBaseName();
  }

  static appsolvertest::RecordingRig* rig;
  static QString* recording;
  testsupport::TempFolder folder{"export-tool"};
  QString out;
  QString base;
};

appsolvertest::RecordingRig* ExportTool::rig = nullptr;
QString* ExportTool::recording = nullptr;

// The numbers of each line of a text file that holds numbers only (a header line is left out).
std::vector<std::vector<double>> numberLines(const QString& path) {
  QFile file(path);
  std::vector<std::vector<double>> lines;
  // An unreadable file gives no lines, which then fails the caller's line count.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
  while (!file.atEnd()) {
    const QStringList words =
        QString::fromUtf8(file.readLine()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // Without this a blank line would count as numeric, since allNumbers starts true and no word
    // would clear it.
    if (words.isEmpty()) continue;
    std::vector<double> numbers;
    bool allNumbers = true;
    for (const QString& word : words) {
      bool ok = false;
      numbers.push_back(word.toDouble(&ok));
      // One word that is not a number drops the whole line, so a header with some numbers in it is
      // left out too.
      allNumbers = allNumbers && ok;
    }
    if (allNumbers) lines.push_back(numbers);
  }
  return lines;
}

TEST_F(ExportTool, WritesEveryAvailableFormatForEachActor) {
  // A format can be given by its number or by its full name, and both ways are tried. A columns
  // value of 0 means the width is not checked.
  const struct {
    const char* format;
    const char* suffix;
    const char* kind;  // "motion" read by Assimp, "numbers" parsed
    std::size_t columns;
  } cases[] = {
      {"1", ".bvh", "motion", 0},
      {"2", "_biped.bvh", "motion", 0},
      {"3", ".bvh", "motion", 0},
      {"4", ".calc", "numbers", 0},
      {"5", ".txt", "numbers", 3},
      {"9", ".fbx", "motion", 0},
      {"FBX ascii (*.fbx)", ".fbx", "motion", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Each case gets a folder of its own. Several formats share a suffix, and the count of written
    // files below must see this run's files only.
    const QString dir = out + QString::number(n++);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Both ends of the range count: 5 to 44 is 44 - 5 + 1 = 40 frames.
    const ToolRun run = runTool({*recording, "--out", dir, "--format", c.format, "--from", "5",
                                 "--to", "44", "--rotation", "ZXY", "--tpose", "head"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("progress 100%")) << run.out.toStdString();
    QStringList written = QDir(dir).entryList(QDir::Files);
    written.sort();
    // One file for each of the two recorded actors.
    ASSERT_EQ(written.size(), 2) << written.join(" ").toStdString();
    for (const QString& file : written) {
      EXPECT_TRUE(file.startsWith(base + "Char")) << file.toStdString();
      EXPECT_TRUE(file.endsWith(c.suffix)) << file.toStdString();
      // The program prints paths with the platform's separators, while Qt uses forward slashes.
      EXPECT_TRUE(run.out.contains("wrote " + QDir::toNativeSeparators(dir + "/" + file)));
      const QString path = dir + "/" + file;
      if (std::string(c.kind) == "motion") {
        const testsupport::AssimpMotion motion = readAssimpMotion(path.toStdString());
        EXPECT_EQ(motion.error, "") << file.toStdString();
        // 40 frames; the processed BVH adds its head T-pose frame. The library's own BVH export
        // (behind BVH, biped and FBX) may write a few frames past the range's end.
        if (std::string(c.format) == "3") {
          EXPECT_EQ(motion.frames, 41u) << file.toStdString();
        } else {
          EXPECT_GE(motion.frames, 40u) << file.toStdString();
          EXPECT_LE(motion.frames, 48u) << file.toStdString();
        }
        EXPECT_GT(motion.joints.size(), 15u);
      } else {
        const auto lines = numberLines(path);
        // Only a lower bound, one line per frame; numeric lines beyond the 40 are accepted.
        EXPECT_GE(lines.size(), 40u) << file.toStdString();
        // front() on an empty list is undefined, and the check above does not stop the test when
        // it fails.
        if (c.columns != 0 && !lines.empty()) {
          EXPECT_EQ(lines.front().size(), c.columns);
        }
      }
    }
  }
}

TEST_F(ExportTool, ListsTheFormatsAndTellsItsUse) {
  const ToolRun list = runTool({"--list-formats"});
  EXPECT_EQ(list.code, 0);
  // Dropping empty parts removes the one after the last newline. Line i then describes format i +
  // 1, so lines[5] is number 6.
  const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], "1  Biovision BVH(*.bvh)");
  EXPECT_EQ(lines[5], "6  FBX 6.0 ascii (*.fbx)  (not available)");
  EXPECT_EQ(lines[8], "9  FBX binary (*.fbx)");
  EXPECT_EQ(lines[10], "11  FBX encrypted (*.fbx)  (not available)");
  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: kinode-export RECORDING.raw --out DIR"));
  EXPECT_TRUE(help.out.contains("Exit codes: 0 written, 2 bad usage"));
}

TEST_F(ExportTool, EndsWithTheExitCodeOfWhatWentWrong) {
  // The name the first actor's file gets, planted in the folder beforehand.
  const QString probe = out + "probe";
  ASSERT_TRUE(QDir().mkpath(probe));
  // A real run tells the file name, so the test need not know how it is made. No format is given
  // here or in the "existing file" case below, so both use the default and get the same name.
  ASSERT_EQ(runTool({*recording, "--out", probe, "--to", "3"}).code, 0);
  // Sorted by name, so front() is the first actor's file.
  const QStringList probed = QDir(probe).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(probed.size(), 2);
  const QString first = probed.front();
  // Planted in out itself, where the cases below write, not in the probe folder. Its text also
  // serves as the file that is not a recording.
  QFile taken(out + first);
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("mine");
  taken.close();
  const QString missing = out + "none.raw";
  // Code 2 stands for a bad command line, 3 for a recording that cannot be opened, 4 for trouble
  // with the output folder or file, 5 for a format without a writer. The list has 11 formats, so
  // "12" is the first number past its end.
  const struct {
    const char* what;
    QStringList arguments;
    int code;
    QString message;
  } cases[] = {
      {"no arguments", {}, 2, "no recording given"},
      {"no out", {*recording}, 2, "no --out folder given"},
      {"unknown format", {*recording, "--out", out, "--format", "12"}, 2, "unknown format: 12"},
      {"bad rotation", {*recording, "--out", out, "--rotation", "XXY"}, 2, "--rotation takes"},
      {"bad tpose", {*recording, "--out", out, "--tpose", "middle"}, 2, "--tpose takes"},
      {"unknown option", {*recording, "--out", out, "--fast"}, 2, "unknown option: --fast"},
      {"range beyond", {*recording, "--out", out, "--to", "999999"}, 2, "out of the recording"},
      {"missing recording", {missing, "--out", out}, 3, "cannot be opened"},
      {"not a recording", {out + first, "--out", out}, 3, "cannot be opened"},
      {"existing file", {*recording, "--out", out}, 4, first + " exists already"},
      {"missing folder", {*recording, "--out", out + "no/such"}, 4, "does not exist"},
      {"FBX 6.0", {*recording, "--out", out, "--format", "7"}, 5, "is not available"},
      {"encrypted",
       {*recording, "--out", out, "--format", "FBX encrypted (*.fbx)"},
       5,
       "is not available"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << c.what << ": " << run.err.toStdString();
  }
  // The user's file stays; nothing else was written.
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  // The refused run must not have truncated or replaced the file.
  EXPECT_EQ(taken.readAll(), "mine");
  // QDir::Files leaves out folders, so probe does not appear here. A single name also proves that
  // no failed case left a file for the second actor.
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{first});
}

}  // namespace
