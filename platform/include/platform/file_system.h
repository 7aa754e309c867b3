// Files and folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// True when the path names an existing file or folder.
bool pathExists(const char* path);

// What a folder entry is, seen without following a symbolic link.
enum class EntryKind { File, Folder, Link, Other };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

// The entries of a folder except "." and "..", sorted by name so that every scan visits them in
// the same order. False (and no entries) when the folder cannot be read.
bool listFolder(const char* path, std::vector<FolderEntry>& entries);

// Identity of a file on its device; two paths with the same identity name the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// Outcome of checking that code or data found on disk may be trusted.
enum class TrustCheck {
  Trusted,
  Missing,           // cannot be examined
  SymbolicLink,      // the path itself is a symbolic link
  WrongKind,         // not a regular file (or not a folder when a folder is expected)
  ForeignOwner,      // owned by neither the current user nor root
  WritableByOthers,  // group or others may write it
};

// Checks the path itself (a final symbolic link is not followed): the expected kind, owned by the
// effective user or root, and writable by neither group nor others. The identity is filled when
// the path could be examined.
TrustCheck checkTrusted(const char* path, bool expectFolder, FileIdentity* identity = nullptr);

// A short English phrase for a check result, for logs.
const char* describeTrustCheck(TrustCheck check);

// The absolute form of a path (relative paths are taken from the current folder); empty when the
// current folder cannot be read.
std::string absolutePath(const std::string& path);

}  // namespace platform
