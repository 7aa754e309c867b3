// The application's one road for its log: one spdlog logger, writing each message with its time
// and level to the standard error stream, and Qt's messages (qDebug, qInfo, qWarning, qCritical,
// qFatal and their categories) routed into it once the program installs the route. Code with Qt
// logs through Qt's message functions, code without Qt through the logger; either way the text
// is the message as written. The 3D view keeps its own daily log file (Faultbook).
//
// Threads: any thread may log and route; sinks are added and removed under the lock of the
// logger's distributing sink, so that a sink may come and go while other threads log.
#pragma once

#include <QtGlobal>

#include <memory>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace tlbase {

// The logger, made on first use; it lives until the process ends.
spdlog::logger& appLogger();

// From now on every message reaches the sink too, until it is removed.
void addLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void removeLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// Installs the Qt message handler that hands every Qt message to the logger at the matching level
// (debug, info, warning, error, critical), formatted as Qt formats it (its message pattern: the
// category in front of the text when it is not the default one). Returns the handler it replaced.
// A fatal message is flushed before Qt ends the program.
QtMessageHandler routeQtMessages();

}  // namespace tlbase
