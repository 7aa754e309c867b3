// The broadcaster started from stored settings, over the real library fed with a simulated suit:
// what loopback clients of each channel receive, and how applies and resets open, close and
// switch the channels and the output pipe's listeners.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "TELLUR_PLUG_MESSAGE.pb.h"
#include "broadcast_rig.h"
#include "broadcastex/plug_message_codec.h"
#include "frames.h"

namespace {

using broadcasttest::BroadcastRig;
using broadcasttest::freePort;
using broadcasttest::readBytes;
using broadcasttest::waitFor;
using TellurPlugs::COMMAND;
using TellurPlugs::TELLUR_PLUGIN_MESSAGE;

// What an output-pipe listener of the test saw.
struct SeenFrames {
  // The handlers capture this, so an instance must stay where it was built. It also has to be
  // declared after the owner of the pipe, because its destructor still uses the pipe to destroy
  // the listener.
  explicit SeenFrames(tlcore::solver::OutputPipe& pipe)
      : pipe(pipe), listener(pipe.CreateListener(0)) {
    listener->SetBvhDataHandler([this](const _tagBVH_PIPE_DATA_FRAME* frame, int size) {
      // The constructor with a size copies the bytes, so the stored block stays valid whatever
      // happens to the frame afterwards.
      bvh.push_back(QByteArray(reinterpret_cast<const char*>(frame), size));
    });
    listener->SetCalculationDataHandler([this](const _tagQVX_PIPE_DATA_FRAME* frame, int size) {
      calc.push_back(QByteArray(reinterpret_cast<const char*>(frame), size));
    });
  }
  ~SeenFrames() { pipe.DestroyListener(listener); }
  tlcore::solver::OutputPipe& pipe;
  tlcore::solver::OutputPipe::Listener* listener;
  std::vector<QByteArray> bvh;
  std::vector<QByteArray> calc;
};

// Builds the byte stream a client should have received by putting the blocks end to end. With an
// encoder each block is first encoded on its own, through encodeCalc or encodeBvh as the flag
// says; without one the raw bytes are used.
QByteArray joined(const std::vector<QByteArray>& blocks, IMotionSocketEncoder* encoder = nullptr,
                  bool calculation = false) {
  QByteArray all;
  for (const QByteArray& block : blocks) {
    QByteArray out = block;
    if (encoder != nullptr && calculation)
      encoder->encodeCalc(block.constData(), block.size(), &out);
    if (encoder != nullptr && !calculation)
      encoder->encodeBvh(block.constData(), block.size(), &out, 0);
    all += out;
  }
  return all;
}

// The next plug message a client receives; false after 60 s of silence.
bool readMessage(QTcpSocket& socket, TELLUR_PLUGIN_MESSAGE* message, QByteArray* magic = nullptr) {
  // A frame starts with eight bytes: a four-byte magic and a payload length in host byte order.
  // The header is kept and put back before the payload, since parseFrame takes the whole frame.
  const QByteArray header = readBytes(socket, 8);
  if (header.size() < 8) return false;
  quint32 length = 0;
  std::memcpy(&length, header.constData() + 4, 4);
  const QByteArray payload = readBytes(socket, static_cast<int>(length));
  if (magic != nullptr) *magic = header.left(4);
  return plugcodec::parseFrame(header + payload, message);
}

TEST(Broadcaster, TcpClientsReceiveEveryFrameAsTheListenerSawIt) {
  BroadcastRig b;
  const quint16 bvhPort = freePort();
  const quint16 calcPort = freePort();
  const quint16 actionPort = freePort();
  // The last argument selects the form: Bvh opened with 0 is compared with raw frames below, Calc
  // opened with 1 with the text encoder's output.
  b.openChannel("Bvh", bvhPort, 0);
  b.openChannel("Calc", calcPort, 1);
  b.openChannel("Action", actionPort);
  b.start();
  auto bvhClients = [](MotionSocketThread* w) { return w->bvhPipe()->clientCount(); };
  auto calcClients = [](MotionSocketThread* w) { return w->calcPipe()->clientCount(); };
  auto actionClients = [](MotionSocketThread* w) { return w->actionPipe()->clientCount(); };
  auto first = b.connectClient(bvhPort, bvhClients);
  auto second = b.connectClient(bvhPort, bvhClients);
  auto calc = b.connectClient(calcPort, calcClients);
  auto action = b.connectClient(actionPort, actionClients);
  ASSERT_TRUE(first && second && calc && action);

  // The listener is attached before the first push, so it records from the same frame on as the
  // clients and can serve as the reference.
  SeenFrames seen(b.pipe);
  auto* actor = b.rig.AddSuitActor();
  b.rig.Push(actor, 0, 40);
  b.broadcaster->onActionData(0, "walk", 4);
  ASSERT_GE(seen.bvh.size(), 10U);

  const QByteArray expected = joined(seen.bvh);
  EXPECT_EQ(readBytes(*first, expected.size()), expected);
  EXPECT_EQ(readBytes(*second, expected.size()), expected);
  VTMotionSocketTextEncoder text;
  const QByteArray calcText = joined(seen.calc, &text, true);
  // Without calculation frames the expected text would be empty and the next comparison would
  // prove nothing.
  ASSERT_FALSE(seen.calc.empty());
  EXPECT_EQ(readBytes(*calc, calcText.size()), calcText);
  EXPECT_EQ(readBytes(*action, 4), QByteArray("walk"));

  // A client that joins mid-stream starts at a frame boundary.
  auto late = b.connectClient(bvhPort, bvhClients);
  // Only frames recorded after this point belong to the late client; if it were sent a leftover
  // piece of an earlier frame, its bytes would be shifted against rest.
  const std::size_t before = seen.bvh.size();
  b.rig.Push(actor, 40, 10);
  const QByteArray rest = joined({seen.bvh.begin() + static_cast<long>(before), seen.bvh.end()});
  EXPECT_EQ(readBytes(*late, rest.size()), rest);
  EXPECT_EQ(b.broadcaster->droppedCopies(), 0);
}

TEST(Broadcaster, AdvBvhClientsGetListsFramesHeadersAndAnswers) {
  BroadcastRig b;
  const quint16 port = freePort();
  b.openChannel("AdvBvh", port);
  b.start();
  auto* actor = b.rig.AddSuitActor();
  auto* other = b.rig.layer.actors.AddActor(new tlcore::solver::Actor, false);
  // The suit actor is not the current one, so a header answer that simply used the current actor
  // would carry the wrong tag below.
  b.rig.layer.actors.SetCurrentActor(other, false);
  auto clients = [](MotionSocketThread* w) { return w->advBvhPipe()->clientCount(); };
  auto client = b.connectClient(port, clients);
  ASSERT_TRUE(client);

  // The actor list first.
  TELLUR_PLUGIN_MESSAGE message;
  ASSERT_TRUE(readMessage(*client, &message));
  ASSERT_EQ(message.message(), TELLUR_PLUGIN_MESSAGE::COMMAND);
  EXPECT_EQ(message.command().cmdtype(), COMMAND::Notify_ActorsList);
  EXPECT_EQ(message.command().actorslist().map().size(), 2U);
  EXPECT_EQ(message.command().actorslist().map().at(actor->GetId()), actor->GetName());

  // Frames, with the frame's values.
  SeenFrames seen(b.pipe);
  b.rig.Push(actor, 0, 5);
  ASSERT_FALSE(seen.bvh.empty());
  ASSERT_TRUE(readMessage(*client, &message));
  ASSERT_EQ(message.message(), TELLUR_PLUGIN_MESSAGE::FRAME_DATA);
  EXPECT_EQ(message.frame().actortag(), actor->GetId());
  TELLUR_PLUGIN_MESSAGE expected;
  ASSERT_TRUE(plugcodec::buildFrame(seen.bvh[0].constData(), seen.bvh[0].size(), actor->GetId(),
                                    &expected));
  EXPECT_EQ(message.SerializeAsString(), expected.SerializeAsString());
  // The remaining frames are read off so that the next message on the socket is the answer to the
  // query.
  for (std::size_t i = 1; i < seen.bvh.size(); ++i) ASSERT_TRUE(readMessage(*client, &message));

  // A plain actor-list query, split byte by byte, is answered compressed.
  TELLUR_PLUGIN_MESSAGE query;
  query.set_message(TELLUR_PLUGIN_MESSAGE::COMMAND);
  query.mutable_command()->set_cmdtype(COMMAND::Command_Query_ActorList);
  const QByteArray plain = plugcodec::framePlain(query);
  for (char byte : plain) {
    client->write(&byte, 1);
    client->flush();
  }
  QByteArray magic;
  ASSERT_TRUE(readMessage(*client, &message, &magic));
  EXPECT_EQ(magic, QByteArray("CCCC"));
  EXPECT_EQ(message.command().cmdtype(), COMMAND::Notify_ActorsList);

  // Header by tag whatever the current actor; an unknown tag gets nothing; a 2^31 length is
  // skipped and the connection answers on.
  QByteArray burst("\x43\x43\x43\x43\x00\x00\x00\x80", 8);
  query.mutable_command()->set_cmdtype(COMMAND::Command_Query_BVH_Header);
  query.mutable_command()->set_actortag(12345678);
  // Three frames go out in a row and only the last may be answered. Reading the known actor's
  // header as the very next message shows that the unknown tag and the oversized length, bytes 00
  // 00 00 80 or 2^31 in little-endian order, produced no reply before it.
  client->write(plugcodec::framePlain(query));
  client->write(burst);
  query.mutable_command()->set_actortag(actor->GetId());
  client->write(plugcodec::framePlain(query));
  ASSERT_TRUE(readMessage(*client, &message));
  ASSERT_EQ(message.message(), TELLUR_PLUGIN_MESSAGE::HEADER_DATA);
  EXPECT_EQ(message.header().actortag(), actor->GetId());
  int joints = 0;
  // A named std::function lets the lambda call itself; the walk counts the root and then each
  // descendant.
  std::function<void(const TellurPlugs::BVH_JOIN&)> count = [&](const TellurPlugs::BVH_JOIN& j) {
    ++joints;
    for (const auto& child : j.childjoin()) count(child);
  };
  count(message.header().rootjoin());
  EXPECT_EQ(joints, 59);
  EXPECT_GE(message.header().rootjoin().channels_size(), 3);

  // Removing an actor sends the new list.
  b.rig.layer.actors.RemoveActor(other, true);
  ASSERT_TRUE(readMessage(*client, &message));
  EXPECT_EQ(message.command().cmdtype(), COMMAND::Notify_ActorsList);
  EXPECT_EQ(message.command().actorslist().map().size(), 1U);
}

TEST(Broadcaster, ApplyResetAndListenersFollowTheSettings) {
  BroadcastRig b;
  b.start();
  // The variable starts at the opposite of the expected value, so the check also proves that the
  // stored setting was read.
  bool old = true;
  ASSERT_TRUE(b.settings.getBool("Settings/Broadcast/BvhUseOldHeader", &old));
  EXPECT_FALSE(old);
  EXPECT_FALSE(b.broadcaster->bvhChannel()->listener()->IsEnabled());
  EXPECT_FALSE(b.broadcaster->calcChannel()->listener()->IsEnabled());

  // Bvh and AdvBvh share the BVH listener.
  auto apply = [&] {
    b.broadcaster->closeChangedChannels();
    b.broadcaster->applySettings();
  };
  BroadcasterEx* info = b.broadcaster.get();
  info->bvhInfo()->writeSettings(true, 0, QString::number(freePort()), "7002");
  info->advBvhInfo()->writeSettings(true, -1, QString::number(freePort()), "7004");
  apply();
  EXPECT_TRUE(info->bvhChannel()->listener()->IsEnabled());
  info->bvhInfo()->writeSettings(false, 0, info->bvhInfo()->channel().serverPort(), "7002");
  apply();
  // AdvBvh still needs BVH frames, so the shared listener stays on although the Bvh pipe itself is
  // gone; only closing both turns it off.
  EXPECT_TRUE(info->bvhChannel()->listener()->IsEnabled());
  EXPECT_EQ(b.onWorker<VTBvhSocketPipe*>([](MotionSocketThread* w) { return w->bvhPipe(); }),
            nullptr);
  info->advBvhInfo()->writeSettings(false, -1, info->advBvhInfo()->serverPort(), "7004");
  apply();
  EXPECT_FALSE(info->bvhChannel()->listener()->IsEnabled());

  // A UDP address change restarts every channel under UDP only.
  info->udpIpsInfo()->writeSettings({"127.0.0.1", "127.0.0.2"});
  // isChanged compares a write with the one before it, not with the last apply: nothing is applied
  // between these three writes, yet the third, which repeats the second, reads as unchanged.
  EXPECT_TRUE(info->udpIpsInfo()->isChanged());
  info->udpIpsInfo()->writeSettings({"127.0.0.1", "127.0.0.3"});
  EXPECT_TRUE(info->udpIpsInfo()->isChanged());
  info->udpIpsInfo()->writeSettings({"127.0.0.1", "127.0.0.3"});
  EXPECT_FALSE(info->udpIpsInfo()->isChanged());

  // The old-header switch reaches the library's frames.
  const quint16 port = freePort();
  info->bvhInfo()->writeSettings(true, 0, QString::number(port), "7002");
  info->bvhInfo()->writeUseOldHeader(true);
  apply();
  auto client =
      b.connectClient(port, [](MotionSocketThread* w) { return w->bvhPipe()->clientCount(); });
  ASSERT_TRUE(client);
  auto* actor = b.rig.AddSuitActor();
  b.rig.Push(actor, 0, 3);
  const QByteArray header = readBytes(*client, 64);
  ASSERT_EQ(header.size(), 64);
  quint32 version = 0;
  // The version sits at offset 2, which is not aligned for a 32-bit read, so it is copied out.
  // With the old header switched on it must read 0x01000003.
  std::memcpy(&version, header.constData() + 2, 4);
  EXPECT_EQ(version, 0x01000003U);

  // Reset closes everything and writes the defaults.
  b.broadcaster->onSettingsReset();
  EXPECT_FALSE(info->bvhChannel()->listener()->IsEnabled());
  EXPECT_EQ(info->udpIpsInfo()->addresses(), QStringList{"255.255.255.255"});
  EXPECT_EQ(b.onWorker<VTBvhSocketPipe*>([](MotionSocketThread* w) { return w->bvhPipe(); }),
            nullptr);
  bool open = true;
  b.settings.getBool("Settings/Broadcast/BvhOpen", &open);
  EXPECT_FALSE(open);
}

TEST(Broadcaster, ATakenPortIsReportedAndTheOtherChannelsStream) {
  QTcpServer squatter;
  // Port 0 lets the system pick a port, and the server holds it for the whole test, so the Bvh
  // channel given the same port cannot open.
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
  QStringList errors;
  // The sink belongs to the class, not to one pipe, so it is set before the rig starts any
  // channel.
  VTMotionSocketPipe::setErrorSink([&](const QString& text) { errors << text; });
  BroadcastRig b;
  const quint16 calcPort = freePort();
  b.openChannel("Bvh", squatter.serverPort(), 0);
  b.openChannel("Calc", calcPort, 0);
  b.start();
  ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
  EXPECT_TRUE(errors.first().contains("address", Qt::CaseInsensitive))
      << errors.first().toStdString();
  auto calc =
      b.connectClient(calcPort, [](MotionSocketThread* w) { return w->calcPipe()->clientCount(); });
  ASSERT_TRUE(calc);
  SeenFrames seen(b.pipe);
  b.rig.Push(b.rig.AddSuitActor(), 0, 5);
  const QByteArray expected = joined(seen.calc);
  EXPECT_EQ(readBytes(*calc, expected.size()), expected);
  // The sink refers to the local list, so it has to be cleared before the list goes out of scope.
  VTMotionSocketPipe::setErrorSink({});
}

TEST(UdpTargets, AreReadFromTheEntries) {
  // An entry without a colon takes the default port 7001, while an empty, zero or non-numeric port
  // becomes 0. The entry with several colons is dropped, which leaves five targets from six
  // entries.
  const auto targets = VTMotionSocketPipe::parseUdpTargets(
      {"192.168.1.20:7002", "192.168.1.21", "10.0.0.5:", "10.0.0.6:0", "fe80::1", "h:x"}, 7001);
  ASSERT_EQ(targets.size(), 5U);
  EXPECT_EQ(targets[0], NetAddress("192.168.1.20", 7002));
  EXPECT_EQ(targets[1], NetAddress("192.168.1.21", 7001));
  EXPECT_EQ(targets[2], NetAddress("10.0.0.5", 0));
  EXPECT_EQ(targets[3], NetAddress("10.0.0.6", 0));
  EXPECT_EQ(targets[4], NetAddress("h", 0));
}

TEST(UdpTargets, LoopbackTargetsGetEveryBlock) {
  QUdpSocket one;
  ASSERT_TRUE(one.bind(QHostAddress(QHostAddress::LocalHost), 0));
  const quint16 local = freePort();
  VTMotionSocketPipe pipe;
  pipe.setUdpTargets({"127.0.0.1:" + QString::number(one.localPort()), "127.0.0.1", "127.0.0.1:"});
  ASSERT_TRUE(pipe.open(1, NetAddress("127.0.0.1", local)));
  ASSERT_EQ(pipe.udpTargets().size(), 3U);
  // Neither of these two entries names a port, and both have the local one once the pipe is open;
  // for the trailing colon this replaces the 0 that parsing gives.
  EXPECT_EQ(pipe.udpTargets()[1].GetPort(), local);
  EXPECT_EQ(pipe.udpTargets()[2].GetPort(), local);
  pipe.send("block");
  ASSERT_TRUE(one.waitForReadyRead(60000));
  // One send arrives as one datagram holding just the block, with no header around it.
  EXPECT_EQ(one.receiveDatagram().data(), QByteArray("block"));
}

}  // namespace
