// The broadcaster over the real library and the solver layer of one test, with its own settings
// store and output pipe, and loopback clients that wait while the GUI thread's events run.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "broadcastex/broadcaster_ex.h"
#include "broadcastex/motion_socket_thread.h"
#include "recordings/recording_rig.h"
#include "tlcore/solver/output_pipe.h"
#include "tlsdk/tl_settings.h"

namespace broadcasttest {

// Runs the GUI thread's events until `done` holds or 60 s have passed.
inline bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

inline quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Reads `size` bytes while the GUI thread's events run; fewer when the peer stays silent 60 s.
inline QByteArray readBytes(QTcpSocket& socket, int size) {
  QByteArray got;
  waitFor([&] {
    got += socket.read(size - got.size());
    if (got.size() < size) socket.waitForReadyRead(2);
    return got.size() >= size;
  });
  return got;
}

struct BroadcastRig {
  BroadcastRig() : store(dir.filePath("settings.ini"), QSettings::IniFormat), settings(&store) {
    pipe.Initialize();
  }
  ~BroadcastRig() {
    if (broadcaster) broadcaster->stop();
    broadcaster.reset();
    pipe.Release();
  }

  void start() {
    BroadcasterEx::Services services;
    services.settings = &settings;
    services.outputPipe = &pipe;
    services.actors = &rig.layer.actors;
    services.actorSolver = &rig.layer.actorSolver;
    services.outputSettings = &rig.layer.settings;
    broadcaster = std::make_unique<BroadcasterEx>(services);
    broadcaster->start();
  }

  // A channel on, with its server port; block type -1 leaves it.
  void openChannel(const QString& name, quint16 port, int blockType = -1) {
    settings.setBool("Settings/Broadcast/" + name + "Open", true);
    settings.setString("Settings/Broadcast/" + name + "ServerPort", QString::number(port));
    if (blockType >= 0) settings.setInt("Settings/Broadcast/" + name + "BlockType", blockType);
  }

  // Runs `call` on the worker thread and returns its result.
  template <typename T>
  T onWorker(std::function<T(MotionSocketThread*)> call) {
    T result{};
    MotionSocketThread* worker = broadcaster->worker();
    QMetaObject::invokeMethod(
        worker, [&] { result = call(worker); }, Qt::BlockingQueuedConnection);
    return result;
  }

  std::unique_ptr<QTcpSocket> connectClient(quint16 port,
                                            std::function<int(MotionSocketThread*)> clients) {
    auto socket = std::make_unique<QTcpSocket>();
    const int before = onWorker<int>(clients);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(60000)) return nullptr;
    // The worker has taken the client once its pipe lists it.
    waitFor([&] { return onWorker<int>(clients) > before; });
    return socket;
  }

  appsolvertest::RecordingRig rig{true};  // with the player factory: header texts
  tlcore::solver::OutputPipe pipe;
  QTemporaryDir dir;
  QSettings store;
  tlsdk::TLSettings settings;
  std::unique_ptr<BroadcasterEx> broadcaster;
};

}  // namespace broadcasttest
