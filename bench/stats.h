// Medians with 95% intervals for the benchmark tools.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace orx::bench {

struct Figure {
  double median, low, high;
};

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median and its distribution-free 95% interval: the order statistics around n/2 that hold
// the true median with at least that probability (normal approximation of the binomial).
inline Figure MedianWithInterval(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const double n = static_cast<double>(v.size());
  const double half_width = 0.98 * std::sqrt(n);  // 1.96 * sqrt(n) / 2
  auto at = [&](double rank) {
    long i = std::clamp(static_cast<long>(rank), 0L, static_cast<long>(v.size()) - 1);
    return v[static_cast<std::size_t>(i)];
  };
  return {Median(v), at(std::floor(n / 2 - half_width)), at(std::ceil(n / 2 + half_width))};
}

// `combine(median(a), median(b))` with a 95% percentile bootstrap interval. With `paired`, a[i] and
// b[i] belong to the same round and are resampled together; otherwise each side on its own.
template <class Combine>
Figure BootstrapMedians(const std::vector<double>& a, const std::vector<double>& b, bool paired, Combine combine) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick_a(0, a.size() - 1), pick_b(0, b.size() - 1);
  std::vector<double> results, ra(a.size()), rb(b.size());
  for (int i = 0; i < 4000; ++i) {
    for (std::size_t j = 0; j < a.size(); ++j) {
      std::size_t k = pick_a(rng);
      ra[j] = a[k];
      if (paired) rb[j] = b[k];
    }
    if (!paired) {
      for (auto& x : rb) x = b[pick_b(rng)];
    }
    results.push_back(combine(Median(ra), Median(rb)));
  }
  std::sort(results.begin(), results.end());
  return {combine(Median(a), Median(b)), results[results.size() * 25 / 1000], results[results.size() * 975 / 1000]};
}

}  // namespace orx::bench
