#include "tlbase/process_statics.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the tree's registration function, which lives in the global namespace.
static void registerResourceTrees() {
  Q_INIT_RESOURCE(propertybrowser);
  Q_INIT_RESOURCE(modeltemplate);
  Q_INIT_RESOURCE(rootpictures);
  Q_INIT_RESOURCE(application);
}

namespace tlbase {
namespace {

std::chrono::steady_clock::time_point processStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// Whatever uses the clock, the mutex or the resources links this file, and with it these
// initialisers: the clock starts, the mutex exists and the trees are registered before main.
struct LoadTimeStatics {
  LoadTimeStatics() {
    processStart();
    deviceMutex();
    registerResourceTrees();
  }
};
const LoadTimeStatics loadTimeStatics;

}  // namespace

std::chrono::steady_clock::duration processElapsed() {
  return std::chrono::steady_clock::now() - processStart();
}

std::mutex& deviceMutex() {
  static std::mutex mutex;
  return mutex;
}

void registerCompiledResources() { registerResourceTrees(); }

}  // namespace tlbase
