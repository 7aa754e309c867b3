// A log sink that starts a new file at every local midnight.
#pragma once

#include <spdlog/details/file_helper.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <string>

namespace Faultbook {

// Each file is named after the base path, an underscore, the local date and time at which it was
// opened and ".txt": "<base>_YYYY-MM-DD_hh-mm.txt". Files are opened for appending. The first
// line stamped at or after the next local midnight opens a new file stamped with that line's
// moment. Lines carry their own time (the log's clock), so the rotation follows that clock.
//
// Threads: no lock of its own (the owner serialises every call).
class DailyLogSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  // Opens the file for the moment `now`; throws spdlog::spdlog_ex when it cannot.
  DailyLogSink(std::string basePath, spdlog::log_clock::time_point now);

  static std::string FileNameFor(const std::string& basePath, spdlog::log_clock::time_point when);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void OpenFor(spdlog::log_clock::time_point when);

  std::string m_basePath;
  spdlog::details::file_helper m_file;
  spdlog::log_clock::time_point m_nextRotation;
};

}  // namespace Faultbook
