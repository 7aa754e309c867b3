// Entry point of the application host's test programs: the application object itself, on the
// offscreen platform, with a temporary home, so that its settings store (an INI file under the
// configuration folder), data folders and documents never touch the user's own.
#include <gtest/gtest.h>

#include "host_frame.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return hosttest::runUnderApplication(argc, argv);
}
