#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace platform {

LibraryHandle openLibrary(const char* path, std::string& error) {
  error.clear();
  LibraryHandle library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    error = reason != nullptr ? reason : "unknown loader error";
  }
  return library;
}

void* findSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr) return nullptr;
  return ::dlsym(library, name);
}

void closeLibrary(LibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}

namespace {

std::string pathOfLoadedFile(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr || map->l_name == nullptr) {
    return {};
  }
  if (map->l_name[0] == '\0') {
    // The program itself: the loader keeps no path for it, the kernel does.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.string();
  }
  // A library found through a relative path would make the answer depend on the current folder,
  // which may have changed since it was loaded.
  if (map->l_name[0] != '/') return {};
  return map->l_name;
}

}  // namespace

std::string folderOfLoadedFile(const void* address) {
  const std::string path = pathOfLoadedFile(address);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

}  // namespace platform
