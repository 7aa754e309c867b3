/*
 * Carries the solver's motion data from its output listeners to socket channels run by a worker
 * thread. Starting reads the stored settings, creates the worker, enables the listeners that an
 * open channel needs and posts the changed settings to the worker. From then on each data handler
 * copies its frame and signals the copy across, if the worker grants a reservation. A reset writes
 * the defaults, tells the worker which channels to close and then applies the settings again.
 * Stopping cuts the listeners off first and ends the thread last, so no handler posts to a worker
 * that is quitting.
 */
#include "broadcastex/broadcaster_ex.h"

#include <QHostAddress>

#include "broadcastex/motion_socket_thread.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/data_frame_reader.h"
#include "tlcore/solver/output_settings.h"

namespace {

// Fills in only the services the caller left null. The application comes first because the
// settings store is taken from it; without an application the store can stay null.
BroadcasterEx::Services withDefaults(BroadcasterEx::Services services) {
  if (services.application == nullptr) services.application = tlsdk::TLApplication::instance();
  if (services.settings == nullptr && services.application != nullptr)
    services.settings = services.application->settings();
  if (services.outputPipe == nullptr)
    services.outputPipe = tlcore::solver::OutputPipe::GetInstance();
  if (services.actors == nullptr) services.actors = tlcore::solver::ActorsManager::GetInstance();
  if (services.actorSolver == nullptr)
    services.actorSolver = tlcore::solver::ActorSolver::GetInstance();
  if (services.outputSettings == nullptr)
    services.outputSettings = tlcore::solver::OutputSettings::GetInstance();
  return services;
}

}  // namespace

DataTransmissionChannel::DataTransmissionChannel(tlcore::solver::OutputPipe* pipe, int users)
    : users(users), pipe_(pipe), listener_(pipe->CreateListener(0)) {}

DataTransmissionChannel::~DataTransmissionChannel() { destroyListener(); }

// Clearing the pointer makes a second call harmless: stop destroys the listeners and the channel's
// destructor calls this again.
void DataTransmissionChannel::destroyListener() {
  if (listener_ != nullptr) pipe_->DestroyListener(listener_);
  listener_ = nullptr;
}

BroadcasterEx::BroadcasterEx() : BroadcasterEx(Services()) {}

// services_ has to be initialised before the other members, as they take their store, pipe and
// managers from it. The BVH listener has two users because Bvh and AdvBvh are both fed from it;
// the other listeners have one each.
BroadcasterEx::BroadcasterEx(Services services)
    : services_(withDefaults(services)),
      protocol_(services_.settings),
      udpIps_(services_.settings),
      bvh_(services_.settings, [settings = services_.outputSettings](
                                   bool old) { settings->CompatibleOldBvhHeaderStruct(old); }),
      calc_(services_.settings, QStringLiteral("Settings/Broadcast/Calc"), 0,
            QStringLiteral("7003"), QStringLiteral("7006")),
      advBvh_(services_.settings, QStringLiteral("Settings/Broadcast/AdvBvh"), -1,
              QStringLiteral("7005"), QStringLiteral("7004")),
      action_(services_.settings, QStringLiteral("Settings/Broadcast/Action"), -1,
              QStringLiteral("7007"), QStringLiteral("7008")),
      bvhChannel_(services_.outputPipe, 2),
      calcChannel_(services_.outputPipe, 1),
      actionChannel_(services_.outputPipe, 1),
      directory_(std::make_unique<AdvBvhActorDirectory>(services_.actors, services_.actorSolver)) {
  // The handlers capture this, so the listeners must be destroyed before the object goes; stop
  // does that.
  bvhChannel_.listener()->SetBvhDataHandler(
      [this](const _tagBVH_PIPE_DATA_FRAME* frame, int size) { onBvhData(frame, size); });
  calcChannel_.listener()->SetCalculationDataHandler(
      [this](const _tagQVX_PIPE_DATA_FRAME* frame, int size) { onCalcData(frame, size); });
  actionChannel_.listener()->SetActionRecognitionHandler(
      [this](int avatar, const char* text, int length) { onActionData(avatar, text, length); });
}

BroadcasterEx::~BroadcasterEx() {
  stop();
  // stop has waited for the thread to end, so the worker can be deleted here.
  delete worker_.exchange(nullptr);
}

void BroadcasterEx::start() {
  if (services_.application != nullptr) registered_ = services_.application->addDelegate(this);
  int protocol = 0;
  protocol_.readSettings(protocol);
  QStringList addresses;
  udpIps_.readSettings(addresses);
  // These variables only receive output and are overwritten by each read. applySettings takes the
  // values from the settings objects' own getters.
  bool open = false;
  int blockType = 0;
  QString server;
  QString client;
  bvh_.readSettings(open, blockType, server, client);
  bool oldHeader = false;
  bvh_.readUseOldHeader(oldHeader);
  advBvh_.readSettings(open, blockType, server, client);
  calc_.readSettings(open, blockType, server, client);
  action_.readSettings(open, blockType, server, client);
  bvh_.writeUseOldHeader(oldHeader);
  applySettings();
}

// Enables the listener for the first open user and disables it only when all its users are closed.
// With two users, two closed calls see 2 and then 1, and the second switches it off. If one user
// is open, the single closed call sees 2 and the listener stays on, whichever call comes first.
void BroadcasterEx::useChannel(DataTransmissionChannel& channel, bool open) {
  tlcore::solver::OutputPipe::Listener* listener = channel.listener();
  if (listener == nullptr) return;
  if (!open) {
    const int before = channel.remaining--;
    if (before == 1 && listener->IsEnabled()) listener->SetEnabled(false);
  } else if (!listener->IsEnabled()) {
    listener->SetEnabled(true);
  }
}

void BroadcasterEx::applySettings() {
  // Created once and kept for later calls, and before any listener is enabled, so the handlers
  // have somewhere to post the first frame.
  if (worker_.load() == nullptr)
    worker_.store(new MotionSocketThread(services_.actors, directory_.get()));
  // The counts are used up by each pass, so they must be refilled before useChannel runs again.
  for (DataTransmissionChannel* channel : {&bvhChannel_, &calcChannel_, &actionChannel_})
    channel->remaining = channel->users;
  useChannel(bvhChannel_, bvh_.channel().isOpen());
  useChannel(bvhChannel_, advBvh_.isOpen());
  useChannel(calcChannel_, calc_.isOpen());
  useChannel(actionChannel_, action_.isOpen());
  postChangedSettings();
}

SettingsParam BroadcasterEx::makeSettingsParam(const DataSettingsInfo& info) const {
  SettingsParam param;
  param.open = info.isOpen();
  param.blockType = info.blockType();
  param.protocol = protocol_.protocol();
  bool ok = false;
  // Text that is no number, or a value above 65535, becomes port 0: "7005" gives 7005, "70000"
  // gives 0.
  const uint port = info.serverPort().toUInt(&ok, 10);
  param.local = NetAddress(QHostAddress(QHostAddress::AnyIPv4).toString().toStdString(),
                           static_cast<std::uint16_t>(ok && port <= 0xFFFF ? port : 0));
  for (const QString& address : udpIps_.addresses())
    param.targets << address + QLatin1Char(':') + info.clientPort();
  return param;
}

void BroadcasterEx::postChangedSettings() {
  MotionSocketThread* worker = worker_.load();
  // A blocking signal to a thread that has quit would never return.
  if (worker == nullptr || !worker->isRunning()) return;
  // A new protocol concerns every channel. A new address list does so only under protocol 1, UDP,
  // since TCP does not use the targets.
  const bool all = protocol_.isChanged() || (protocol_.protocol() == 1 && udpIps_.isChanged());
  if (all || bvh_.channel().isChanged())
    emit worker->sigToPostBvhSettingsInfo(makeSettingsParam(bvh_.channel()));
  if (all || calc_.isChanged()) emit worker->sigToPostCalcSettingsInfo(makeSettingsParam(calc_));
  if (all || action_.isChanged())
    emit worker->sigToPostActionSettingsInfo(makeSettingsParam(action_));
  if (all || advBvh_.isChanged())
    emit worker->sigToPostAdvBvhSettingsInfo(makeSettingsParam(advBvh_));
}

void BroadcasterEx::closeChangedChannels() {
  MotionSocketThread* worker = worker_.load();
  if (worker == nullptr || !worker->isRunning()) return;
  // Uses the same test as postChangedSettings: when every channel is affected, one restart signal
  // replaces the separate close signals. Must run before applySettings posts the new values.
  if (protocol_.isChanged() || (protocol_.protocol() == 1 && udpIps_.isChanged())) {
    emit worker->sigToPostBeginRestart();
    return;
  }
  if (bvh_.channel().isChanged()) emit worker->sigToBvhIsNeedClosed();
  if (advBvh_.isChanged()) emit worker->sigToAdvBvhIsNeedClosed();
  if (action_.isChanged()) emit worker->sigToActionIsNeedClosed();
  if (calc_.isChanged()) emit worker->sigToCalcIsNeedClosed();
}

// The order matters: with the listeners destroyed no new data arrives, then the actor signals are
// cut, and only then is the thread told to quit and waited for. The worker object stays until the
// destructor, so droppedCopies still works after a stop.
void BroadcasterEx::stop() {
  if (registered_ && services_.application != nullptr) services_.application->removeDelegate(this);
  registered_ = false;
  bvhChannel_.destroyListener();
  calcChannel_.destroyListener();
  actionChannel_.destroyListener();
  if (MotionSocketThread* worker = worker_.load()) {
    // No actor-list signal may reach a thread whose loop has ended.
    worker->stopListeningToActors();
    if (worker->isRunning()) emit worker->sigToQuitThread();
    worker->wait();
  }
}

// All values are written before anything is closed or applied, because both later steps decide by
// the changed flags that the writes leave behind.
void BroadcasterEx::onSettingsReset() {
  protocol_.writeSettings(0);
  udpIps_.writeSettings(QStringList{QStringLiteral("255.255.255.255")});
  advBvh_.writeSettings(false, -1, QStringLiteral("7005"), QStringLiteral("7004"));
  bvh_.writeSettings(false, 0, QStringLiteral("7001"), QStringLiteral("7002"));
  bvh_.writeUseOldHeader(false);
  action_.writeSettings(false, -1, QStringLiteral("7007"), QStringLiteral("7008"));
  calc_.writeSettings(false, 0, QStringLiteral("7003"), QStringLiteral("7006"));
  closeChangedChannels();
  applySettings();
}

void BroadcasterEx::onBvhData(const _tagBVH_PIPE_DATA_FRAME* frame, int size) {
  MotionSocketThread* worker = worker_.load();
  if (worker == nullptr) return;
  // A frame that cannot be read is dropped before a copy is reserved.
  const auto info = tlcore::solver::readBvhDataFrame(frame, size);
  if (!info) return;
  // An avatar index that names no actor (one removed while its frame was in flight) gives tag 0.
  std::uint32_t tag = 0;
  if (services_.actors != nullptr)
    services_.actors->VisitActorByAvatarIndex(info->avatar, [&tag](const auto& actor) {
      if (const auto* listed = dynamic_cast<const tlcore::solver::Actor*>(&actor))
        tag = listed->GetId();
    });
  // Reserved after the checks, so no early return leaves a reservation behind. The byte array
  // below makes its own copy, so the worker does not depend on the listener's buffer.
  if (!worker->reserveCopy()) return;
  emit worker->sigToPostBvhData(QByteArray(reinterpret_cast<const char*>(frame), size), tag);
}

void BroadcasterEx::onCalcData(const _tagQVX_PIPE_DATA_FRAME* frame, int size) {
  MotionSocketThread* worker = worker_.load();
  // The size is tested before the reservation, so a refused frame takes none. QByteArray would
  // treat a negative size as a request to search for a terminating zero.
  if (worker == nullptr || size < 0 || !worker->reserveCopy()) return;
  emit worker->sigToPostCalcData(QByteArray(reinterpret_cast<const char*>(frame), size));
}

void BroadcasterEx::onActionData(int /*avatar*/, const char* text, int length) {
  MotionSocketThread* worker = worker_.load();
  if (worker == nullptr || length < 0 || !worker->reserveCopy()) return;
  emit worker->sigToPostActionData(QByteArray(text, length));
}

int BroadcasterEx::droppedCopies() const {
  MotionSocketThread* worker = worker_.load();
  return worker != nullptr ? worker->droppedCopies() : 0;
}
