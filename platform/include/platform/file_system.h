// Files and folders.
#pragma once

namespace platform {

// True when the path names an existing file or folder.
bool pathExists(const char* path);

}  // namespace platform
