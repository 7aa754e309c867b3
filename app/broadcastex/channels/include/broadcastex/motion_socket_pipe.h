// The network end of one broadcast channel: a TCP server that writes every block to each of its
// clients, or a UDP socket that sends every block as one datagram to each target.
//
// Threads: a pipe lives on the broadcaster's worker thread, which creates, opens, closes, feeds and
// deletes it; its sockets are created there, so their notifications arrive there too. Socket
// errors go to the status bar through the error sink, queued to the GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

#include "broadcastex/broadcast_types.h"
#include "broadcastex/motion_socket_encoder.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

class VTMotionSocketPipe : public QObject {
  Q_OBJECT

 public:
  // A client whose unsent bytes exceed this is closed; the other clients are untouched.
  static constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;
  // What a client may have sent that the pipe does not read.
  static constexpr qint64 kUnreadBytes = 64 * 1024;

  // Where socket error texts go; called on the GUI thread. The default shows them in the
  // application's status bar at error level. Set it before any pipe opens.
  using ErrorSink = std::function<void(const QString&)>;
  static void setErrorSink(ErrorSink sink);

  explicit VTMotionSocketPipe(QObject* parent = nullptr);
  ~VTMotionSocketPipe() override;

  // 0 TCP server on all addresses at local's port; 1 UDP socket bound to local; another protocol
  // does nothing. False, with the error text reported, when the port cannot be taken.
  bool open(int protocol, const NetAddress& local);
  // "address:port", "address" (the socket's own port) or "address:" entries; others skipped.
  void setUdpTargets(const QStringList& entries);
  void close();
  virtual void send(const QByteArray& data);

  // The targets as setUdpTargets read them; the port of a pure function of the entries and the
  // socket's local port.
  const std::vector<NetAddress>& udpTargets() const { return targets_; }
  static std::vector<NetAddress> parseUdpTargets(const QStringList& entries,
                                                 std::uint16_t localPort);
  // The bound or listening port; 0 when neither.
  std::uint16_t localPort() const;
  int clientCount() const { return static_cast<int>(clients_.size()); }

 signals:
  void SigSocketErrorMsg(const QString& text);

 protected:
  virtual void onClientConnected(QTcpSocket* /*client*/) {}
  virtual void onClientReadyRead(QTcpSocket* /*client*/) {}
  virtual void onClientDisconnected(QTcpSocket* /*client*/) {}
  virtual void onUdpReadyRead(QUdpSocket* /*socket*/) {}
  // Whether the client reads what it is sent: the plain pipes never read.
  virtual bool readsClients() const { return false; }

  // Writes to one client, closing it when it has stopped reading.
  void writeToClient(QTcpSocket* client, const QByteArray& data);
  void sendDatagrams(const QByteArray& data);
  const std::vector<QTcpSocket*>& clients() const { return clients_; }
  QUdpSocket* udpSocket() const { return udp_; }

 private slots:
  void _newTcpClientConnection_();
  void _tcpClientReadyRead_();
  void _tcpClientDisconnected_();
  void _udpReadyRead_();
  void SlotSocketErrorMsg(const QString& text);

 private:
  QTcpServer* server_ = nullptr;
  QUdpSocket* udp_ = nullptr;
  std::vector<QTcpSocket*> clients_;
  std::vector<NetAddress> targets_;
};

// The Bvh channel: BVH frames through the lent encoder. Without an encoder nothing is sent.
class VTBvhSocketPipe : public VTMotionSocketPipe, public IBvhFrameDelegate {
  Q_OBJECT

 public:
  using VTMotionSocketPipe::VTMotionSocketPipe;
  void setEncoder(IMotionSocketEncoder* encoder) { encoder_ = encoder; }
  void onBvhFrame(const char* frame, int size, unsigned actorTag) override;

 protected:
  IMotionSocketEncoder* encoder_ = nullptr;  // not owned
};

// The Calc channel: calculation frames through the lent encoder.
class VTQvxSocketPipe : public VTMotionSocketPipe, public IQvxFrameDelegate {
  Q_OBJECT

 public:
  using VTMotionSocketPipe::VTMotionSocketPipe;
  void setEncoder(IMotionSocketEncoder* encoder) { encoder_ = encoder; }
  void onQvxFrame(const char* frame, int size) override;

 private:
  IMotionSocketEncoder* encoder_ = nullptr;  // not owned
};
