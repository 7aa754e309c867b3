#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace platform {

bool pathExists(const char* path) { return path != nullptr && ::access(path, F_OK) == 0; }

namespace {

EntryKind kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  return EntryKind::Other;
}

}  // namespace

bool listFolder(const char* path, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (path == nullptr) return false;
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return false;
  const int folderFd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    FolderEntry item;
    item.name = entry->d_name;
    // The kind from readdir is not reliable on every file system; lstat is.
    struct stat info;
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      item.kind = kindOf(info.st_mode);
    }
    entries.push_back(std::move(item));
  }
  ::closedir(folder);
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
  char current[PATH_MAX];
  if (::getcwd(current, sizeof current) == nullptr) return {};
  std::string result = current;
  if (path.empty()) return result;
  if (result.back() != '/') result += '/';
  return result + path;
}

bool nameTaken(const char* path) {
  struct stat info;
  return path != nullptr && ::lstat(path, &info) == 0;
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
  if (::getcwd(buffer, static_cast<std::size_t>(capacity)) == nullptr) buffer[0] = '\0';
}

}  // namespace platform
