// Paths and folder listings go through std::filesystem. POSIX calls remain where it has no
// equivalent: ownership and mode bits, device and inode, exclusive creation without following a
// link, work on an open file, a rename that never replaces, and an unlink that never removes a
// folder (std::filesystem::remove would remove an empty one).
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool pathExists(const char* path) {
  std::error_code error;
  return path != nullptr && fs::exists(path, error);
}

namespace {

EntryKind kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::symlink:
      return EntryKind::Link;
    case fs::file_type::directory:
      return EntryKind::Folder;
    case fs::file_type::regular:
      return EntryKind::File;
    default:
      return EntryKind::Other;
  }
}

}  // namespace

bool listFolder(const char* path, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (path == nullptr) return false;
  std::error_code error;
  fs::directory_iterator entry(path, error);
  if (error) return false;
  // An entry that cannot be read ends the listing, as the end of the folder would.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    FolderEntry item;
    item.name = entry->path().filename().string();
    // Seen without following a link; an entry gone meanwhile is of no kind.
    std::error_code statusError;
    item.kind = kindOf(entry->symlink_status(statusError).type());
    entries.push_back(std::move(item));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

TrustCheck checkTrusted(const char* path, bool expectFolder, FileIdentity* identity) {
  struct stat info;
  if (path == nullptr || ::lstat(path, &info) != 0) return TrustCheck::Missing;
  if (identity != nullptr) {
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    identity->inode = static_cast<std::uint64_t>(info.st_ino);
  }
  if (S_ISLNK(info.st_mode)) return TrustCheck::SymbolicLink;
  if (expectFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return TrustCheck::WrongKind;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return TrustCheck::ForeignOwner;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return TrustCheck::WritableByOthers;
  return TrustCheck::Trusted;
}

const char* describeTrustCheck(TrustCheck check) {
  switch (check) {
    case TrustCheck::Trusted:
      return "trusted";
    case TrustCheck::Missing:
      return "cannot be examined";
    case TrustCheck::SymbolicLink:
      return "is a symbolic link";
    case TrustCheck::WrongKind:
      return "is not of the expected kind";
    case TrustCheck::ForeignOwner:
      return "is owned by another user";
    case TrustCheck::WritableByOthers:
      return "is writable by group or others";
  }
  return "unknown";
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return {};
  if (path.empty()) return current.string();
  return (current / path).string();
}

bool nameTaken(const char* path) {
  std::error_code error;
  return path != nullptr && fs::exists(fs::symlink_status(path, error));
}

std::FILE* createNewFile(const char* path, bool binary) {
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, binary ? "wb" : "w");
  if (file == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(path);
    errno = saved;
  }
  return file;
}

std::FILE* openRegularFileForReading(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // Regular files ignore O_NONBLOCK; clearing it keeps later reads plain.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

std::int64_t fileSize(std::FILE* file) {
  struct stat info;
  if (file == nullptr || ::fstat(::fileno(file), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A hard link fails atomically on an existing target; folders without links (some removable
  // media) fall back to a checked rename.
  if (::link(from, to) == 0) return ::unlink(from) == 0;
  if (errno == EEXIST) return false;
  if (nameTaken(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from, to) == 0;
}

bool removeFile(const char* path) { return path != nullptr && ::unlink(path) == 0; }

void currentFolder(char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  std::error_code error;
  const std::string current = fs::current_path(error).string();
  if (error || current.size() >= static_cast<std::size_t>(capacity)) {
    buffer[0] = '\0';
    return;
  }
  std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", current.c_str());
}

}  // namespace platform
