// Catches the Qt debug output while it lives (from any thread), so that a test can read the lines
// the sessions write.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace toolstest {

class DebugLog {
 public:
  DebugLog() : previous_(qInstallMessageHandler(&DebugLog::Catch)) {
    std::lock_guard<std::mutex> lock(mutex());
    current() = this;
  }
  ~DebugLog() {
    qInstallMessageHandler(previous_);
    std::lock_guard<std::mutex> lock(mutex());
    current() = nullptr;
  }
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  QStringList Lines() const {
    std::lock_guard<std::mutex> lock(mutex());
    return lines_;
  }
  // The lines that start with `start`.
  QStringList Starting(const QString& start) const {
    QStringList found;
    for (const QString& line : Lines()) {
      if (line.startsWith(start)) found << line;
    }
    return found;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex());
    lines_.clear();
  }

 private:
  static void Catch(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard<std::mutex> lock(mutex());
    if (current()) current()->lines_ << message;
  }
  static std::mutex& mutex() {
    static std::mutex m;  // guards current() and every log's lines_
    return m;
  }
  static DebugLog*& current() {
    static DebugLog* log = nullptr;
    return log;
  }

  QtMessageHandler previous_;
  QStringList lines_;
};

}  // namespace toolstest
