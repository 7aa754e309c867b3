#include "platform/file_system.h"

#include <unistd.h>

namespace platform {

bool pathExists(const char* path) { return path != nullptr && ::access(path, F_OK) == 0; }

}  // namespace platform
