// The broadcaster's GUI-thread side: it owns the channel settings, listens to the solver's output
// pipe and hands a copy of every frame and action text to its worker thread MotionSocketThread,
// which owns the sockets.
//
// Threads: construction, settings, applies, resets, start and stop run on the GUI thread, which
// is the only one that emits the worker's blocking signals. The frame handlers run on the solving
// threads with the solver's locks held: they copy, queue and return, and read the actor id under
// the actors manager's list lock. The worker pointer is written on the GUI thread while no
// listener is enabled, and read by the handlers.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>

#include "broadcastex/broadcast_types.h"
#include "broadcastex/settings_infos.h"
#include "tlcore/solver/output_pipe.h"
#include "tlsdk/tl_application.h"

namespace tlcore {
namespace solver {
class ActorsManager;
class ActorSolver;
class OutputSettings;
}  // namespace solver
}  // namespace tlcore

class AdvBvhActorDirectory;
class MotionSocketThread;

// One listener of the output pipe and the number of channels that use it.
class DataTransmissionChannel : public QObject {
 public:
  DataTransmissionChannel(tlcore::solver::OutputPipe* pipe, int users);
  ~DataTransmissionChannel() override;
  tlcore::solver::OutputPipe::Listener* listener() const { return listener_; }
  void destroyListener();

  int users;
  int remaining = 0;

 private:
  tlcore::solver::OutputPipe* pipe_;
  tlcore::solver::OutputPipe::Listener* listener_;
};

class BroadcasterEx : public QObject, public tlsdk::TLApplication::IDelegate {
 public:
  using IBvhDelegate = IBvhFrameDelegate;
  using IQvxDelegate = IQvxFrameDelegate;

  // What the broadcaster works with; null members take the process-wide objects (the settings
  // of the running application's facade).
  struct Services {
    tlsdk::TLSettings* settings = nullptr;
    tlcore::solver::OutputPipe* outputPipe = nullptr;
    tlcore::solver::ActorsManager* actors = nullptr;
    tlcore::solver::ActorSolver* actorSolver = nullptr;
    tlcore::solver::OutputSettings* outputSettings = nullptr;
    tlsdk::TLApplication* application = nullptr;
  };

  BroadcasterEx();
  explicit BroadcasterEx(Services services);
  // Waits for the worker thread to have ended (stop first), then frees everything.
  ~BroadcasterEx() override;

  void start();
  void applySettings();
  void closeChangedChannels();
  void stop();
  void onSettingsReset() override;

  // Frame handlers (solving threads).
  void onBvhData(const _tagBVH_PIPE_DATA_FRAME* frame, int size);
  void onCalcData(const _tagQVX_PIPE_DATA_FRAME* frame, int size);
  void onActionData(int avatar, const char* text, int length);

  // The settings objects, for the page.
  Tcp_UdpSettingsInfo* protocolInfo() { return &protocol_; }
  UdpIpsSettingsInfo* udpIpsInfo() { return &udpIps_; }
  BvhSettingsInfo* bvhInfo() { return &bvh_; }
  DataSettingsInfo* calcInfo() { return &calc_; }
  DataSettingsInfo* advBvhInfo() { return &advBvh_; }
  DataSettingsInfo* actionInfo() { return &action_; }

  // For tests: the worker (null before the first apply) and the listeners.
  MotionSocketThread* worker() const { return worker_.load(); }
  DataTransmissionChannel* bvhChannel() { return &bvhChannel_; }
  DataTransmissionChannel* calcChannel() { return &calcChannel_; }
  DataTransmissionChannel* actionChannel() { return &actionChannel_; }
  // Frame copies dropped because the worker had too many queued.
  int droppedCopies() const;

 private:
  void postChangedSettings();
  SettingsParam makeSettingsParam(const DataSettingsInfo& info) const;
  void useChannel(DataTransmissionChannel& channel, bool open);

  Services services_;
  std::atomic<MotionSocketThread*> worker_{nullptr};
  Tcp_UdpSettingsInfo protocol_;
  UdpIpsSettingsInfo udpIps_;
  BvhSettingsInfo bvh_;
  DataSettingsInfo calc_;
  DataSettingsInfo advBvh_;
  DataSettingsInfo action_;
  DataTransmissionChannel bvhChannel_;
  DataTransmissionChannel calcChannel_;
  DataTransmissionChannel actionChannel_;
  std::unique_ptr<AdvBvhActorDirectory> directory_;
  bool registered_ = false;
};
