// Moves a finished export file to its target path.
#pragma once

#include <string>

namespace tlcore {
namespace solver {
namespace internal {

// Renames from to to (an existing target is replaced). Across file systems the content is copied
// to a temporary file beside the target, which is then renamed into place, and only then is the
// source deleted. The same file given twice is refused. On failure the source stays as it was
// and false is returned.
bool MoveFile(std::string from, std::string to);

// The copying step on its own: from's content into to through a temporary file beside to.
bool CopyFileIntoPlace(const std::string& from, const std::string& to);

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
