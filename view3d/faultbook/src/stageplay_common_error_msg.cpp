#include "faultbook/stageplay_common_error_msg.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "commora/bvh_file_utils.h"
#include "commora/singleton_slot.h"
#include "daily_log_sink.h"
#include "log_clock.h"

namespace Faultbook {

namespace {

constexpr const char* kLoggerName = "Stageplay:";
constexpr const char* kLogCreateFailed = "Can not create the log !";

Commora::SingletonSlot<StageplayCommonErrorMsg> g_instance;

// Guards the last error of every record: read side to copy it, write side to replace it.
std::shared_mutex g_errorLock;
// Serialises the log: creating the logger, writing a line and the execution directory it uses.
std::mutex g_logLock;

}  // namespace

StageplayCommonErrorMsg* StageplayCommonErrorMsg::instance() {
  return g_instance.get([] { return new StageplayCommonErrorMsg; });
}

void StageplayCommonErrorMsg::ReleaseIns() {
  g_instance.release([](StageplayCommonErrorMsg* record) { delete record; });
}

StageplayCommonErrorMsg::StageplayCommonErrorMsg() : m_logFile("Data/Log/DailyLog.txt") {}

StageplayCommonErrorMsg::~StageplayCommonErrorMsg() {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (m_loggerCreated) {
    // Only our own logger leaves the registry: other parts of the process may keep theirs.
    spdlog::drop(kLoggerName);
    m_loggerCreated = false;
  }
}

const SErrorMsg StageplayCommonErrorMsg::GetLastErrorMsg() {
  std::shared_lock<std::shared_mutex> guard(g_errorLock);
  return m_lastError;
}

void StageplayCommonErrorMsg::SetLastErrorMsg(const SErrorMsg& error) {
  std::unique_lock<std::shared_mutex> guard(g_errorLock);
  m_lastError = error;
}

void StageplayCommonErrorMsg::SetLastErrorMsg(const std::string& text) {
  std::unique_lock<std::shared_mutex> guard(g_errorLock);
  m_lastError.code = 0;
  m_lastError.text = text;
}

bool StageplayCommonErrorMsg::InitalExecDir(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_logLock);
  m_execDir = folder;
  return true;
}

void StageplayCommonErrorMsg::LogInfo(std::string /*text*/) {}

void StageplayCommonErrorMsg::WriteToFile(std::string text) {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (!m_loggerCreated && !CreateLogger()) return;
  m_logger->log(logClockNow(), spdlog::source_loc{}, spdlog::level::info, text);
  m_logger->flush();
}

// Runs under g_logLock.
bool StageplayCommonErrorMsg::CreateLogger() {
  spdlog::set_level(spdlog::level::info);
  const std::string folder = m_execDir.empty() ? BVHFileUtils::GetCurrentWorkingDir() : m_execDir;
  const std::string path = folder + "/" + m_logFile;
  try {
    // The file helper would make missing folders; the log folder is the installation's to make.
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error)) {
      throw spdlog::spdlog_ex("the log folder is missing");
    }
    // Checked before the file is opened, so that a refused log leaves no empty file behind.
    if (spdlog::get(kLoggerName) != nullptr) throw spdlog::spdlog_ex("the log name is taken");
    auto sink = std::make_shared<DailyLogSink>(path, logClockNow());
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        spdlog::pattern_time_type::local, std::string("\r\n")));
    logger->set_level(spdlog::level::info);
    spdlog::register_logger(logger);  // throws when the name is taken
    m_logger = std::move(logger);
    m_loggerCreated = true;
  } catch (const std::exception&) {
    m_loggerCreated = false;
    SetLastErrorMsg(std::string(kLogCreateFailed));
  }
  return m_loggerCreated;
}

}  // namespace Faultbook
