// A handle on the status bar's progress, made by the UI manager's beginProgress.
#pragma once

#include "tlsdk/tl_ptr.h"

namespace tlsdk {

class ProgressBar : public TLQPtr {
 public:
  ProgressBar();

  // Shows (v - minimum) / (maximum - minimum) x 100 on the status bar, computed in single precision
  // and truncated: 53 shows 52 and 59 shows 58 over the fixed range 0 to 100.
  void setValue(int value);
};

}  // namespace tlsdk
