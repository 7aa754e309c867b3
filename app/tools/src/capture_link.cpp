#include "tools/capture_link.h"

namespace tools {

namespace {

// Set at start-up (or by a test) and read by the lists, on the GUI thread only.
ICaptureLink*& installed() {
  static ICaptureLink* link = nullptr;
  return link;
}

}  // namespace

void setCaptureLink(ICaptureLink* link) { installed() = link; }

ICaptureLink* captureLink() { return installed(); }

}  // namespace tools
