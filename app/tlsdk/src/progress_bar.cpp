/*
 * Turns a progress value into a percentage of its range and passes it to the current host; without
 * a host the value is dropped.
 */
#include "tlsdk/progress_bar.h"

#include "host_access.h"

namespace tlsdk {
namespace internal {

class ProgressBarPrivate : public TLDPtr {
 public:
  explicit ProgressBarPrivate(ProgressBar* q) : q(q) {}

  ProgressBar* q;
  int minimum = 0;
  int maximum = 100;
};

}  // namespace internal

using internal::ProgressBarPrivate;

ProgressBar::ProgressBar() : TLQPtr(new ProgressBarPrivate(this)) {}

void ProgressBar::setValue(int value) {
  const auto* d = d_func<ProgressBarPrivate>();
  const float ratio =
      static_cast<float>(value - d->minimum) / static_cast<float>(d->maximum - d->minimum);
  // The cast drops the fraction. With the initial range, 50 gives a ratio of 0.5 and so 50.
  const int percent = static_cast<int>(ratio * 100.0f);
  if (IApplicationHost* host = internal::currentHost()) host->setProgressValue(percent);
}

}  // namespace tlsdk
