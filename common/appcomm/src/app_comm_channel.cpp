#include "appcomm/app_comm_channel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kServerVariable[] = "LocalServerName";
const int kHostConnectTimeoutMs = 20000;
const int kChildStartTimeoutMs = 30000;
const int kChildConnectTimeoutMs = 20000;
// How long one wait for the child's connection lasts before the channel looks whether the child
// is still running.
const int kChildPollMs = 50;

// Ends a child that did not come through; its QProcess goes with the next event loop.
void endProcess(QProcess* process) {
  process->close();
  process->deleteLater();
}

// Whether the process at the other end of a connected local socket runs as this process's user:
// a socket of that name may have been put there by someone else.
bool peerIsThisUser(const QLocalSocket& socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  const int fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == getuid();
}

}  // namespace

// ---- Connection ----

AppCommChannel::Connection::Connection(QLocalSocket* socket)
    : socket_(socket), alive_(std::make_shared<int>(0)) {
  wiring_.push_back(
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this] { onReadyRead(); }));
  wiring_.push_back(QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                     [this] { dropSocket(/*abort=*/false); }));
  // Bytes that came with the connection itself.
  if (socket->bytesAvailable() > 0) {
    QMetaObject::invokeMethod(
        socket,
        [this, alive = std::weak_ptr<const void>(alive_)] {
          if (!alive.expired()) onReadyRead();
        },
        Qt::QueuedConnection);
  }
}

AppCommChannel::Connection::~Connection() {
  // The socket belongs to the channel's socket parent and may still emit while it closes.
  for (const QMetaObject::Connection& wire : wiring_) QObject::disconnect(wire);
}

void AppCommChannel::Connection::Send(const char* data, unsigned length) {
  if (!socket_) return;
  const QByteArray frame = appcomm::encodeFrame(data, length);
  if (frame.isEmpty()) {
    qWarning("app-comm: a payload of %u bytes is too long to send", length);
    return;
  }
  socket_->write(frame);
  socket_->flush();
}

bool AppCommChannel::Connection::WaitForFrame(int timeoutMs) {
  const std::weak_ptr<const void> alive = alive_;
  const std::uint64_t before = framesHandedOut_;
  for (;;) {
    if (!socket_) return false;
    // The wait emits readyRead itself, which hands the frames out; reading once more takes the
    // bytes that were there before the wait.
    if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(timeoutMs)) return false;
    if (alive.expired()) return false;
    onReadyRead();
    if (alive.expired()) return false;
    if (framesHandedOut_ != before) return true;
  }
}

void AppCommChannel::Connection::onReadyRead() {
  if (!socket_) return;
  receiveBuffer_.append(socket_->readAll());
  // A handler may run an event loop, send, detach or delete the channel: each frame is out of the
  // buffer before it is delivered, and nothing of this object is touched once it is gone.
  const std::weak_ptr<const void> alive = alive_;
  QByteArray payload;
  for (;;) {
    switch (receiveBuffer_.next(payload)) {
      case AppCommFrameReader::Next::kWaiting:
        return;
      case AppCommFrameReader::Next::kOversized:
        qWarning("app-comm: a peer announced a frame longer than %u bytes; dropping it",
                 appcomm::kMaxFramePayload);
        dropSocket(/*abort=*/true);
        return;
      case AppCommFrameReader::Next::kFrame:
        ++framesHandedOut_;
        if (handler_) {
          handler_->OnMessage(payload.constData(), static_cast<unsigned>(payload.size()));
          if (alive.expired()) return;
        }
        break;
    }
  }
}

void AppCommChannel::Connection::dropSocket(bool abort) {
  QLocalSocket* socket = socket_;
  if (!socket) return;
  socket_ = nullptr;
  for (const QMetaObject::Connection& wire : wiring_) QObject::disconnect(wire);
  wiring_.clear();
  if (abort) socket->abort();
  socket->deleteLater();
  if (handler_) handler_->OnDisconnected();
}

// ---- AppCommChannel ----

AppCommChannel::AppCommChannel() : socketParent_(new QObject()) {}

AppCommChannel::~AppCommChannel() {
  for (Connection* connection : childConnections_) delete connection;
  childConnections_.clear();
  delete hostConnection_;
  hostConnection_ = nullptr;
  delete socketParent_;
}

void AppCommChannel::Create(AppCommChannel*& out) { out = new AppCommChannel(); }

void AppCommChannel::Release(AppCommChannel*& channel) {
  delete channel;
  channel = nullptr;
}

QString AppCommChannel::listenName() const {
  if (serverName_.isEmpty()) return QString();
  return serverName_ + '_' + QString::number(QCoreApplication::applicationPid());
}

bool AppCommChannel::ConnectToHost(const std::string& ownServerName, bool standaloneOk) {
  serverName_ = QString::fromStdString(ownServerName);
  if (!qEnvironmentVariableIsSet(kServerVariable)) return standaloneOk;
  const QString hostName = qEnvironmentVariable(kServerVariable);
  auto* socket = new QLocalSocket(socketParent_);
  socket->connectToServer(hostName, QIODevice::ReadWrite);
  if (!socket->waitForConnected(kHostConnectTimeoutMs)) {
    qWarning() << "app-comm: cannot connect to the host" << hostName << socket->errorString();
    delete socket;
    return false;
  }
  if (!peerIsThisUser(*socket)) {
    qWarning() << "app-comm: the host" << hostName << "is run by another user";
    delete socket;
    return false;
  }
  delete hostConnection_;
  hostConnection_ = new Connection(socket);
  return true;
}

AppCommChannel::Connection* AppCommChannel::StartChild(const std::string& programName) {
  const QString name = listenName();
  if (name.isEmpty()) {
    qWarning("app-comm: no server name to start a child under");
    return nullptr;
  }
  if (!server_) {
    server_ = new QLocalServer(socketParent_);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
  }
  // Listening comes before the start, so that the child cannot try to connect too early.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    qWarning() << "app-comm: cannot listen as" << name << server_->errorString();
    return nullptr;
  }

  const QString program =
      QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(programName));
  auto* process = new QProcess(socketParent_);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kServerVariable, name);
  process->setProcessEnvironment(environment);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start(program, QStringList(), QIODevice::ReadWrite);

  Connection* connection = nullptr;
  if (!process->waitForStarted(kChildStartTimeoutMs)) {
    qWarning() << "app-comm: cannot start" << program << process->errorString();
    endProcess(process);
  } else {
    QDeadlineTimer deadline(kChildConnectTimeoutMs);
    bool connected = false;
    while (!connected && !deadline.hasExpired() && process->state() == QProcess::Running) {
      connected = server_->waitForNewConnection(kChildPollMs);
      if (!connected) process->waitForFinished(kChildPollMs);
    }
    // A child that connected and ended at once has its connection waiting still.
    if (!connected) server_->waitForNewConnection(0);
    // A connection may have come in just as the child ended.
    if (QLocalSocket* socket = server_->nextPendingConnection()) {
      socket->setParent(socketParent_);
      connection = new Connection(socket);
      childConnections_.push_back(connection);
    } else {
      qWarning() << "app-comm:" << program << "did not connect";
      endProcess(process);
    }
  }
  server_->close();
  return connection;
}
