// Entry point of OpenGL test programs: a QApplication on the X display that the test's runner
// started (scripts/with-xvfb.sh), with the GL driver kept loaded until the process ends.
//
// The driver is a shared object that the GL library loads with its first context and unloads with
// its last. Anything it leaked would then be reported at exit with frames that carry no name, so it
// is pinned (RTLD_NODELETE) once a first context has loaded it.
#include <dlfcn.h>
#include <link.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> loadedGlDrivers() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const char* name = info->dlpi_name;
        if (name != nullptr && std::strstr(name, "_dri.so") != nullptr) {
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        }
        return 0;
      },
      &drivers);
  return drivers;
}

void pinGlDriver() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return;
  for (const std::string& driver : loadedGlDrivers()) {
    // Raises the count and keeps the object past its last dlclose; never loads anything new.
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  context.doneCurrent();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  pinGlDriver();
  return RUN_ALL_TESTS();
}
