#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

}  // namespace platform
