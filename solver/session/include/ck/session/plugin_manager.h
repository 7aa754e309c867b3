// Finds, checks and loads the plug-in libraries (".pdy") of the library's plug-in folder, and
// rescans the folder in the background so that a plug-in copied there later is picked up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/file_system.h"

namespace ck {

// The record a plug-in exports under "_p_exports". Only the version and the factory are read.
struct PluginExports {
  std::uint32_t version;
  std::uint8_t notRead[44];
  void* (*factory)();
};
static_assert(offsetof(PluginExports, factory) == 48, "plug-ins are built against this layout");

// One loaded plug-in. Plug-ins stay loaded for the life of the process.
struct PluginEntry {
  platform::LibraryHandle module = nullptr;
  void* instance = nullptr;  // what the factory returned; the library never uses it
  const PluginExports* exports = nullptr;
  std::string path;
  platform::FileIdentity identity;
};

class PluginMngr {
 public:
  static constexpr std::uint32_t kInterfaceVersion = 1;
  static constexpr const char* kExportsSymbol = "_p_exports";
  static constexpr const char* kExtension = ".pdy";
  static constexpr const char* kFolderVariable = "CKLIB_PLUGIN_DIR";
  static constexpr std::chrono::milliseconds kDefaultScanPeriod{30000};

  // The one manager of the process; it lives until the library is unloaded.
  static PluginMngr& Instance();

  PluginMngr() = default;
  // Stops and joins the scan thread, so that no thread outlives the library's code.
  ~PluginMngr();
  PluginMngr(const PluginMngr&) = delete;
  PluginMngr& operator=(const PluginMngr&) = delete;

  // Starts scanning the folder named by CKLIB_PLUGIN_DIR, else the "plugins" folder beside the
  // library. A running scanner is stopped first. False when the thread cannot be started.
  bool Start();
  // Starts scanning the given folder (no folder: the thread runs but finds nothing).
  bool StartIn(const std::string& folder);
  // Wakes the scan thread and waits for it to end (after the plug-in it is loading, if any).
  void Stop();

  // One scan of the folder given at start: loads every trusted ".pdy" not loaded yet.
  void ScanFolder();
  // Loads one file: the module, its exports record, the interface version, then the factory.
  // A module that is already listed is released and not initialised again.
  bool LoadPlugin(const char* path, PluginEntry& entry);

  // The folder Start chooses: CKLIB_PLUGIN_DIR when set and not empty, else DefaultFolder().
  static std::string ChooseFolder();
  // "plugins/" beside the file that holds the library's code; empty when that is unknown.
  static std::string DefaultFolder();

  // Takes effect from the next sleep of the scan thread.
  void SetScanPeriod(std::chrono::milliseconds period);
  bool Running() const;
  std::string Folder() const;
  std::vector<PluginEntry> Plugins() const;
  // Scans completed by the scan thread since the process started.
  std::uint64_t ScanCount() const;
  // Waits until the scan thread has completed at least count scans; false on timeout.
  bool WaitForScans(std::uint64_t count, std::chrono::milliseconds timeout) const;

 private:
  void Run();
  void CollectPluginFiles(const std::string& folder, std::vector<std::string>& paths);
  bool Listed(const platform::FileIdentity& identity) const;
  bool ListedModule(platform::LibraryHandle module) const;
  // Logs a refusal once per file and reason, so that a rescan every period does not repeat it.
  void LogRefusal(const std::string& path, const std::string& reason);

  mutable std::mutex mutex_;  // run flag, folder, period, scan count and the plug-in list
  mutable std::condition_variable wake_;
  mutable std::condition_variable scanned_;
  bool running_ = false;
  std::string folder_;
  std::chrono::milliseconds period_ = kDefaultScanPeriod;
  std::uint64_t scans_ = 0;
  std::thread thread_;
  std::vector<PluginEntry> plugins_;
  std::set<std::string> refusals_;  // only the scan thread touches it
};

}  // namespace ck
