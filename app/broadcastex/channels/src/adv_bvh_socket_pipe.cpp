/*
 * Serves plug clients: answers their requests for actor lists and BVH headers and streams frames
 * to them as compressed messages. Bytes from a TCP client or a UDP sender go through that peer's
 * reader, and handle turns each request into a queued signal to the directory. The directory looks
 * the actors up on its own thread and sends the finished bytes back through replied, where
 * onReplied finds the recipient. Only a numeric peer id makes the round trip, so an answer for a
 * peer that has left finds no entry and is dropped. A TCP client gets no streamed data until it is
 * marked ready.
 */
#include "broadcastex/adv_bvh_socket_pipe.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include "TELLUR_PLUG_MESSAGE.pb.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"

using TellurPlugs::COMMAND;
using TellurPlugs::TELLUR_PLUGIN_MESSAGE;

// Leaves *out empty when buildFrame refuses the bytes, and send returns at once on an empty array,
// so a refused frame puts nothing on the wire.
void VTAdvBvhCompressedMessage::encodeBvh(const char* frame, int size, QByteArray* out,
                                          unsigned actorTag) {
  out->clear();
  TELLUR_PLUGIN_MESSAGE message;
  if (!plugcodec::buildFrame(frame, size, actorTag, &message)) return;
  out->reserve(2048);
  compressor_.appendCompressed(message, out);
}

void VTAdvBvhCompressedMessage::encodeCalc(const char* /*frame*/, int /*size*/, QByteArray* out) {
  out->clear();
}

AdvBvhActorDirectory::AdvBvhActorDirectory(tlcore::solver::ActorsManager* actors,
                                           tlcore::solver::ActorSolver* solver, QObject* parent)
    : QObject(parent), actors_(actors), solver_(solver) {}

// The map is keyed by actor id, so the list comes out in ascending id order and a repeated id
// would keep the last name. Without a manager the list is empty, and answer still sends it.
ActorTagMapName AdvBvhActorDirectory::actorList() const {
  ActorTagMapName list;
  if (actors_ == nullptr) return list;
  for (int i = 0; i < actors_->GetActorCount(); ++i) {
    tlcore::solver::Actor* actor = actors_->GetActor(i);
    list.insert(actor->GetId(), QString::fromStdString(actor->GetName()));
  }
  return list;
}

void AdvBvhActorDirectory::answer(int request, bool hasTag, unsigned tag, quint64 peer) {
  TELLUR_PLUGIN_MESSAGE message;
  if (request == kActorList) {
    plugcodec::buildActorList(actorList(), &message);
  } else {
    if (actors_ == nullptr || solver_ == nullptr) return;
    // The separate hasTag flag keeps a request for tag 0 apart from one without a tag: the first
    // looks up id 0, the second takes the current actor.
    tlcore::solver::Actor* actor = hasTag ? actors_->GetActorById(tag) : actors_->GetCurrentActor();
    if (actor == nullptr) {
      if (request == kHeader) qDebug() << "-------------------->NULL ACTOR------------>";
      return;
    }
    // Zeroing ends here without a reply, which is why handle can pass 0 as the peer for it.
    if (request == kZeroOut) {
      solver_->ZeroOutPosition(actor);
      return;
    }
    if (request != kHeader) return;
    const auto hierarchy = solver_->GetBvhHierarchy(actor);
    if (!hierarchy) return;
    plugcodec::buildHeader(*hierarchy, &message);
  }
  QByteArray bytes;
  compressor_.appendCompressed(message, &bytes);
  emit replied(bytes, peer);
}

VTAdvBvhSocketPipe::VTAdvBvhSocketPipe(AdvBvhActorDirectory* directory, QObject* parent)
    : VTBvhSocketPipe(parent) {
  encoder_ = &messages_;
  if (directory != nullptr) {
    // Queued both ways: the directory answers on the GUI thread, the pipe writes on its own.
    connect(this, &VTAdvBvhSocketPipe::requestToDirectory, directory, &AdvBvhActorDirectory::answer,
            Qt::QueuedConnection);
    connect(directory, &AdvBvhActorDirectory::replied, this, &VTAdvBvhSocketPipe::onReplied,
            Qt::QueuedConnection);
  }
}

// Must close here, while peers_ and this class's onClientDisconnected still exist; in the base
// destructor, virtual calls no longer reach this class.
VTAdvBvhSocketPipe::~VTAdvBvhSocketPipe() { close(); }

void VTAdvBvhSocketPipe::sendActorList(const ActorTagMapName& actors) {
  TELLUR_PLUGIN_MESSAGE message;
  plugcodec::buildActorList(actors, &message);
  QByteArray bytes;
  compressor_.appendCompressed(message, &bytes);
  // A list is also what a new client waits for, so every connected client counts as ready from
  // here, even if its own first answer is still under way.
  for (auto& entry : peers_)
    if (entry.second.client != nullptr) entry.second.ready = true;
  send(bytes);
}

void VTAdvBvhSocketPipe::send(const QByteArray& data) {
  if (data.isEmpty()) return;
  if (udpSocket() != nullptr) sendDatagrams(data);
  // Collected before writing because writeToClient may abort a client, which removes its entry
  // from peers_ and would break a loop running over the map.
  std::vector<QTcpSocket*> ready;
  for (const auto& entry : peers_)
    if (entry.second.client != nullptr && entry.second.ready) ready.push_back(entry.second.client);
  for (QTcpSocket* client : ready) writeToClient(client, data);
}

quint64 VTAdvBvhSocketPipe::peerOf(QTcpSocket* client) const {
  for (const auto& entry : peers_)
    if (entry.second.client == client) return entry.first;
  return 0;
}

void VTAdvBvhSocketPipe::onClientConnected(QTcpSocket* client) {
  const quint64 id = nextPeer_++;
  peers_[id].client = client;
  // The list is requested without the client asking. Its answer marks the client ready, so no
  // frame reaches a client before an actor list.
  emit requestToDirectory(AdvBvhActorDirectory::kActorList, false, 0, id);
}

void VTAdvBvhSocketPipe::onClientDisconnected(QTcpSocket* client) {
  const quint64 id = peerOf(client);
  if (id != 0) peers_.erase(id);
}

void VTAdvBvhSocketPipe::onClientReadyRead(QTcpSocket* client) {
  const quint64 id = peerOf(client);
  if (id == 0) return;
  const auto requests = peers_[id].reader.feed(client->readAll());
  for (const auto& request : requests) handle(*request, id);
}

void VTAdvBvhSocketPipe::onUdpReadyRead(QUdpSocket* socket) {
  while (socket->hasPendingDatagrams()) {
    // Room for the largest accepted payload plus its 8-byte header: 65536 + 8 = 65544 bytes.
    const QNetworkDatagram datagram = socket->receiveDatagram(plugcodec::kMaxRequestBytes + 8);
    // One peer per datagram: a datagram holds whole requests.
    Peer peer;
    peer.sender = NetAddress(datagram.senderAddress().toString().toStdString(),
                             static_cast<std::uint16_t>(datagram.senderPort()));
    const auto requests = peer.reader.feed(datagram.data());
    if (requests.empty()) continue;
    const quint64 id = nextPeer_++;
    peers_[id] = std::move(peer);
    for (const auto& request : requests) handle(*request, id);
  }
  // Senders whose requests get no answer (an unknown tag) are forgotten, oldest first.
  int senders = 0;
  for (auto it = peers_.rbegin(); it != peers_.rend(); ++it)
    if (it->second.client == nullptr) ++senders;
  // Ids only grow and the map is ordered by them, so walking from the front meets the oldest
  // senders first. With three senders over the limit, the three lowest UDP ids go; TCP clients are
  // stepped over whatever their age.
  for (auto it = peers_.begin(); it != peers_.end() && senders > kMaxUdpSenders;) {
    if (it->second.client == nullptr) {
      it = peers_.erase(it);
      --senders;
    } else {
      ++it;
    }
  }
}

void VTAdvBvhSocketPipe::handle(const TELLUR_PLUGIN_MESSAGE& request, quint64 peer) {
  if (request.message() != TELLUR_PLUGIN_MESSAGE::COMMAND || !request.has_command()) return;
  const COMMAND& command = request.command();
  const bool hasTag = command.has_actortag();
  const unsigned tag = hasTag ? command.actortag() : 0;
  switch (command.cmdtype()) {
    case COMMAND::Command_Query_BVH_Header:
      emit requestToDirectory(AdvBvhActorDirectory::kHeader, hasTag, tag, peer);
      break;
    case COMMAND::Command_Query_ActorList:
      emit requestToDirectory(AdvBvhActorDirectory::kActorList, false, 0, peer);
      break;
    case COMMAND::Command_ZeroOutActor:
      emit requestToDirectory(AdvBvhActorDirectory::kZeroOut, hasTag, tag, 0);
      break;
    default:
      break;
  }
}

void VTAdvBvhSocketPipe::onReplied(const QByteArray& message, quint64 peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;  // the client has gone
  Peer& target = it->second;
  if (target.client != nullptr) {
    target.ready = true;
    writeToClient(target.client, message);
    return;
  }
  // If the UDP socket has been closed in the meantime, the answer is dropped but the sender's
  // entry is still removed.
  if (udpSocket() != nullptr)
    udpSocket()->writeDatagram(message,
                               QHostAddress(QString::fromStdString(target.sender.GetAddress())),
                               target.sender.GetPort());
  peers_.erase(it);  // a UDP sender is answered once per request
}
