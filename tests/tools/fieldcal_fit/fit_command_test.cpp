// The fieldcal_fit command as a user runs it: synthetic samples written and fitted, rejections
// explained, bad input named, and the exit status of each.
#include "fieldcal_fit/fit_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fieldcal_fit/sample_csv.h"
#include "fieldcal_fit/synthetic_field.h"
#include "support/temp_folder.h"

namespace {

using fieldcal_fit::kExitAccepted;
using fieldcal_fit::kExitBadInput;
using fieldcal_fit::kExitRejected;

struct CommandRun {
  int status;
  std::string out, err;
};

// Calls the command in this process with string streams in place of the console, so status, output
// and errors can be checked separately.
CommandRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = fieldcal_fit::runFitCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// command opens the file.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void writeSamples(const std::string& path, const std::vector<std::int16_t>& values) {
  std::ofstream file(path);
  fieldcal_fit::writeSampleCsv(file, values);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(FitCommand, SynthesizedSamplesFitToTheirTrueDistortion) {
  testsupport::TempFolder folder("fieldcal_fit");
  const std::string path = folder.File("samples.csv");
  const CommandRun written = run({"--synthesize", path, "--seed", "3", "--samples", "700"});
  ASSERT_EQ(written.status, kExitAccepted) << written.err;
  EXPECT_TRUE(contains(written.out, "wrote 700 samples to " + path)) << written.out;

  // The printed true centre and the fitted one agree to a count.
  const fieldcal_fit::Distortion truth = fieldcal_fit::randomDistortion(3);
  const CommandRun fitted = run({path});
  ASSERT_EQ(fitted.status, kExitAccepted) << fitted.out << fitted.err;
  std::istringstream lines(fitted.out);
  std::string line;
  // Without this flag an output with no centre line would pass, because the loop would check
  // nothing.
  bool sawCentre = false;
  while (std::getline(lines, line)) {
    if (line.rfind("centre:", 0) != 0) continue;
    // "centre:" has 7 characters; what follows is read as the x, y and z of the centre.
    std::istringstream numbers(line.substr(7));
    for (int axis = 0; axis < 3; ++axis) {
      double value = 0;
      numbers >> value;
      EXPECT_NEAR(value, truth.centre[axis], 1.0) << line;
    }
    sawCentre = true;
  }
  EXPECT_TRUE(sawCentre) << fitted.out;
  EXPECT_TRUE(contains(fitted.out, "radii:")) << fitted.out;
  EXPECT_TRUE(contains(fitted.out, "matrix:")) << fitted.out;
  EXPECT_TRUE(contains(fitted.out, "0 values removed by the outlier filter")) << fitted.out;
}

TEST(FitCommand, RejectionsSayWhy) {
  testsupport::TempFolder folder("fieldcal_fit");
  const std::string path = folder.File("samples.csv");
  // Samples from a cap only, not from the whole sphere, which leaves many cells of the coverage
  // check empty.
  fieldcal_fit::SampleOptions capOnly;
  capOnly.capAngle = 1.0;
  const fieldcal_fit::Distortion sphere = fieldcal_fit::makeDistortion({0, 0, 0}, {300, 300, 300});
  struct Case {
    std::vector<std::int16_t> values;
    std::vector<std::string> options;
    std::string message;
  };
  // Values come in threes, so 30 values are 10 samples. The 300 equal values are 100 samples at
  // one point: enough in number but without extent, and the filter is switched off for them. Radii
  // of 200 and 300 give the ratio 300 / 200 = 1.50. With --k 2000 the filter leaves nothing to
  // fit.
  const Case cases[] = {
      {fieldcal_fit::synthesizeSamples(sphere, capOnly, 1),
       {},
       "the samples cover the sphere poorly: filled cells per plane "},
      {std::vector<std::int16_t>(30, 7), {}, "too few samples: 10 (30 values)"},
      {std::vector<std::int16_t>(300, 7),
       {"--no-filter"},
       "the samples do not span three dimensions"},
      {fieldcal_fit::synthesizeSamples(fieldcal_fit::makeDistortion({0, 0, 0}, {200, 200, 300}), {},
                                       1),
       {},
       "implausible ellipsoid: its longest radius is 1.50 times its shortest"},
      {fieldcal_fit::synthesizeSamples(sphere, {}, 1),
       {"--k", "2000"},
       "too few samples left after the outlier filter: 0"},
  };
  for (const Case& c : cases) {
    // Opening the file again truncates it, so each case starts with its own samples only.
    writeSamples(path, c.values);
    std::vector<std::string> args = c.options;
    args.push_back(path);
    const CommandRun result = run(args);
    EXPECT_EQ(result.status, kExitRejected) << c.message;
    // A rejection is a result and goes to the normal output; bad input, tested below, goes to the
    // error stream.
    EXPECT_TRUE(contains(result.out, "rejected: " + c.message)) << result.out;
  }
}

TEST(FitCommand, BadInputIsNamed) {
  testsupport::TempFolder folder("fieldcal_fit");
  const std::string path = folder.File("samples.csv");
  writeFile(path, "x,y,z\n1,2,3\n4,5,nan\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Covers both ways to give a value, "--k 1.5" and "--min-cells=x". "-1" after --p0 is taken as
  // its value and refused for its range, not as an unknown option. A lone "--p0" has nothing after
  // it to take.
  const Case cases[] = {
      {{path}, path + ", line 3: \"nan\" is not a finite number"},
      {{folder.File("missing.csv")}, "cannot read"},
      {{}, "no sample file given"},
      {{"--p0"}, "--p0 needs a value"},
      {{"--p0", "-1", path}, "--p0 must be between 0 and"},
      {{"--k", "1.5", path}, "--k needs a whole number"},
      {{"--min-cells=x", path}, "--min-cells needs a number"},
      {{"--frobnicate", path}, "unknown option --frobnicate"},
      {{path, path}, "more than one sample file"},
  };
  for (const Case& c : cases) {
    const CommandRun result = run(c.args);
    EXPECT_EQ(result.status, kExitBadInput) << c.message;
    EXPECT_TRUE(contains(result.err, c.message)) << result.err;
  }
  // A header alone is readable but leaves nothing to fit.
  writeFile(path, "x,y,z\n");
  EXPECT_TRUE(contains(run({path}).err, "holds no samples"));
}

TEST(FitCommand, OptionsReachTheCalibration) {
  testsupport::TempFolder folder("fieldcal_fit");
  const std::string path = folder.File("samples.csv");
  fieldcal_fit::SampleOptions capOnly;
  capOnly.capAngle = 1.0;
  writeSamples(path, fieldcal_fit::synthesizeSamples(
                         fieldcal_fit::makeDistortion({0, 0, 0}, {300, 300, 300}), capOnly, 1));
  // A cap passes once few cells and few samples per cell are asked for.
  EXPECT_EQ(run({path}).status, kExitRejected);
  EXPECT_EQ(run({"--min-cells", "10", path}).status, kExitAccepted);
  EXPECT_EQ(run({"--min-cells=10", "--p0=1", path}).status, kExitAccepted);
}

TEST(FitCommand, HelpDescribesTheCommand) {
  const CommandRun help = run({"--help"});
  // Asking for help counts as success, and the text goes to the normal output.
  EXPECT_EQ(help.status, kExitAccepted);
  EXPECT_TRUE(contains(help.out, "usage: fieldcal_fit"));
  EXPECT_TRUE(contains(help.out, "Exit status: 0 accepted"));
}

}  // namespace
