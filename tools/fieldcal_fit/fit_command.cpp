/*
 * Turns the command line into an Options value, then either writes a synthetic sample file or fits
 * an existing one. parseOptions reports bad options by throwing OptionError, which runFitCommand
 * catches and prints with the usage text; later failures are printed by the chosen path and
 * returned as an exit code. A fit reads the CSV file into interleaved int16 values, hands
 * fieldcal::calibrate buffers sized from their count, and prints the calibration or the reason for
 * its refusal. Help is answered before a file is touched.
 */
#include "fieldcal_fit/fit_command.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "core/calibration.h"
#include "fieldcal_fit/fit_report.h"
#include "fieldcal_fit/number_text.h"
#include "fieldcal_fit/sample_csv.h"
#include "fieldcal_fit/synthetic_field.h"

namespace fieldcal_fit {

namespace {

constexpr const char* kUsage = R"(usage: fieldcal_fit [options] SAMPLES.csv
       fieldcal_fit --synthesize OUT.csv [--seed N] [--samples N] [--noise SIGMA]

Fits the magnetometer samples of one sensor (one "x, y, z" line per sample, whole numbers within
-32768..32767, an optional header line) with fieldcal and prints the hard-iron centre, the
ellipsoid's radii, the correction matrix and the number of values the outlier filter removed, or
why the samples were rejected. The defaults are those of the compass calibration.

Fit options:
  --no-filter            fit every sample (the outlier filter runs by default)
  --k N                  filter: neighbour rank and fewest neighbours (15)
  --max-factor F         filter: most neighbours = ceil(k * F) (10)
  --radius-factor F      filter: radius in median k-th-neighbour distances (2)
  --p0 F                 coverage density factor (0.33; 0 or above 1 means 0.333333)
  --min-cells N          filled cells needed on each principal plane (40; 0 or above 63 means 32)
  --inlier-fraction F    share of samples on the unit sphere after correction (0, meaning 0.9)

Synthetic samples (--synthesize): a random distorted ellipsoid (centre within +-2000, radii 250 to
550 counts, +-8 % per axis, any orientation), printed with the file:
  --seed N               random seed (1)
  --samples N            number of samples (1000)
  --noise SIGMA          Gaussian noise per axis, counts (3)

Exit status: 0 accepted (or samples written), 1 rejected, 2 bad input.
)";

struct Options {
  bool help = false;
  bool useFilter = true;
  // Set by --k, --max-factor and --radius-factor. Only then does fit() pass `filter` to the
  // library; otherwise it passes a null pointer.
  bool customFilter = false;
  FieldCalFilterParams filter{15, 10.0f, 2.0f};
  FieldCalParams params{0.33f, 40, 0.0f};
  std::optional<std::string> synthesize;
  std::uint32_t seed = 1;
  std::size_t samples = 1000;
  double noise = 3.0;
  std::string input;
};

// Not derived from std::exception, so a handler has to name this type, as the one in runFitCommand
// does.
struct OptionError {
  std::string message;
};

// Reads a number option's value: finite, at least `lowest`, whole when asked.
double numberValue(const std::string& name, const std::string& text, double lowest, double highest,
                   bool whole) {
  double value = 0;
  // parseNumber takes "nan", and a NaN would slip through the range test below because both of its
  // comparisons are false.
  if (!parseNumber(text, value) || !std::isfinite(value)) {
    throw OptionError{name + " needs a number, got \"" + text + "\""};
  }
  if (whole && value != std::floor(value)) {
    throw OptionError{name + " needs a whole number, got \"" + text + "\""};
  }
  // Both bounds are inclusive. They also keep the callers' casts to float and to the integer types
  // defined, since converting a double outside the target's range is not.
  if (value < lowest || value > highest) {
    std::ostringstream range;
    range << name << " must be between " << lowest << " and " << highest << ", got " << text;
    throw OptionError{range.str()};
  }
  return value;
}

Options parseOptions(const std::vector<std::string>& args) {
  // Both limits are exact as doubles, so the largest value of each type is itself still accepted.
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kUint32Max = std::numeric_limits<std::uint32_t>::max();
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> attached;
    // Only arguments starting with "--" are split, so a sample path containing '=' stays whole.
    // "--k=20" gives the name "--k" and the value "20"; the split is at the first '=', so
    // "--synthesize=a=b.csv" names the file a=b.csv.
    if (const std::size_t equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // Advances `i` when the value is a separate argument, so call it at most once per option. The
    // next argument is taken even when it starts with a dash: "--noise -1" ends in the range
    // error, not in "unknown option -1".
    const auto value = [&]() -> std::string {
      if (attached) return *attached;
      if (i + 1 >= args.size()) throw OptionError{name + " needs a value"};
      return args[++i];
    };
    if (name == "-h" || name == "--help") {
      o.help = true;
    } else if (name == "--no-filter") {
      o.useFilter = false;
    } else if (name == "--k") {
      o.filter.k = static_cast<std::uint32_t>(numberValue(name, value(), 1, kUint32Max, true));
      o.customFilter = true;
    } else if (name == "--max-factor") {
      o.filter.max_factor = static_cast<float>(numberValue(name, value(), 0, kFloatMax, false));
      o.customFilter = true;
    } else if (name == "--radius-factor") {
      o.filter.radius_factor = static_cast<float>(numberValue(name, value(), 0, kFloatMax, false));
      o.customFilter = true;
    } else if (name == "--p0") {
      o.params.p0 = static_cast<float>(numberValue(name, value(), 0, kFloatMax, false));
    } else if (name == "--min-cells") {
      o.params.min_cells =
          static_cast<std::uint32_t>(numberValue(name, value(), 0, kUint32Max, true));
    } else if (name == "--inlier-fraction") {
      o.params.inlier_fraction =
          static_cast<float>(numberValue(name, value(), 0, kFloatMax, false));
    } else if (name == "--synthesize") {
      o.synthesize = value();
    } else if (name == "--seed") {
      o.seed = static_cast<std::uint32_t>(numberValue(name, value(), 0, kUint32Max, true));
    } else if (name == "--samples") {
      o.samples = static_cast<std::size_t>(numberValue(name, value(), 1, 10000000, true));
    } else if (name == "--noise") {
      o.noise = numberValue(name, value(), 0, 10000, false);
    } else if (name.size() > 1 && name[0] == '-') {
      // A lone "-" does not get here: it is one character long and falls through to be taken as a
      // file name.
      throw OptionError{"unknown option " + name};
    } else if (o.input.empty()) {
      o.input = name;
    } else {
      throw OptionError{"more than one sample file: " + o.input + " and " + name};
    }
  }
  // Checked after the loop because options and the file may come in any order. --help waives the
  // sample file, but an invalid option beside it has already been thrown as an error.
  if (!o.help && !o.synthesize && o.input.empty()) throw OptionError{"no sample file given"};
  if (o.synthesize && !o.input.empty()) {
    throw OptionError{"--synthesize writes a file; fit it in a second call"};
  }
  return o;
}

// Leaves the stream in scientific notation with six digits. A negative entry with a two-digit
// exponent, such as -1.234567e-03, takes 13 characters, so the width of 14 keeps a blank between
// columns.
void printMatrix(std::ostream& out, const Eigen::Matrix3d& m) {
  out << std::scientific << std::setprecision(6);
  for (int row = 0; row < 3; ++row) {
    out << "  " << std::setw(14) << m(row, 0) << std::setw(14) << m(row, 1) << std::setw(14)
        << m(row, 2) << '\n';
  }
}

// The one seed starts both the distortion's generator and the samples' generator, so seed, count
// and noise together determine the file for a given standard library.
int synthesize(const Options& o, std::ostream& out, std::ostream& err) {
  const Distortion distortion = randomDistortion(o.seed);
  SampleOptions sampling;
  sampling.count = o.samples;
  sampling.noise = o.noise;
  const std::vector<std::int16_t> values = synthesizeSamples(distortion, sampling, o.seed);
  std::ofstream file(*o.synthesize);
  writeSampleCsv(file, values);
  // Closing flushes what is still buffered and records a failure in the stream state, so the
  // single test below covers a failed open, write or flush. Testing before the close could miss a
  // full disk.
  file.close();
  if (!file) {
    err << "fieldcal_fit: cannot write " << *o.synthesize << '\n';
    return kExitBadInput;
  }
  const Eigen::Vector3d radii = distortion.radii();
  // The noise goes out before std::fixed is applied, so on a stream with default formatting 3.0
  // reads as "3", while the centre and radii get three decimals.
  out << "wrote " << o.samples << " samples to " << *o.synthesize << " (seed " << o.seed
      << ", noise " << o.noise << " counts)\n"
      << std::fixed << std::setprecision(3) << "true centre: " << distortion.centre[0] << ' '
      << distortion.centre[1] << ' ' << distortion.centre[2] << '\n'
      << "true radii:  " << radii[0] << ' ' << radii[1] << ' ' << radii[2] << '\n'
      << "true matrix:\n";
  printMatrix(out, distortion.correction());
  return kExitAccepted;
}

int fit(const Options& o, std::ostream& out, std::ostream& err) {
  std::ifstream file(o.input);
  if (!file) {
    err << "fieldcal_fit: cannot read " << o.input << '\n';
    return kExitBadInput;
  }
  const SampleFile samples = readSampleCsv(file);
  if (!samples.ok()) {
    err << "fieldcal_fit: " << o.input << ", line " << samples.errorLine << ": " << samples.error
        << '\n';
    return kExitBadInput;
  }
  // A file with only a header or blank lines reads without an error, so emptiness needs its own
  // test.
  if (samples.values.empty()) {
    err << "fieldcal_fit: " << o.input << " holds no samples\n";
    return kExitBadInput;
  }
  // Counts values, not samples: 1000 samples give 3000. The library's input record takes this
  // count as 32 bits, hence the check before the cast below.
  const std::size_t count = samples.values.size();
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    err << "fieldcal_fit: " << o.input << " holds more samples than one call takes\n";
    return kExitBadInput;
  }
  // Every value could end up in any one of the first three buffers, so each has room for all of
  // them; residuals has one entry per sample, 1000 for 3000 values. `output` holds bare pointers
  // into these vectors, so they must stay alive and unresized until the result is printed.
  std::vector<std::int16_t> kept(count), rejected(count);
  std::vector<float> calibrated(count), residuals(count / 3);
  const FieldCalInput input{samples.values.data(), static_cast<std::uint32_t>(count),
                            static_cast<std::uint8_t>(o.useFilter ? 1 : 0),
                            o.customFilter ? &o.filter : nullptr};
  // The braces zero the whole record, so fields not assigned below hold no leftover values when
  // the library gets it.
  FieldCalOutput output{};
  output.kept = kept.data();
  output.rejected = rejected.data();
  output.calibrated = calibrated.data();
  output.residuals = residuals.data();
  const fieldcal::Outcome outcome = fieldcal::calibrate(&input, &output, &o.params);
  if (outcome.accepted()) {
    printCalibration(out, output, outcome);
    return kExitAccepted;
  }
  // A refusal is a result of the command, so it goes to `out`; `err` is kept for unusable input.
  out << "rejected: " << describeRefusal(outcome, count) << '\n';
  // A bad parameter comes from the options rather than the samples, so it shares the bad-input
  // status 2; every other refusal returns 1.
  return outcome.verdict == fieldcal::Verdict::BadParameter ? kExitBadInput : kExitRejected;
}

}  // namespace

// The try block covers parsing alone, so the usage text follows option errors but not errors about
// a file's contents.
int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = parseOptions(args);
  } catch (const OptionError& e) {
    err << "fieldcal_fit: " << e.message << "\n\n" << kUsage;
    return kExitBadInput;
  }
  if (options.help) {
    out << kUsage;
    return kExitAccepted;
  }
  return options.synthesize ? synthesize(options, out, err) : fit(options, out, err);
}

}  // namespace fieldcal_fit
