// Entry point of OpenGL test programs: a QApplication on the X display that the test's runner
// started (scripts/with-xvfb.sh), with the GL driver kept loaded until the process ends
// (gl_driver_pin.h).
#include <QApplication>

#include <gtest/gtest.h>

#include "gl_driver_pin.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  testsupport::pinGlDriver();
  return RUN_ALL_TESTS();
}
