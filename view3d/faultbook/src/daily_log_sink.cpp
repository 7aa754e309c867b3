/*
 * Formats log messages and writes them to the current day's file. OpenFor sets the file together
 * with the moment it expires, and sink_it_ compares each message's own time with that moment. No
 * timer is needed, and a day without messages gets no file.
 */
#include "daily_log_sink.h"

#include <fmt/format.h>
#include <spdlog/details/os.h>

#include <ctime>
#include <utility>

namespace Faultbook {

namespace {

// The first local midnight after the moment.
spdlog::log_clock::time_point nextMidnightAfter(spdlog::log_clock::time_point when) {
  std::tm date = spdlog::details::os::localtime(spdlog::log_clock::to_time_t(when));
  date.tm_hour = 0;
  date.tm_min = 0;
  date.tm_sec = 0;
  // Day 32 of January is normalised by mktime to 1 February, so the ends of months and years need
  // no special case.
  date.tm_mday += 1;
  date.tm_isdst = -1;  // let the C library find daylight saving time for that day
  return spdlog::log_clock::from_time_t(std::mktime(&date));
}

}  // namespace

DailyLogSink::DailyLogSink(std::string basePath, spdlog::log_clock::time_point now)
    : m_basePath(std::move(basePath)) {
  OpenFor(now);
}

std::string DailyLogSink::FileNameFor(const std::string& basePath,
                                      spdlog::log_clock::time_point when) {
  const std::tm local = spdlog::details::os::localtime(spdlog::log_clock::to_time_t(when));
  return fmt::format("{}_{:04d}-{:02d}-{:02d}_{:02d}-{:02d}.txt", basePath, local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

void DailyLogSink::OpenFor(spdlog::log_clock::time_point when) {
  // An open that throws leaves m_nextRotation as it was, so the next message tries again.
  m_file.open(FileNameFor(m_basePath, when), false);
  m_nextRotation = nextMidnightAfter(when);
}

void DailyLogSink::sink_it_(const spdlog::details::log_msg& msg) {
  if (msg.time >= m_nextRotation) OpenFor(msg.time);
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  m_file.write(line);
}

void DailyLogSink::flush_() { m_file.flush(); }

}  // namespace Faultbook
