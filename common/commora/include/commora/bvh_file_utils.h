// File helpers shared by the 3D view libraries.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace BVHFileUtils {

// The process's current working directory, without a trailing separator; empty when it cannot be
// read (for example when it has been removed).
inline std::string GetCurrentWorkingDir() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

}  // namespace BVHFileUtils
