// Files and folders.
#pragma once

#include <cstdint>
#include <cstdio>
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
// True when anything holds the name, a dangling symbolic link included; new files never take
// such a name.
bool nameTaken(const char* path);

// Creates a new file for writing, failing (errno EEXIST) when anything exists under the name;
// a symbolic link in the last component is never followed. Null with errno set on failure.
std::FILE* createNewFile(const char* path, bool binary);

// Opens an existing regular file for binary reading; null with errno set for anything else
// (a folder or a device would block or mislead a reader).
std::FILE* openRegularFileForReading(const char* path);

// Size in bytes of an open file, or -1.
std::int64_t fileSize(std::FILE* file);

// Moves a file to a new name that must not exist yet; false with errno EEXIST when it does.
bool renameNoReplace(const char* from, const char* to);

// Deletes a file; false with errno set on failure.
bool removeFile(const char* path);

// The process's current folder into buffer (empty string on failure).
void currentFolder(char* buffer, int capacity);

}  // namespace platform
