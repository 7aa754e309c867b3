#include "tlbase/app_log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QString>

namespace tlbase {
namespace {

constexpr const char* kLoggerName = "TellurKinode";

// The logger's one sink: it hands each message to the sinks it holds, under its own lock.
std::shared_ptr<spdlog::sinks::dist_sink_mt>& distribution() {
  static auto sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  return sinks;
}

std::shared_ptr<spdlog::logger> makeLogger() {
  auto& sinks = distribution();
  sinks->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
  // Kept out of spdlog's registry: the 3D view's log sets the registry's level for its own
  // logger, and this one keeps every level.
  auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks);
  logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
  logger->set_level(spdlog::level::debug);
  logger->flush_on(spdlog::level::warn);
  return logger;
}

spdlog::level::level_enum levelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return spdlog::level::debug;
    case QtInfoMsg:
      return spdlog::level::info;
    case QtWarningMsg:
      return spdlog::level::warn;
    case QtCriticalMsg:
      return spdlog::level::err;
    case QtFatalMsg:
      return spdlog::level::critical;
  }
  return spdlog::level::info;
}

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  spdlog::logger& logger = appLogger();
  const QByteArray text = qFormatLogMessage(type, context, message).toUtf8();
  logger.log(levelOf(type), spdlog::string_view_t(text.constData(), text.size()));
  // Qt ends the program after a fatal message: nothing of it may stay in a buffer.
  if (type == QtFatalMsg) logger.flush();
}

}  // namespace

spdlog::logger& appLogger() {
  static const std::shared_ptr<spdlog::logger> logger = makeLogger();
  return *logger;
}

void addLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  appLogger();
  distribution()->add_sink(sink);
}

void removeLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  distribution()->remove_sink(sink);
}

QtMessageHandler routeQtMessages() {
  appLogger();
  return qInstallMessageHandler(handleQtMessage);
}

}  // namespace tlbase
