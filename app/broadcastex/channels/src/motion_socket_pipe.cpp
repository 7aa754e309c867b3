/*
 * Sends blocks of bytes over one TCP server or one UDP socket, whichever open was asked for, and
 * tracks the connected clients. Socket signals arrive in the private slots, which keep clients_ up
 * to date and pass the event on to hooks such as onClientConnected. The BVH and QVX pipes at the
 * end encode a frame and hand the result to send. Socket errors are passed to the GUI thread,
 * where the sink or the status bar shows them.
 */
#include "broadcastex/motion_socket_pipe.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <mutex>

#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {

// Guards the sink: set by the GUI thread, read by the worker thread as it reports.
std::mutex sinkMutex;
// Callers hold sinkMutex while they use the returned reference.
VTMotionSocketPipe::ErrorSink& errorSink() {
  static VTMotionSocketPipe::ErrorSink sink;
  return sink;
}

void showInStatusBar(const QString& text) {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  if (app == nullptr || app->uiManager() == nullptr) return;
  app->uiManager()->showStatusMessage(text, 2, true, true);
}

}  // namespace

// An empty sink brings the status bar back as the place for errors.
void VTMotionSocketPipe::setErrorSink(ErrorSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  errorSink() = std::move(sink);
}

VTMotionSocketPipe::VTMotionSocketPipe(QObject* parent) : QObject(parent) {
  connect(this, &VTMotionSocketPipe::SigSocketErrorMsg, this,
          &VTMotionSocketPipe::SlotSocketErrorMsg);
}

VTMotionSocketPipe::~VTMotionSocketPipe() { close(); }

// 0 opens a TCP server, 1 a UDP socket; any other value opens nothing and still returns true.
// After a failure the socket object remains until close. Call close before opening again, since
// the pointers are overwritten.
bool VTMotionSocketPipe::open(int protocol, const NetAddress& local) {
  if (protocol == 0) {
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this,
            &VTMotionSocketPipe::_newTcpClientConnection_);
    if (!server_->listen(QHostAddress::Any, local.GetPort())) {
      emit SigSocketErrorMsg(server_->errorString());
      return false;
    }
    return true;
  }
  if (protocol == 1) {
    udp_ = new QUdpSocket(this);
    connect(udp_, &QUdpSocket::readyRead, this, &VTMotionSocketPipe::_udpReadyRead_);
    if (!udp_->bind(QHostAddress(QString::fromStdString(local.GetAddress())), local.GetPort())) {
      emit SigSocketErrorMsg(udp_->errorString());
      return false;
    }
    // Done after binding, because only then is the real local port known, for instance when port 0
    // let the system choose one.
    for (NetAddress& target : targets_)
      if (target.GetPort() == 0) target.SetPort(udp_->localPort());
    return true;
  }
  return true;
}

// "host:7002" gives port 7002, "host:x" gives port 0, and "host" alone gets localPort. An entry
// with more than one colon is skipped.
std::vector<NetAddress> VTMotionSocketPipe::parseUdpTargets(const QStringList& entries,
                                                            std::uint16_t localPort) {
  std::vector<NetAddress> targets;
  for (const QString& entry : entries) {
    const QStringList parts = entry.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
      bool ok = false;
      const int port = parts[1].toInt(&ok, 10);
      targets.emplace_back(parts[0].toStdString(), static_cast<std::uint16_t>(ok ? port : 0));
    } else if (parts.size() == 1) {
      targets.emplace_back(parts[0].toStdString(), localPort);
    }
  }
  return targets;
}

void VTMotionSocketPipe::setUdpTargets(const QStringList& entries) {
  targets_ = parseUdpTargets(entries, udp_ != nullptr ? udp_->localPort() : 0);
}

std::uint16_t VTMotionSocketPipe::localPort() const {
  if (server_ != nullptr && server_->isListening()) return server_->serverPort();
  if (udp_ != nullptr && udp_->state() == QAbstractSocket::BoundState) return udp_->localPort();
  return 0;
}

void VTMotionSocketPipe::close() {
  if (udp_ != nullptr) {
    udp_->close();
    delete udp_;
    udp_ = nullptr;
  }
  if (server_ != nullptr) {
    std::vector<QTcpSocket*> clients;
    // The list is emptied and the signals cut before the server deletes the sockets, so
    // _tcpClientDisconnected_ does not run for them. Each client's hook is called directly
    // instead, while its socket still exists.
    clients.swap(clients_);
    for (QTcpSocket* client : clients) {
      disconnect(client, nullptr, this, nullptr);
      onClientDisconnected(client);
    }
    server_->close();
    delete server_;  // deletes the clients' sockets, its children
    server_ = nullptr;
  }
}

void VTMotionSocketPipe::send(const QByteArray& data) {
  if (udp_ != nullptr) sendDatagrams(data);
  if (server_ != nullptr) {
    // A copy: a client closed for not reading leaves the list during the loop.
    const std::vector<QTcpSocket*> clients = clients_;
    for (QTcpSocket* client : clients) writeToClient(client, data);
  }
}

void VTMotionSocketPipe::sendDatagrams(const QByteArray& data) {
  if (targets_.empty()) {
    // Without targets the block is broadcast to the same port number this socket is bound to.
    udp_->writeDatagram(data, QHostAddress::Broadcast, udp_->localPort());
    return;
  }
  for (const NetAddress& target : targets_)
    udp_->writeDatagram(data, QHostAddress(QString::fromStdString(target.GetAddress())),
                        target.GetPort());
}

void VTMotionSocketPipe::writeToClient(QTcpSocket* client, const QByteArray& data) {
  // The socket queues in memory whatever the client has not taken, so this bounds the queue. A
  // block that fills it exactly to kMaxUnsentBytes is still written; one byte more closes the
  // client and the block is not sent to it.
  if (client->bytesToWrite() + data.size() > kMaxUnsentBytes) {
    client->abort();  // reports the disconnection, which takes it out of the list
    return;
  }
  client->write(data);
}

void VTMotionSocketPipe::_newTcpClientConnection_() {
  if (server_ == nullptr || !server_->hasPendingConnections()) return;
  QTcpSocket* client = server_->nextPendingConnection();
  // Nobody empties the input of such a client, so the limit keeps what it sends from piling up in
  // memory.
  if (!readsClients()) client->setReadBufferSize(kUnreadBytes);
  connect(client, &QTcpSocket::readyRead, this, &VTMotionSocketPipe::_tcpClientReadyRead_);
  connect(client, &QTcpSocket::disconnected, this, &VTMotionSocketPipe::_tcpClientDisconnected_);
  clients_.push_back(client);
  onClientConnected(client);
}

void VTMotionSocketPipe::_tcpClientReadyRead_() {
  if (auto* client = qobject_cast<QTcpSocket*>(sender())) onClientReadyRead(client);
}

void VTMotionSocketPipe::_tcpClientDisconnected_() {
  auto* client = qobject_cast<QTcpSocket*>(sender());
  if (client == nullptr) return;
  // Cut first, so that this client's removal and its hook run only once.
  disconnect(client, nullptr, this, nullptr);
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
  onClientDisconnected(client);
  // The socket is still emitting its own signal, and writeToClient may be further up the stack, so
  // deletion waits for the event loop.
  client->deleteLater();
}

void VTMotionSocketPipe::_udpReadyRead_() {
  if (udp_ != nullptr) onUdpReadyRead(udp_);
}

// The lambda holds a copy of the text and not the pipe, so it can still run after the pipe is
// gone.
void VTMotionSocketPipe::SlotSocketErrorMsg(const QString& text) {
  // The status bar is the GUI thread's: hand the text over, never wait for it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [text] {
        // Copied under the lock and called outside it, so a sink that itself calls setErrorSink
        // does not deadlock.
        ErrorSink sink;
        {
          std::lock_guard<std::mutex> lock(sinkMutex);
          sink = errorSink();
        }
        if (sink)
          sink(text);
        else
          showInStatusBar(text);
      },
      Qt::QueuedConnection);
}

// The tag only matters to the compressed encoder, which passes it to buildFrame; the binary and
// text encoders ignore it. Without an encoder the frame is dropped.
void VTBvhSocketPipe::onBvhFrame(const char* frame, int size, unsigned actorTag) {
  if (encoder_ == nullptr) return;
  QByteArray block;
  encoder_->encodeBvh(frame, size, &block, actorTag);
  send(block);
}

void VTQvxSocketPipe::onQvxFrame(const char* frame, int size) {
  if (encoder_ == nullptr) return;
  QByteArray block;
  encoder_->encodeCalc(frame, size, &block);
  send(block);
}
