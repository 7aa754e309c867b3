// The app-comm channel: the application and the companion programs it starts talk over Qt local
// sockets in framed messages (app_comm_frame.h).
//
// A host starts a companion with StartChild: it listens for one connection under its own server
// name, which the companion finds in its environment variable LocalServerName, starts the program
// and waits for it to connect. A companion calls ConnectToHost, which connects to that server when
// the variable is set. Either side then sends frames on its Connection and receives them through
// the handler it attaches.
//
// The server listens only during that hand-shake, only for the user who runs the program, under
// the name given to ConnectToHost followed by the process id, so that two running programs never
// share a name. Everything runs on the thread that owns the channel (the GUI thread); StartChild
// and ConnectToHost block it while they wait.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appcomm/app_comm_frame.h"

class QLocalServer;
class QLocalSocket;
class QObject;

class AppCommChannel {
 public:
  // Receives what arrives on a connection.
  class MsgHandler {
   public:
    virtual ~MsgHandler() = default;
    virtual void OnDisconnected() = 0;
    // The payload of one frame, valid during the call only.
    virtual void OnMessage(const char* data, unsigned length) = 0;
  };

  // One local socket to a peer. Owned by its channel; it outlives the socket, which is gone
  // (null) once the peer disconnected or was dropped.
  class Connection {
   public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes the frame of the payload in one write and flushes. Nothing is sent without a socket
    // or for a payload longer than the frame allows.
    void Send(const char* data, unsigned length);
    // Attaches a handler (not owned), or detaches with null.
    void SetHandler(MsgHandler* handler) { handler_ = handler; }
    MsgHandler* handler() const { return handler_; }

    // Blocks until at least one frame has arrived and been handed to the handler: each wait for
    // data lasts at most timeoutMs and is repeated while data keeps coming. False when a wait ran
    // out or the socket went first.
    bool WaitForFrame(int timeoutMs);

    bool isConnected() const { return socket_ != nullptr; }
    // Expires when the connection is deleted, for holders that may outlive the channel.
    std::weak_ptr<const void> lifetime() const { return alive_; }

   private:
    friend class AppCommChannel;
    explicit Connection(QLocalSocket* socket);
    ~Connection();

    void onReadyRead();
    // Lets go of the socket (aborting it first when asked) and tells the handler once.
    void dropSocket(bool abort);

    QLocalSocket* socket_;
    AppCommFrameReader receiveBuffer_;
    MsgHandler* handler_ = nullptr;
    std::uint64_t framesHandedOut_ = 0;
    std::vector<QMetaObject::Connection> wiring_;
    std::shared_ptr<const void> alive_;
  };

  // A new channel without a server name or connections.
  static void Create(AppCommChannel*& out);
  // Deletes the channel with every connection, socket, server and started process, and clears
  // the pointer. A running child process is ended.
  static void Release(AppCommChannel*& channel);

  AppCommChannel(const AppCommChannel&) = delete;
  AppCommChannel& operator=(const AppCommChannel&) = delete;

  // Keeps ownServerName as the name this program's children find it under. When the environment
  // holds LocalServerName, connects to that server, waiting up to 20 s: true once connected, false
  // when not. A server run by another user counts as unreachable. Without the variable the result
  // is standaloneOk.
  bool ConnectToHost(const std::string& ownServerName, bool standaloneOk);

  // Starts the program of that name in the application's folder, passing the server name in
  // LocalServerName, and waits up to 30 s for it to start and 20 s for it to connect (less when it
  // ends first). The new connection, or null when the program did not start or connect (it is then
  // ended). A stale socket of the same name is removed before listening.
  Connection* StartChild(const std::string& programName);

  // Null when this program has no host.
  Connection* hostConnection() const { return hostConnection_; }
  const std::vector<Connection*>& childConnections() const { return childConnections_; }
  // The name children connect to: the name given to ConnectToHost, "_", the process id. Empty
  // before ConnectToHost.
  QString listenName() const;

 private:
  AppCommChannel();
  ~AppCommChannel();

  QString serverName_;
  Connection* hostConnection_ = nullptr;
  std::vector<Connection*> childConnections_;
  QLocalServer* server_ = nullptr;
  // Owns every socket, process and server the channel creates.
  QObject* socketParent_;
};
