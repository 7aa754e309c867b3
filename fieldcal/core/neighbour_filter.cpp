#include "core/neighbour_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

namespace fieldcal {

namespace {

// Squared distances from one sample to the others, one row at a time: the filter needs n floats
// where a full distance matrix would take n * n (144 MB at 6000 samples). The coordinates are
// kept axis by axis so that the row loops vectorise.
//
// The filter works on squared distances and takes square roots only where a distance is
// reported. Because the float square root is correctly rounded, and so never reverses the order
// of two values, this gives exactly the distances and comparisons of the square roots.
class DistanceRows {
 public:
  explicit DistanceRows(const SampleSet& samples)
      : x_(samples.row(0).begin(), samples.row(0).end()),
        y_(samples.row(1).begin(), samples.row(1).end()),
        z_(samples.row(2).begin(), samples.row(2).end()),
        row_(x_.size()) {}

  std::size_t size() const { return x_.size(); }

  // Squared distances from sample i to the samples from `first` on (i itself gives 0).
  const float* row(std::size_t i, std::size_t first = 0) {
    const float xi = x_[i], yi = y_[i], zi = z_[i];
    const std::size_t n = x_.size();
    for (std::size_t j = first; j < n; ++j) {
      const float dx = x_[j] - xi, dy = y_[j] - yi, dz = z_[j] - zi;
      row_[j] = dx * dx + dy * dy + dz * dz;
    }
    return row_.data();
  }

 private:
  std::vector<float> x_, y_, z_;
  std::vector<float> row_;
};

// The k-th smallest of n values (k from 1 to n). Small ranks keep a sorted list of the k smallest
// seen so far, which most values pass with one comparison.
class KthSmallest {
 public:
  explicit KthSmallest(std::size_t k) : k_(k) {}

  float operator()(const float* values, std::size_t n) {
    if (k_ > kSmallRank) {
      scratch_.assign(values, values + n);
      std::nth_element(scratch_.begin(), scratch_.begin() + std::ptrdiff_t(k_ - 1), scratch_.end());
      return scratch_[k_ - 1];
    }
    scratch_.assign(values, values + k_);
    std::sort(scratch_.begin(), scratch_.end());
    float largest = scratch_.back();
    for (std::size_t j = k_; j < n; ++j) {
      const float v = values[j];
      if (v >= largest) continue;
      auto place = std::upper_bound(scratch_.begin(), scratch_.end() - 1, v);
      std::move_backward(place, scratch_.end() - 1, scratch_.end());
      *place = v;
      largest = scratch_.back();
    }
    return largest;
  }

 private:
  static constexpr std::size_t kSmallRank = 64;
  std::size_t k_;
  std::vector<float> scratch_;
};

// The largest squared distance whose square root is within the radius.
float squaredLimit(float radius) {
  if (!(radius >= 0.0f)) return -1.0f;  // no distance is within a negative radius
  if (std::isinf(radius)) return radius;
  const float infinity = std::numeric_limits<float>::infinity();
  float limit = radius * radius;
  while (limit > 0.0f && std::sqrt(limit) > radius) limit = std::nextafter(limit, 0.0f);
  while (!std::isinf(limit) && std::sqrt(std::nextafter(limit, infinity)) <= radius) {
    limit = std::nextafter(limit, infinity);
  }
  return limit;
}

}  // namespace

float medianKthNeighbourDistance(const SampleSet& samples, std::uint32_t k) {
  DistanceRows rows(samples);
  const std::size_t n = rows.size();
  if (n == 0) return FLT_MAX;
  std::vector<float> kth(n, FLT_MAX);
  if (k >= 1 && k <= n) {
    KthSmallest select(k);
    for (std::size_t i = 0; i < n; ++i) kth[i] = std::sqrt(select(rows.row(i), n));
  }
  std::sort(kth.begin(), kth.end());
  if (n % 2 == 1) return kth[n / 2];
  // Halved before the sum, which is the same number without overflowing at the largest float.
  return kth[n / 2 - 1] * 0.5f + kth[n / 2] * 0.5f;
}

std::vector<bool> findOutliers(const SampleSet& samples, const FilterSettings& settings) {
  const float radius = medianKthNeighbourDistance(samples, settings.k) * settings.radiusFactor;
  const float limit = squaredLimit(radius);
  // Each pair is looked at once and counts for both samples.
  DistanceRows rows(samples);
  const std::size_t n = rows.size();
  std::vector<std::uint32_t> neighbours(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const float* row = rows.row(i, i + 1);
    std::uint32_t within = 0;
    for (std::size_t j = i + 1; j < n; ++j) {
      const std::uint32_t near = row[j] <= limit ? 1 : 0;
      within += near;
      neighbours[j] += near;
    }
    neighbours[i] += within;
  }
  // Compared in double: the product may be infinite, and a count never needs converting.
  const double fewest = settings.k;
  const double most = std::ceil(static_cast<float>(settings.k) * settings.maxFactor);
  std::vector<bool> outlier(n);
  for (std::size_t i = 0; i < n; ++i) {
    outlier[i] = neighbours[i] < fewest || neighbours[i] > most;
  }
  return outlier;
}

}  // namespace fieldcal
