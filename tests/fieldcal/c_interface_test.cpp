// The C interface as a caller in another language sees it: records laid out byte by byte at
// their documented offsets, the version words, and which outputs a call writes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "calibration_call.h"
#include "fieldcal/fieldcal.h"
#include "fieldcal_fit/synthetic_field.h"

namespace {

// Supplies the 900 samples, 2700 values, that the calibration tests here share; the fixed seed 42
// makes every call return the same ones, so results of separate calls can be compared exactly. One
// test builds the records from raw bytes and holds the answer against CalibrationCall, which fills
// the declared structs. The others change a pointer or the input of a CalibrationCall and look at
// its buffers after the call.
std::vector<std::int16_t> distortedSamples() {
  fieldcal_fit::SampleOptions options;
  options.count = 900;
  return fieldcal_fit::synthesizeSamples(fieldcal_fit::randomDistortion(42), options, 42);
}

// Callers name T explicitly because it sets how many bytes are stored. Copying with memcpy keeps
// this valid at offsets that are not aligned for T.
template <typename T>
void put(std::uint8_t* record, std::size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

template <typename T>
T get(const std::uint8_t* record, std::size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

TEST(RecordLayout, CallWithRecordsBuiltFromBytes) {
  const std::vector<std::int16_t> samples = distortedSamples();
  std::vector<std::int16_t> kept(samples.size()), rejected(samples.size());
  std::vector<float> calibrated(samples.size()), residuals(samples.size() / 3);

  // Each record starts at an odd address: a packed record has no alignment.
  alignas(8) std::array<std::uint8_t, 1 + 12> filterBytes{};
  // 21 bytes is 8 + 4 + 1 + 8: the filter pointer follows the one-byte flag directly at offset 13.
  // The sizes and offsets assume 8-byte pointers.
  alignas(8) std::array<std::uint8_t, 1 + 21> inputBytes{};
  alignas(8) std::array<std::uint8_t, 1 + 12> paramBytes{};
  // 96 bytes: nine matrix floats to 36, radii to 48, centre to 60, two pointers to 76, the removed
  // count to 80, then two more pointers.
  alignas(8) std::array<std::uint8_t, 1 + 96> outputBytes{};
  std::uint8_t* filter = filterBytes.data() + 1;
  std::uint8_t* input = inputBytes.data() + 1;
  std::uint8_t* params = paramBytes.data() + 1;
  std::uint8_t* output = outputBytes.data() + 1;
  // The reference call passes a null filter, so the exact comparisons below also require these
  // three settings to act like the defaults.
  put<std::uint32_t>(filter, 0, 15);
  put<float>(filter, 4, 10.0f);
  put<float>(filter, 8, 2.0f);
  put<const std::int16_t*>(input, 0, samples.data());
  put<std::uint32_t>(input, 8, static_cast<std::uint32_t>(samples.size()));
  put<std::uint8_t>(input, 12, 1);
  put<const std::uint8_t*>(input, 13, filter);
  put<float>(params, 0, 0.33f);
  put<std::uint32_t>(params, 4, 40);
  put<float>(params, 8, 0.0f);
  put<std::int16_t*>(output, 60, kept.data());
  put<std::int16_t*>(output, 68, rejected.data());
  // Starts at -1 so that the 0 expected afterwards can only come from the call.
  put<std::int32_t>(output, 76, -1);
  put<float*>(output, 80, calibrated.data());
  put<float*>(output, 88, residuals.data());

  ASSERT_TRUE(field_cal(reinterpret_cast<const FieldCalInput*>(input),
                        reinterpret_cast<FieldCalOutput*>(output),
                        reinterpret_cast<const FieldCalParams*>(params)));

  // The same call through the declared records gives the same bytes.
  fieldcal_test::CalibrationCall reference(samples);
  ASSERT_TRUE(reference.callLibrary());
  const Eigen::Matrix3f m = reference.matrix();
  // The record holds the matrix row by row: i = 5 reads offset 20 and is compared with m(1, 2).
  for (int i = 0; i < 9; ++i) EXPECT_EQ(get<float>(output, 4 * i), m(i / 3, i % 3)) << "m" << i;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get<float>(output, 36 + 4 * i), reference.radii()[i]) << "radius " << i;
    EXPECT_EQ(get<float>(output, 48 + 4 * i), reference.centre()[i]) << "centre " << i;
  }
  EXPECT_EQ(get<std::int32_t>(output, 76), 0);
  // The call fills the caller's buffer and must leave the pointer in the record as it was.
  EXPECT_EQ(get<std::int16_t*>(output, 60), kept.data());
  EXPECT_EQ(kept, samples);
  EXPECT_EQ(calibrated, reference.calibrated);
  EXPECT_EQ(residuals, reference.residuals);
}

TEST(VersionWords, WrittenWherePointersAreGiven) {
  int first = 0, second = 0;
  EXPECT_TRUE(get_lib_ver_info(&first, &second));
  EXPECT_EQ(first, 0x4000001);
  EXPECT_EQ(second, 0x1000001);

  // Reset to a value that is neither version word, so results left from the first call cannot
  // satisfy the checks.
  first = second = 7;
  EXPECT_TRUE(get_lib_ver_info(&first, nullptr));
  EXPECT_EQ(first, 0x4000001);
  EXPECT_TRUE(get_lib_ver_info(nullptr, &second));
  EXPECT_EQ(second, 0x1000001);
  EXPECT_FALSE(get_lib_ver_info(nullptr, nullptr));
}

TEST(PerSampleOutputs, WrittenOnlyWhenBothBuffersAreGiven) {
  struct Case {
    bool calibrated, residuals;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    fieldcal_test::CalibrationCall call(distortedSamples());
    // Only the record's pointer is cleared. The vector keeps its fill value, so the checks below
    // can still read it and see that nothing was written.
    if (!c.calibrated) call.output.calibrated = nullptr;
    if (!c.residuals) call.output.residuals = nullptr;
    ASSERT_TRUE(call.callLibrary());
    const bool written = c.calibrated && c.residuals;
    EXPECT_EQ(call.calibrated[0] != fieldcal_test::kUnwrittenFloat, written);
    EXPECT_EQ(call.residuals[0] != fieldcal_test::kUnwrittenFloat, written);
  }
}

TEST(PerSampleOutputs, CalibratedSamplesAreTheCorrectedOnes) {
  fieldcal_test::CalibrationCall call(distortedSamples());
  ASSERT_TRUE(call.callLibrary());
  const Eigen::Matrix3f m = call.matrix();
  for (std::size_t i = 0; i < call.values.size() / 3; ++i) {
    // Reads kept rather than values, as the calibrated triples are compared index by index with
    // the samples the call kept.
    const Eigen::Vector3f sample(call.kept[3 * i], call.kept[3 * i + 1], call.kept[3 * i + 2]);
    const Eigen::Vector3f expected = m * (sample - call.centre());
    const Eigen::Vector3f written(call.calibrated[3 * i], call.calibrated[3 * i + 1],
                                  call.calibrated[3 * i + 2]);
    ASSERT_TRUE(written.isApprox(expected, 1e-5f)) << "sample " << i;
    // Tighter than the 0.9 to 1.1 inlier band: every sample of this low-noise set must land within
    // 0.05 of the unit sphere.
    EXPECT_NEAR(written.norm(), 1.0f, 0.05f);
  }
}

TEST(Samples, ATrailingValueIsIgnored) {
  std::vector<std::int16_t> values = distortedSamples();
  fieldcal_test::CalibrationCall whole(values);
  // Makes 2701 values, so the last one belongs to no complete triple; the fit must equal that of
  // the 2700 exactly.
  values.push_back(12345);
  fieldcal_test::CalibrationCall trailing(values);
  ASSERT_TRUE(whole.callLibrary());
  ASSERT_TRUE(trailing.callLibrary());
  EXPECT_EQ(trailing.matrix(), whole.matrix());
  EXPECT_EQ(trailing.centre(), whole.centre());
  EXPECT_EQ(trailing.kept, values);  // kept receives the input as given
}

TEST(Samples, KeptMayBeTheSamplesThemselves) {
  std::vector<std::int16_t> values = distortedSamples();
  const std::vector<std::int16_t> original = values;
  fieldcal_test::CalibrationCall reference(values);
  ASSERT_TRUE(reference.callLibrary());
  fieldcal_test::CalibrationCall inPlace(values);
  // Input and output now share one buffer, so the call must not overwrite values it has yet to
  // read. The separate reference call shows whether sharing changed the fit.
  inPlace.output.kept = inPlace.values.data();
  ASSERT_TRUE(inPlace.callLibrary());
  EXPECT_EQ(inPlace.values, original);
  EXPECT_EQ(inPlace.matrix(), reference.matrix());
}

}  // namespace
