/*
 * Routes the library's log lines into one process-wide list behind a mutex, since lines may arrive
 * from other threads. Construction empties the list and installs the sink; destruction restores
 * the sink found then.
 */
#include "support/log_capture.h"

#include <mutex>

namespace testsupport {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void keep(const char* line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.emplace_back(line);
}

}  // namespace

LogCapture::LogCapture() {
  {
    // Also drops the lines an enclosing capture has gathered.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
  }
  previous_ = ck::setLogSink(keep);
}

LogCapture::~LogCapture() { ck::setLogSink(previous_); }

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lines;
}

// A line counts once, however often the pieces occur in it.
int LogCapture::Count(const std::string& piece, const std::string& other) const {
  int count = 0;
  for (const std::string& line : Lines()) {
    if (line.find(piece) != std::string::npos && line.find(other) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace testsupport
