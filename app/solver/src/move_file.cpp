#include "tlcore/solver/move_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tlcore {
namespace solver {
namespace internal {

namespace fs = std::filesystem;

bool CopyFileIntoPlace(const std::string& from, const std::string& to) {
  const fs::path target(to);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  std::error_code ec;
  fs::copy_file(from, pattern, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(pattern, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(pattern, ignored);
    return false;
  }
  return true;
}

bool MoveFile(std::string from, std::string to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // Moving a file onto itself would lose it in the copying road; there is nothing to do anyway.
  if (fs::equivalent(from, to, ec)) return false;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  if (!CopyFileIntoPlace(from, to)) return false;
  // The target is complete; a source that cannot be deleted stays behind as a copy.
  fs::remove(from, ec);
  return true;
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
