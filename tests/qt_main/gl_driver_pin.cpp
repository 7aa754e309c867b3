/*
 * Makes a throwaway OpenGL context so that the GL library loads its driver, then reopens each
 * loaded object whose path contains "_dri.so" with flags that keep it in memory.
 */
#include "gl_driver_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {
namespace {

std::vector<std::string> loadedGlDrivers() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const char* name = info->dlpi_name;
        if (name != nullptr && std::strstr(name, "_dri.so") != nullptr) {
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        }
        // Zero tells dl_iterate_phdr to go on, so more than one driver can be found.
        return 0;
      },
      &drivers);
  return drivers;
}

}  // namespace

void pinGlDriver() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Without a usable context the function returns with nothing pinned and reports no error.
  if (!context.create() || !context.makeCurrent(&surface)) return;
  for (const std::string& driver : loadedGlDrivers()) {
    // Raises the count and keeps the object past its last dlclose; never loads anything new.
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  context.doneCurrent();
}

}  // namespace testsupport
