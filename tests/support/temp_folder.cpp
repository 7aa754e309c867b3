/*
 * Changes the disk, the environment or the current folder for a test, with destructors that undo
 * what the constructors did. Environment and current folder belong to the whole process, so nested
 * guards must end in reverse order, as local objects do.
 */
#include "support/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder(const char* tag) {
  std::string pattern = std::string("/tmp/") + tag + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
  // `path_` is taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  // A file that cannot be opened reads as empty, here and in readFileText.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::error_code ignored;
  std::filesystem::remove(to, ignored);
  {
    // The inner scope closes both streams, flushing the output, before the mode is set.
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    if (!in || !out) return false;
    out << in.rdbuf();
    if (!out) return false;
  }
  // Set after writing: the process umask must not decide what the test checks.
  return ::chmod(to.c_str(), mode) == 0;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The value is copied because setenv may invalidate getenv's pointer; the flag tells a variable
  // set to "" from one that was unset.
  if (const char* previous = std::getenv(name)) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  // A null value removes the variable for the guard's life.
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (hadPrevious_) {
    ::setenv(name_.c_str(), previous_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder) {
  char current[PATH_MAX];
  // Saved before the move; if either call throws, the folder is unchanged and no destructor runs.
  if (::getcwd(current, sizeof current) == nullptr) throw std::runtime_error("getcwd failed");
  previous_ = current;
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  // A destructor cannot usefully throw, and carrying on would resolve later relative paths in the
  // wrong folder.
  if (::chdir(previous_.c_str()) != 0) std::abort();
}

}  // namespace testsupport
