/*
 * Loads plug-ins from one folder on a background thread that scans it again and again, so files
 * added while the library runs are picked up. A scan collects the candidate files, opens those not
 * yet listed, checks their export table, runs their factory and adds them to plugins_. mutex_
 * guards the folder, running flag, period, list and scan count, but is released while files are
 * opened and factories run, so a factory may itself call Start or Stop. Plug-ins stay listed and
 * loaded after Stop.
 */
#include "ck/session/plugin_manager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "ck/base/library_log.h"

namespace ck {
namespace {

// Its address also tells DefaultFolder which loaded file to look beside.
PluginMngr g_pluginManager;

bool endsWith(const std::string& name, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

bool endsWithIgnoringCase(const std::string& name, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (name.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(name[name.size() - n + i]);
    if (std::tolower(a) != std::tolower(static_cast<unsigned char>(suffix[i]))) return false;
  }
  return true;
}

// An empty folder stays empty instead of becoming "/", and ScanFolder then does nothing.
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

PluginMngr& PluginMngr::Instance() { return g_pluginManager; }

PluginMngr::~PluginMngr() { Stop(); }

std::string PluginMngr::DefaultFolder() {
  const std::string beside = platform::folderOfLoadedFile(&g_pluginManager);
  return beside.empty() ? std::string() : beside + "plugins/";
}

std::string PluginMngr::ChooseFolder() {
  const char* chosen = std::getenv(kFolderVariable);
  if (chosen == nullptr || chosen[0] == '\0') return DefaultFolder();
  // Fixed now, so that a later change of the current folder does not move the plug-in folder.
  return withSlash(platform::absolutePath(chosen));
}

bool PluginMngr::Start() { return StartIn(ChooseFolder()); }

// On the scan thread itself the folder argument is ignored and a Stop made by the same factory is
// undone. Any other caller first ends the old thread, because assigning to a joinable std::thread
// terminates the process.
bool PluginMngr::StartIn(const std::string& folder) {
  if (thread_.get_id() == std::this_thread::get_id()) {
    // A plug-in's factory restarted the library: this thread simply keeps going.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    return true;
  }
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = withSlash(folder);
    running_ = true;
  }
  try {
    thread_ = std::thread(&PluginMngr::Run, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    return false;
  }
  return true;
}

// Clearing running_ under mutex_ keeps the wake-up from falling between Run's test and its wait. A
// scan under way still goes through all its files, so joining can take as long as their factories
// do.
void PluginMngr::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  // Called from a plug-in's factory the thread cannot join itself; it ends after this scan and
  // is joined by the next Start or Stop.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void PluginMngr::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (running_) {
    // The scan calls Folder() and Listed(), which lock mutex_ themselves, so holding it here would
    // deadlock.
    lock.unlock();
    ScanFolder();
    lock.lock();
    ++scans_;
    scanned_.notify_all();
    wake_.wait_for(lock, period_, [this] { return !running_; });
  }
}

void PluginMngr::ScanFolder() {
  const std::string folder = Folder();
  if (folder.empty()) return;
  if (!platform::pathExists(folder.c_str())) return;
  const platform::TrustCheck check = platform::checkTrusted(folder.c_str(), true);
  if (check != platform::TrustCheck::Trusted) {
    LogRefusal(folder, std::string("plug-in folder ") + platform::describeTrustCheck(check));
    return;
  }
  std::vector<std::string> paths;
  CollectPluginFiles(folder, paths);
  for (const std::string& path : paths) {
    PluginEntry entry;
    if (!LoadPlugin(path.c_str(), entry)) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    plugins_.push_back(entry);
  }
}

void PluginMngr::CollectPluginFiles(const std::string& folder, std::vector<std::string>& paths) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::listFolder(folder.c_str(), entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    const std::string path = folder + entry.name;
    // Only folders that carry the extension themselves, in any letter case, are entered; files
    // must match its case exactly.
    if (entry.kind == platform::EntryKind::Folder && endsWithIgnoringCase(entry.name, kExtension)) {
      const platform::TrustCheck check = platform::checkTrusted(path.c_str(), true);
      if (check == platform::TrustCheck::Trusted) {
        CollectPluginFiles(path + "/", paths);
      } else {
        LogRefusal(path, std::string("plug-in folder ") + platform::describeTrustCheck(check));
      }
    } else if (entry.kind != platform::EntryKind::Folder && endsWith(entry.name, kExtension)) {
      paths.push_back(path);
    }
  }
}

// Returns true only for a new plug-in to be listed. A refused file is not remembered as done, so
// each scan tries it again and one that is put right later can still load.
bool PluginMngr::LoadPlugin(const char* path, PluginEntry& entry) {
  entry = PluginEntry();
  entry.path = path;
  const platform::TrustCheck check = platform::checkTrusted(path, false, &entry.identity);
  if (check != platform::TrustCheck::Trusted) {
    LogRefusal(entry.path, platform::describeTrustCheck(check));
    return false;
  }
  if (Listed(entry.identity)) return false;

  std::string error;
  entry.module = platform::openLibrary(path, error);
  if (entry.module == nullptr) {
    LogRefusal(entry.path, "cannot be loaded: " + error);
    return false;
  }
  // The same path loaded before gives back the module already listed, even if the file changed.
  if (ListedModule(entry.module)) {
    // Balances the openLibrary above; the listed entry keeps its own hold on the module.
    platform::closeLibrary(entry.module);
    return false;
  }
  entry.exports =
      static_cast<const PluginExports*>(platform::findSymbol(entry.module, kExportsSymbol));
  if (entry.exports == nullptr) {
    LogRefusal(entry.path, std::string("has no ") + kExportsSymbol);
    platform::closeLibrary(entry.module);
    return false;
  }
  // Tested before the factory is read, since another version may lay out the table differently.
  if (entry.exports->version != kInterfaceVersion) {
    LogRefusal(entry.path,
               "has plug-in interface version " + std::to_string(entry.exports->version));
    platform::closeLibrary(entry.module);
    return false;
  }
  logLine("loading plug-in %s", path);
  // Runs without mutex_ and before the entry is listed, so Plugins() called from a factory does
  // not yet show its own plug-in. A null factory is accepted and the plug-in is listed all the
  // same.
  if (entry.exports->factory != nullptr) entry.instance = entry.exports->factory();
  return true;
}

bool PluginMngr::Listed(const platform::FileIdentity& identity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const PluginEntry& plugin : plugins_) {
    if (plugin.identity == identity) return true;
  }
  return false;
}

bool PluginMngr::ListedModule(platform::LibraryHandle module) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const PluginEntry& plugin : plugins_) {
    if (plugin.module == module) return true;
  }
  return false;
}

// Path and reason together are the key, so repeated scans log a refusal once, but a new reason for
// the same path is logged again.
void PluginMngr::LogRefusal(const std::string& path, const std::string& reason) {
  if (!refusals_.insert(path + '\n' + reason).second) return;
  logLine("plug-in %s not loaded: %s", path.c_str(), reason.c_str());
}

// A wait already under way keeps its old length; the new period counts from the next one.
void PluginMngr::SetScanPeriod(std::chrono::milliseconds period) {
  std::lock_guard<std::mutex> lock(mutex_);
  period_ = period;
}

bool PluginMngr::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

std::string PluginMngr::Folder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

std::vector<PluginEntry> PluginMngr::Plugins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugins_;
}

std::uint64_t PluginMngr::ScanCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scans_;
}

// Counts finished scans, and a restart does not reset them. If ScanCount() is 5 while a scan is
// running, that scan becomes 6 but may have listed the folder before a file was added; waiting for
// 7 covers a scan begun afterwards.
bool PluginMngr::WaitForScans(std::uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return scanned_.wait_for(lock, timeout, [&] { return scans_ >= count; });
}

}  // namespace ck
