// The 3D view libraries' last error and their daily log file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "faultbook/faultbook_export.h"

namespace spdlog {
class logger;
}

namespace Faultbook {

// An error: code 0 with an empty text means that none is recorded.
struct SErrorMsg {
  std::int64_t code = 0;
  std::string text;
};

// One per process. The libraries of the 3D view leave their last error here; the view host reads
// it back and writes lines to the daily log "Data/Log/DailyLog.txt_YYYY-MM-DD_hh-mm.txt" under the
// execution directory (the working directory when none is set). The folder "Data/Log" must exist:
// it is never created here.
//
// Threads: the last error is guarded by one read-write lock of the library; writing log lines and
// setting the execution directory are serialised by another, so any thread may call anything
// except instance() racing ReleaseIns().
class FAULTBOOK_EXPORT StageplayCommonErrorMsg {
 public:
  static StageplayCommonErrorMsg* instance();
  static void ReleaseIns();

  // A copy shares the log with the original.
  StageplayCommonErrorMsg(const StageplayCommonErrorMsg&) = default;
  StageplayCommonErrorMsg& operator=(const StageplayCommonErrorMsg&) = default;

  const SErrorMsg GetLastErrorMsg();
  void SetLastErrorMsg(const SErrorMsg& error);
  // Records the text with code 0.
  void SetLastErrorMsg(const std::string& text);

  // The directory under which the log is created; always true.
  bool InitalExecDir(const std::string& folder);

  // Accepted and not recorded anywhere.
  void LogInfo(std::string text);

  // Writes the text as one line of the daily log and flushes it. The first line creates the log;
  // when that fails the line is lost and the last error reads "Can not create the log !", and the
  // next line tries again.
  void WriteToFile(std::string text);

 private:
  StageplayCommonErrorMsg();
  virtual ~StageplayCommonErrorMsg();

  bool CreateLogger();

  SErrorMsg m_lastError;
  std::string m_logFile;  // relative to the execution directory
  bool m_loggerCreated = false;
  std::shared_ptr<spdlog::logger> m_logger;
  std::string m_execDir;
};

}  // namespace Faultbook
