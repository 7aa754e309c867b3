// The AdvBvh channel: BVH frames, skeleton headers and actor lists as compressed plug messages,
// and the only channel that reads its peers' requests (actor list, skeleton header, zero-out).
//
// Threads: the pipe lives on the worker thread like every pipe. Whatever touches the actors runs
// on the GUI thread in the actor directory: the pipe asks it with a queued call and its answer
// comes back queued, so the worker never waits for the GUI thread. A TCP client gets nothing
// before its first actor list.
#pragma once

#include <QMap>
#include <QPointer>

#include <map>
#include <memory>

#include "broadcastex/motion_socket_pipe.h"
#include "broadcastex/plug_message_codec.h"

namespace tlcore {
namespace solver {
class ActorsManager;
class ActorSolver;
}  // namespace solver
}  // namespace tlcore

// Frame messages, one compressed gzip stream each; encodeCalc gives nothing.
class VTAdvBvhCompressedMessage : public IMotionSocketEncoder {
 public:
  void encodeBvh(const char* frame, int size, QByteArray* out, unsigned actorTag) override;
  void encodeCalc(const char* frame, int size, QByteArray* out) override;

 private:
  plugcodec::Compressor compressor_;
};

// The AdvBvh requests that need the actors, answered on the GUI thread where the actors live.
// Lives on the GUI thread; owned by the broadcaster.
class AdvBvhActorDirectory : public QObject {
  Q_OBJECT

 public:
  enum Request { kActorList = 7, kHeader = 6, kZeroOut = 8 };

  // Null managers answer with an empty list and no headers.
  AdvBvhActorDirectory(tlcore::solver::ActorsManager* actors, tlcore::solver::ActorSolver* solver,
                       QObject* parent = nullptr);

  // Every actor, id -> name.
  ActorTagMapName actorList() const;

 public slots:
  // A request of one peer of one pipe; hasTag false means the current actor.
  void answer(int request, bool hasTag, unsigned tag, quint64 peer);

 signals:
  // A framed message for one peer.
  void replied(const QByteArray& message, quint64 peer);

 private:
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::ActorSolver* solver_;
  plugcodec::Compressor compressor_;
};

class VTAdvBvhSocketPipe : public VTBvhSocketPipe {
  Q_OBJECT

 public:
  using ActorTagMapName = ::ActorTagMapName;

  // Requests go to the directory (not owned; null: requests are dropped).
  explicit VTAdvBvhSocketPipe(AdvBvhActorDirectory* directory, QObject* parent = nullptr);
  ~VTAdvBvhSocketPipe() override;

  // Sends the actor list to every peer.
  void sendActorList(const ActorTagMapName& actors);
  void send(const QByteArray& data) override;

 signals:
  void requestToDirectory(int request, bool hasTag, unsigned tag, quint64 peer);

 protected:
  void onClientConnected(QTcpSocket* client) override;
  void onClientReadyRead(QTcpSocket* client) override;
  void onClientDisconnected(QTcpSocket* client) override;
  void onUdpReadyRead(QUdpSocket* socket) override;
  bool readsClients() const override { return true; }

 private slots:
  void onReplied(const QByteArray& message, quint64 peer);

 private:
  struct Peer {
    QTcpSocket* client = nullptr;  // null for a UDP sender
    NetAddress sender;
    bool ready = false;  // has had its first actor list
    plugcodec::PlugRequestReader reader;
  };
  void handle(const TellurPlugs::TELLUR_PLUGIN_MESSAGE& request, quint64 peer);
  quint64 peerOf(QTcpSocket* client) const;

  static constexpr int kMaxUdpSenders = 64;

  VTAdvBvhCompressedMessage messages_;
  plugcodec::Compressor compressor_;
  std::map<quint64, Peer> peers_;
  quint64 nextPeer_ = 1;
};
