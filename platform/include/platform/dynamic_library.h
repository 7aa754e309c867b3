// Loading shared libraries at run time.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

// Loads a shared library with every symbol resolved at once, kept private to it. Null on failure,
// with the loader's reason in error.
LibraryHandle openLibrary(const char* path, std::string& error);

// The address of an exported symbol (function or data), or null.
void* findSymbol(LibraryHandle library, const char* name);

// Drops one reference taken by openLibrary.
void closeLibrary(LibraryHandle library);

// The folder (with a trailing '/') of the loaded file that holds the given address: the shared
// library when the address is in one, else the program. Empty when it cannot be found.
std::string folderOfLoadedFile(const void* address);

}  // namespace platform
