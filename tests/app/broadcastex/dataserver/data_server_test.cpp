// The data server over KinodeDataSender and the real library: the command table as a plain TCP
// client sees it, frames on the data port, restarts and a shutdown while a command waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <thread>

#include "dataserver/tl_data_server.h"
#include "recordings/recording_rig.h"
#include "tlcore/solver/output_pipe.h"

namespace {

// The condition is tested before the clock, so a state already reached returns true without
// running events. Between tests the event loop runs for up to 5 ms, which lets queued work for
// this thread proceed.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Port 0 makes the system pick a free port. The probe closes it on return, so the server under
// test can open the same number.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

// The header is 16 bytes: FF AA at 0, the id at 4, the payload size as a signed 32-bit number at
// 6, and FF BB at 14; the rest stays zero. record(1000, avatar(0)) is 20 bytes long, with E8 03 at
// 4 and 04 00 00 00 at 6.
QByteArray record(quint16 id, const QByteArray& payload) {
  QByteArray bytes(16, '\0');
  bytes[0] = '\xff';
  bytes[1] = '\xaa';
  qToLittleEndian<quint16>(id, reinterpret_cast<uchar*>(bytes.data() + 4));
  qToLittleEndian<qint32>(payload.size(), reinterpret_cast<uchar*>(bytes.data() + 6));
  bytes[14] = '\xff';
  bytes[15] = '\xbb';
  return bytes + payload;
}

QByteArray avatar(qint32 index) {
  QByteArray bytes(4, '\0');
  qToLittleEndian<qint32>(index, reinterpret_cast<uchar*>(bytes.data()));
  return bytes;
}

// The reply to one request, read while the GUI thread's events run.
QByteArray ask(QTcpSocket& socket, const QByteArray& request) {
  // The reply's size is known only once its header is in, so `want` starts at 16 and then grows by
  // the length at offset 6: a payload of 4 makes it 20. After a timeout the bytes received so far
  // are returned, so the result can be short.
  socket.write(request);
  socket.flush();
  QByteArray got;
  int want = 16;
  waitFor([&] {
    socket.waitForReadyRead(2);
    got += socket.readAll();
    if (got.size() >= 16)
      want = 16 + qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(got.constData() + 6));
    return got.size() >= want;
  });
  return got;
}

struct ServerRig {
  ServerRig() {
    pipe.Initialize();
    TlDataServer::Services services;
    services.outputPipe = &pipe;
    services.actors = &rig.layer.actors;
    services.actorSolver = &rig.layer.actorSolver;
    services.outputSettings = &rig.layer.settings;
    server = std::make_unique<TlDataServer>(nullptr, services);
  }
  ~ServerRig() {
    // The server holds plain pointers to the pipe and to the rig's solver layer, so it goes before
    // the pipe is released and before the members are destroyed.
    server.reset();
    pipe.Release();
  }
  bool start() {
    commandPort = freePort();
    dataPort = freePort();
    server->startServer(commandPort, dataPort);
    return waitFor([&] { return server->isRunning(); });
  }
  // Declared first and therefore destroyed last, after the server that points into its layer. The
  // argument true brings the player factory, which header texts need.
  appsolvertest::RecordingRig rig{true};
  tlcore::solver::OutputPipe pipe;
  std::unique_ptr<TlDataServer> server;
  quint16 commandPort = 0;
  quint16 dataPort = 0;
};

// All requests go over one connection. The state check at the end thus shows that the requests
// with short payloads or an unknown avatar did not make the server hang up.
TEST(DataServer, AnswersTheCommandTable) {
  ServerRig s;
  ASSERT_TRUE(s.start());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, s.commandPort);
  ASSERT_TRUE(client.waitForConnected(60000));
  auto length = [](const QByteArray& reply) {
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(reply.constData() + 6));
  };
  // No actor yet.
  EXPECT_EQ(length(ask(client, record(1002, {}))), 0);
  const QByteArray order = ask(client, record(1003, {}));
  ASSERT_EQ(length(order), 4);
  EXPECT_EQ(qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(order.constData() + 16)),
            s.rig.layer.settings.GetRotationOrder());

  auto* actor = s.rig.AddSuitActor();
  s.rig.Push(actor, 0, 3);
  // `length` is the payload size expected in the reply. A refused request still gets a reply, with
  // an empty payload: avatar 5 does not exist, and a 2-byte payload cannot hold the 4-byte index.
  // Command 1002 gave 0 before the actor was added and gives 1 now.
  struct Case {
    const char* name;
    QByteArray request;
    int length;
  } cases[] = {
      {"1000", record(1000, avatar(0)), 0},
      {"1006", record(1006, avatar(0)), 0},
      {"1001 zeroes", record(1001, avatar(0)), 1},
      {"1001 no such avatar", record(1001, avatar(5)), 0},
      {"1001 short payload", record(1001, QByteArray(2, '\0')), 0},
      {"1002", record(1002, {}), 1},
      {"1004 dimensions", record(1004, avatar(0)), 48},
      {"1004 short payload", record(1004, {}), 0},
      {"1005 short payload", record(1005, QByteArray(3, '\0')), 0},
  };
  for (const Case& c : cases) {
    const QByteArray reply = ask(client, c.request);
    ASSERT_GE(reply.size(), 16) << c.name;
    EXPECT_EQ(length(reply), c.length) << c.name;
    // The reply repeats the request's header except for bytes 6 to 9, which carry its own payload
    // size: for 1004 the request has 4 there and the reply 48.
    EXPECT_EQ(reply.mid(0, 6), c.request.mid(0, 6)) << c.name;
    EXPECT_EQ(reply.mid(10, 6), c.request.mid(10, 6)) << c.name;
    if (c.length == 1) {
      EXPECT_EQ(reply[16], '\x01') << c.name;
    }
  }
  std::string header;
  s.rig.layer.actorSolver.GetBvhHeaderText(actor, &header);
  const QByteArray text = ask(client, record(1005, avatar(0)));
  EXPECT_EQ(text.mid(16), QByteArray::fromStdString(header));
  EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}

TEST(DataServer, PassesFramesUnchangedAndRestartsOnTheSamePorts) {
  ServerRig s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.server->hasDataPipe());
  std::vector<QByteArray> seen;
  auto* listener = s.pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](const _tagBVH_PIPE_DATA_FRAME* frame, int size) {
    // This constructor copies the bytes, so they can still be compared after the handler has
    // returned.
    seen.push_back(QByteArray(reinterpret_cast<const char*>(frame), size));
  });
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, s.dataPort);
  ASSERT_TRUE(client.waitForConnected(60000));
  // The listener is enabled on the GUI thread once the pipes are open, and the library takes
  // the client on its own thread: push until the client hears something.
  auto* actor = s.rig.AddSuitActor();
  QByteArray got;
  int next = 0;
  ASSERT_TRUE(waitFor([&] {
    s.rig.Push(actor, next++, 1);
    client.waitForReadyRead(2);
    got += client.readAll();
    return !got.isEmpty();
  }));
  // Frames pushed before the client was heard may not have reached it, so the comparison starts
  // with the next push. The handler runs within Push, which is why `seen` can be checked right
  // after it without waiting.
  const std::size_t from = seen.size();
  s.rig.Push(actor, next, 5);
  ASSERT_GT(seen.size(), from);
  ASSERT_TRUE(waitFor([&] {
    client.waitForReadyRead(2);
    got += client.readAll();
    return got.indexOf(seen.back()) >= 0;
  }));
  // Calculation frames interleave on the same pipe: the BVH frames come whole and in order.
  int at = 0;
  // `at` moves past each match, so a frame is searched for only behind the one before it. A
  // missing, split or reordered frame gives -1.
  for (std::size_t i = from; i < seen.size(); ++i) {
    at = got.indexOf(seen[i], at);
    ASSERT_GE(at, 0) << i;
    at += seen[i].size();
  }
  // The handler refers to `seen`, which is destroyed before the rig's pipe, so the listener has to
  // go first.
  s.pipe.DestroyListener(listener);

  const quint16 commandPort = s.commandPort;
  const quint16 dataPort = s.dataPort;
  s.server->stopServer();
  s.server->startServer(commandPort, dataPort);
  ASSERT_TRUE(waitFor([&] { return s.server->isRunning(); }));
  EXPECT_TRUE(s.server->hasCommandPipe());
  EXPECT_TRUE(s.server->hasDataPipe());
}

TEST(DataServer, AShutdownWhileACommandWaitsReturns) {
  // The rig is on the heap so that the test can destroy it at a chosen moment, while the client
  // still exists.
  auto s = std::make_unique<ServerRig>();
  ASSERT_TRUE(s->start());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, s->commandPort);
  ASSERT_TRUE(client.waitForConnected(60000));
  client.write(record(1003, {}));
  client.flush();
  // The GUI thread does not run events: the command waits for it while the server goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.reset();
  // Reaching this line is the result: a shutdown that waited for the blocked command would hang in
  // reset().
  SUCCEED();
}

TEST(DataServer, APortThatCannotOpenIsReported) {
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
  ServerRig s;
  QStringList failures;
  // Connected before startServer(), so a failure reported during the call itself is caught too.
  QObject::connect(s.server.get(), &TlDataServer::pipeFailed,
                   [&](const QString& text) { failures << text; });
  const quint16 commandPort = freePort();
  s.server->startServer(commandPort, squatter.serverPort());
  ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
  EXPECT_TRUE(failures.first().contains(QString::number(squatter.serverPort())));
  EXPECT_FALSE(s.server->hasDataPipe());
  // The command pipe that did open answers.
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, commandPort);
  ASSERT_TRUE(client.waitForConnected(60000));
  // 20 bytes are the 16-byte header and the 4-byte rotation order, so the command pipe works
  // although the data port was taken.
  EXPECT_EQ(ask(client, record(1003, {})).size(), 20);
}

}  // namespace
