#include "tlcore/comm/serial/serial_port_device.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <mutex>
#include <new>

#include "tlcore/comm/io/elapsed_time_stamp.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

Q_LOGGING_CATEGORY(serialLog, "tlcore.comm.serial")

// Qt's serial port switches socket notifiers on and off as it opens and closes. On a thread that
// Qt did not start (the I/O thread is a std::thread) they complain unless the thread has an event
// dispatcher, which making an event loop gives it. The loop never runs: every wait here blocks.
void GiveThreadAnEventDispatcher() {
  static thread_local bool given = false;
  if (given) return;
  QEventLoop loop;
  given = true;
}

// Qt keeps the lock files of every open port in a process-wide set behind a lock of its own, which
// the thread checker cannot see. Ports are opened and closed one at a time under this mutex
// instead, which costs nothing next to the open itself and keeps the checker's view true.
// Taken by any thread that opens or closes a port; nothing else is locked while it is held.
std::mutex& portOpeningMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

SerialPortDevice::SerialPortDevice() = default;

SerialPortDevice::~SerialPortDevice() { Close(); }

bool SerialPortDevice::Open(const SerialPortDescription& port) {
  Close();
  GiveThreadAnEventDispatcher();
  std::lock_guard<std::mutex> lock(portOpeningMutex());
  port_.reset(new (std::nothrow) SerialPort);
  if (!port_) return false;
  port_->setPortName(port.systemLocation);
  const bool settled = port_->setBaudRate(kBaudRate, QSerialPort::AllDirections) &&
                       port_->setDataBits(QSerialPort::Data8) &&
                       port_->setStopBits(QSerialPort::OneStop) &&
                       port_->setParity(QSerialPort::NoParity);
  if (!settled) {
    qCDebug(serialLog).noquote() << ElapsedTimeStamp() << port.systemLocation
                                 << "line settings refused:" << port_->errorString();
    port_.reset();
    return false;
  }
  if (!port_->open(QIODevice::ReadWrite)) {
    port_.reset();
    return false;
  }
  return true;
}

void SerialPortDevice::Close() {
  if (!port_) return;
  std::lock_guard<std::mutex> lock(portOpeningMutex());
  port_->close();
  port_.reset();
}

std::int64_t SerialPortDevice::BytesAvailable() { return port_->bytesAvailable(); }

bool SerialPortDevice::HasNoTimeoutError() { return port_->error() != QSerialPort::TimeoutError; }

bool SerialPortDevice::Write(const char* data, std::int64_t length) {
  return WriteWithin(data, length, -1);
}

bool SerialPortDevice::WriteWithin(const char* data, std::int64_t length, int timeoutMs) {
  if (port_->write(data, length) != length) return false;
  // Qt keeps what the line has not taken yet; a wait returns as soon as some of it left, so wait
  // until nothing is pending.
  const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                              : QDeadlineTimer(timeoutMs));
  while (port_->bytesToWrite() > 0) {
    const qint64 left = deadline.remainingTime();
    if (left == 0 || !port_->waitForBytesWritten(static_cast<int>(left))) {
      const QString why = port_->error() == QSerialPort::NoError
                              ? QStringLiteral("the line took nothing in time")
                              : port_->errorString();
      qCDebug(serialLog).noquote()
          << ElapsedTimeStamp() << port_->portName() << "write not sent:" << why;
      return false;
    }
  }
  return port_->flush();
}

bool SerialPortDevice::WaitForReadyRead(int milliseconds) {
  return port_->waitForReadyRead(milliseconds);
}

std::int64_t SerialPortDevice::Read(char* buffer, std::int64_t maximum) {
  return port_->read(buffer, maximum);
}

std::string SerialPortDevice::GetName() {
  const QByteArray name = port_->portName().toUtf8();
  return std::string(name.constData());  // up to the first NUL
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
