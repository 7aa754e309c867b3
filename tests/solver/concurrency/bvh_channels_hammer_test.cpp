// Avatars converting their frames on threads of their own at once: the relaxed finger pose they
// share is built once, by whichever converter needs it first, and every thread reads the same
// channels a converter on its own computes.
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ck/base/euler_converter.h"
#include "ck/output/bvh_data_convert.h"
#include "ck/solving/body_model.h"
#include "hammer.h"

namespace {

using Quats = std::array<std::array<float, 4>, ck::kBoneCount>;

// Every bone turned a little differently in each round.
Quats roundQuats(int round) {
  Quats q{};
  for (int bone = 0; bone < ck::kBoneCount; ++bone) {
    const float a = 0.01f * static_cast<float>(round + bone);
    q[static_cast<std::size_t>(bone)] = {std::cos(a), std::sin(a) * 0.6f, 0, std::sin(a) * 0.8f};
  }
  return q;
}

// One avatar's converter over a body model of its own.
struct Converter {
  Converter() {
    model.Initialize();
    ck::ConverterLinks links;
    links.bodyModel = &model;
    converter.Link(links);
  }
  void Convert(int round) {
    converter.SetRotationOrder(round % ck::kRotationOrderCount);
    const Quats q = roundQuats(round);
    converter.ConvertFrame(nullptr, reinterpret_cast<const float(*)[4]>(q.data()));
  }
  ck::BodyModel model;
  ck::BVHDataConvert converter;
};

TEST(BvhChannelsHammer, ConvertersOnSeveralThreadsShareTheRelaxedPose) {
  hammer::Watchdog watchdog;
  constexpr int kThreads = 4;
  constexpr int kSteps = 30;
  std::array<std::unique_ptr<Converter>, kThreads> converters;
  for (auto& c : converters) c = std::make_unique<Converter>();
  std::vector<hammer::Part> parts;
  for (auto& c : converters) {
    Converter* mine = c.get();
    parts.push_back({[mine](int round) { mine->Convert(round); }, 2});
  }
  hammer::RunSideBySide(parts, kSteps);

  Converter alone;
  alone.Convert(2 * kSteps - 1);
  for (const auto& c : converters) {
    EXPECT_EQ(std::memcmp(c->converter.RotationTable(), alone.converter.RotationTable(),
                          sizeof(float) * 3 * ck::kBoneCount),
              0);
  }
}

}  // namespace
