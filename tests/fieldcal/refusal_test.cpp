// Every way a calibration is refused, through the C interface (false, the results untouched) and
// through the core (the reason).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "calibration_call.h"
#include "fieldcal_fit/synthetic_field.h"
#include "sample_shapes.h"

namespace {

using fieldcal::Verdict;
using fieldcal_test::CalibrationCall;

// Usable as it stands, so in the rows that spoil a call the refusal comes from the change made by
// setUp.
std::vector<std::int16_t> noisySphere() {
  return fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion({120, -340, 75}, {300, 310, 290}), {}, 11);
}

// The filter keeps all 50 copies: the median distance is 0, and each has 49 others at distance 0,
// within 15 to 150. The refusal is thus left to the later check that the samples span space.
std::vector<std::int16_t> repeated(int copies) {
  std::vector<std::int16_t> values;
  fieldcal_test::appendCopies(values, {12, -7, 3}, copies);
  return values;
}

// Of 167 samples the filter keeps 4: 160 equal samples have too many neighbours, 3 others too few.
std::vector<std::int16_t> mostlyRemoved() {
  // Meant for k 3 and a max factor of 10, which allow 3 to 30 neighbours. Each group has at least
  // 3 samples, so the median distance and the radius are 0 and only equal samples count: 159
  // others are too many, 3 are enough, 2 too few.
  std::vector<std::int16_t> values;
  fieldcal_test::appendCopies(values, {0, 0, 0}, 160);
  fieldcal_test::appendCopies(values, {500, 0, 0}, 4);
  fieldcal_test::appendCopies(values, {0, 500, 0}, 3);
  return values;
}

// Steps of (3, -2, 1) are whole numbers, so rounding moves no sample off the line.
std::vector<std::int16_t> line() {
  std::vector<std::int16_t> values;
  for (int i = 0; i < 100; ++i)
    fieldcal_test::append(values, {3.0 * i - 150, 40 - 2.0 * i, 1.0 * i});
  return values;
}

// A cap of about 57 degrees around +z of a sphere.
std::vector<std::int16_t> cap() {
  // No noise and equal radii, so the missing directions are what sets this set apart from a good
  // one.
  fieldcal_fit::SampleOptions options;
  options.noise = 0;
  options.capAngle = 1.0;
  return fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion({100, -50, 30}, {300, 300, 300}), options, 7);
}

// The longest radius is 1.4 times the shortest.
std::vector<std::int16_t> elongated() {
  return fieldcal_fit::synthesizeSamples(
      fieldcal_fit::makeDistortion({10, 20, 30}, {100, 100, 140}), {}, 3);
}

// Four fifths of the samples on one sphere, a fifth on a larger one around the same centre.
std::vector<std::int16_t> twoShells() {
  // No single ellipsoid runs through both shells, as they share a centre but differ in radius, 300
  // against 400.
  std::vector<std::int16_t> values = fieldcal_test::evenSphere(800, 300, {40, 50, 60});
  const std::vector<std::int16_t> outer = fieldcal_test::evenSphere(200, 400, {40, 50, 60});
  values.insert(values.end(), outer.begin(), outer.end());
  return values;
}

// Each ordered comparison with NaN is false, so a check such as "less than 0" alone would let it
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One row of the table. The samples are a function rather than a vector, so they are made when the
// test runs, not when the table is built, and afresh for each of its two calls.
struct Refusal {
  std::string name;
  std::function<std::vector<std::int16_t>()> samples;
  std::function<void(CalibrationCall&)> setUp;
  Verdict verdict;
  // A late refusal may already have written the filter's output, so only the early ones are
  // checked for leaving everything alone.
  bool early;  // refused before anything is written
};

// Rows without a change need a real function, because calling an empty std::function throws.
void none(CalibrationCall&) {}
void noFilter(CalibrationCall& c) { c.input.use_filter = 0; }

// At namespace scope because the call keeps a pointer to it after setUp returns.
const FieldCalFilterParams kFewNeighbours{3, 10.0f, 2.0f};

std::vector<Refusal> refusals() {
  return {
      {"TooFewValues", [] { return std::vector<std::int16_t>(127, 5); }, none,
       Verdict::TooFewValues, true},
      {"NullInput", noisySphere, [](CalibrationCall& c) { c.input.samples = nullptr; },
       Verdict::NullArgument, true},
      {"KeptNull", noisySphere, [](CalibrationCall& c) { c.output.kept = nullptr; },
       Verdict::MissingKeptBuffer, true},
      {"P0NaN", noisySphere, [](CalibrationCall& c) { c.params.p0 = kNaN; }, Verdict::BadParameter,
       true},
      {"P0Negative", noisySphere, [](CalibrationCall& c) { c.params.p0 = -0.5f; },
       Verdict::BadParameter, true},
      {"InlierFractionNaN", noisySphere,
       [](CalibrationCall& c) { c.params.inlier_fraction = kNaN; }, Verdict::BadParameter, true},
      {"InlierFractionNegative", noisySphere,
       [](CalibrationCall& c) { c.params.inlier_fraction = -1.0f; }, Verdict::BadParameter, true},
      {"KZero", noisySphere,
       [](CalibrationCall& c) {
         // Static, since the call reads the filter through this pointer after the lambda has
         // returned; a plain local would be gone by then. The other filter rows do the same.
         static const FieldCalFilterParams filter{0, 10.0f, 2.0f};
         c.input.filter = &filter;
       },
       Verdict::BadParameter, true},
      {"MaxFactorInfinite", noisySphere,
       [](CalibrationCall& c) {
         static const FieldCalFilterParams filter{15, kInfinity, 2.0f};
         c.input.filter = &filter;
       },
       Verdict::BadParameter, true},
      {"RadiusFactorNegative", noisySphere,
       [](CalibrationCall& c) {
         static const FieldCalFilterParams filter{15, 10.0f, -2.0f};
         c.input.filter = &filter;
       },
       Verdict::BadParameter, true},
      {"FewerThanTenLeft", mostlyRemoved,
       [](CalibrationCall& c) { c.input.filter = &kFewNeighbours; }, Verdict::TooFewSamples, false},
      {"NothingLeft", noisySphere,
       [](CalibrationCall& c) {
         // A k of 5000 is a valid setting, so this passes the parameter checks and is refused only
         // once the filter has left too few samples.
         static const FieldCalFilterParams filter{5000, 10.0f, 2.0f};
         c.input.filter = &filter;
       },
       Verdict::TooFewSamples, false},
      {"AllEqual", [] { return repeated(50); }, none, Verdict::NotSpanning, false},
      {"Line", line, noFilter, Verdict::NotSpanning, false},
      {"CircleInAPlane",
       [] {
         // All 300 samples have z 50. The filter stays on and lets them through: the 15th
         // neighbour is about 7 steps along the circle, so twice that distance takes in about 28
         // others.
         return fieldcal_test::flatCircle(300, 300, {200, -100, 50});
       },
       none, Verdict::NotSpanning, false},
      {"Cap", cap, none, Verdict::Coverage, false},
      {"RadiusRatio", elongated, none, Verdict::RadiusRatio, false},
      {"TwoShells", twoShells, noFilter, Verdict::Inliers, false},
  };
}

class Refused : public ::testing::TestWithParam<Refusal> {};

// The C interface gives only true or false, so a second call through the core checks that the
// refusal has the expected reason.
TEST_P(Refused, ThroughTheLibraryAndTheCore) {
  const Refusal& r = GetParam();
  {
    CalibrationCall call(r.samples());
    r.setUp(call);
    // Copied after setUp, which may itself change the output record, as the row without a kept
    // buffer does.
    const FieldCalOutput before = call.output;
    const std::vector<std::int16_t> keptBefore = call.kept;
    EXPECT_FALSE(call.callLibrary());
    // The results are never written by a refusal; an early one writes nothing at all.
    EXPECT_EQ(0, std::memcmp(call.output.matrix, before.matrix, 60));
    if (r.early) {
      EXPECT_EQ(0, std::memcmp(&call.output, &before, sizeof before));
      EXPECT_EQ(call.kept, keptBefore);
    }
  }
  // A new call, because a late refusal may have written to the buffers of the first.
  CalibrationCall call(r.samples());
  r.setUp(call);
  EXPECT_EQ(call.callCore().verdict, r.verdict);
}

// GoogleTest needs each name to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Refused, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

TEST(Refusal, NullRecordsAreRefused) {
  CalibrationCall call(noisySphere());
  EXPECT_FALSE(field_cal(nullptr, &call.output, &call.params));
  EXPECT_FALSE(field_cal(&call.input, nullptr, &call.params));
  EXPECT_FALSE(field_cal(&call.input, &call.output, nullptr));
  // The core reports the null record as a verdict of its own.
  EXPECT_EQ(fieldcal::calibrate(&call.input, &call.output, nullptr).verdict, Verdict::NullArgument);
  // After four refused calls the count still equals the number of input values.
  EXPECT_EQ(call.removed(), static_cast<std::int32_t>(call.values.size()));
}

TEST(Refusal, FilterSettingsAreIgnoredWithoutTheFilter) {
  // Each of the three settings would be refused if the filter were on.
  const FieldCalFilterParams broken{0, kNaN, -1.0f};
  CalibrationCall call(noisySphere());
  call.input.use_filter = 2;  // anything but 1 means no filter
  call.input.filter = &broken;
  EXPECT_TRUE(call.callLibrary());
}

TEST(Refusal, ReasonCarriesItsFigures) {
  CalibrationCall few(mostlyRemoved());
  few.input.filter = &kFewNeighbours;
  EXPECT_EQ(few.callCore().samplesLeft, 4u);
  // 160 + 3 samples are removed, which is 489 values, while samplesLeft above counts samples.
  EXPECT_EQ(few.removed(), 3 * 163);

  CalibrationCall longer(elongated());
  // 140 / 100; the tolerance leaves room for the noise in the samples.
  EXPECT_NEAR(longer.callCore().radiusRatio, 1.4f, 0.01f);

  CalibrationCall capped(cap());
  const fieldcal::Outcome outcome = capped.callCore();
  EXPECT_EQ(outcome.coverage.requiredCells, 40);
  // One count below the required 40 is enough to refuse, so the smallest is the one to look at.
  EXPECT_LT(
      *std::min_element(outcome.coverage.filledCells.begin(), outcome.coverage.filledCells.end()),
      40);

  CalibrationCall bad(noisySphere());
  bad.params.inlier_fraction = -1.0f;
  // Compares the text, not the pointers; the name is that of the field in the C record.
  EXPECT_STREQ(bad.callCore().parameter, "inlier_fraction");
}

}  // namespace
