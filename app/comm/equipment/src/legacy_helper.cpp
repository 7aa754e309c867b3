/*
 * Runs the legacy suit's commands and works out how many actors its sensors belong to. The helper
 * posts each command as a task; the task talks to the protocol on the I/O thread, stores the
 * sensor ids under the mutex and reports the result. Actor count and frequency stay 0 until a
 * connect has succeeded and a start has been attempted. Raw frames bypass the tasks and go
 * straight to the equipment's listener.
 */
#include <algorithm>
#include <new>

#include "legacy_helper_impl_private.h"
#include "tlcore/comm/equipment/legacy_helper.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kRequireConnect = 1;
constexpr std::uint32_t kRequireStartCalculation = 45;
constexpr std::uint32_t kRequireSleep = 15;
constexpr std::uint32_t kRequirePowerOff = 16;

// Frames a second by actor count.
constexpr std::uint32_t kFrequencyByActors[] = {0, 96, 48, 30};

}  // namespace

// ---- The helper, on the equipment's thread -------------------------------------------------

LegacyHelperImpl::LegacyHelperImpl() = default;

LegacyHelperImpl::~LegacyHelperImpl() = default;

bool LegacyHelperImpl::Initialize(EquipmentImpl* equipment) {
  // Refusing a second call keeps legacy_ pointing at the part that is in use.
  if (HasPrivatePart()) return false;
  auto part = std::unique_ptr<LegacyHelperImplPrivate>(
      new (std::nothrow) LegacyHelperImplPrivate(this, equipment));
  // Taken before the move empties part. After a failed allocation it is null, and Start then
  // returns false.
  legacy_ = part.get();
  return Start(std::move(part));
}

bool LegacyHelperImpl::Connect() {
  return Post([part = legacy_] { part->Connect(); });
}

bool LegacyHelperImpl::StartCalculation() {
  return Post([part = legacy_] { part->StartCalculation(); });
}

bool LegacyHelperImpl::Sleep() {
  // The true marks the task to run at stop, so a sleep or power-off requested just before Stop
  // isn't treated like an ordinary command.
  return Post([part = legacy_] { part->Sleep(); }, true);
}

bool LegacyHelperImpl::PowerOff() {
  return Post([part = legacy_] { part->PowerOff(); }, true);
}

std::vector<std::uint8_t> LegacyHelperImpl::GetSensorIds() {
  return legacy_ ? legacy_->SensorIds() : std::vector<std::uint8_t>();
}

std::uint32_t LegacyHelperImpl::GetDataFrequency() {
  return legacy_ ? legacy_->DataFrequency() : 0;
}

std::uint32_t LegacyHelperImpl::GetActorCount() { return legacy_ ? legacy_->ActorCount() : 0; }

// ---- The private part, on the I/O thread ---------------------------------------------------

LegacyHelperImplPrivate::LegacyHelperImplPrivate(LegacyHelperImpl* owner, EquipmentImpl* equipment)
    : BaseHelperImplPrivate(equipment), owner_(owner) {}

std::unique_ptr<Protocol> LegacyHelperImplPrivate::CreateProtocol(IODevice* device) {
  auto protocol = std::make_unique<LegacyProtocol>(device);
  protocol->SetMotionDataDelegate(this);
  return protocol;
}

void LegacyHelperImplPrivate::Connect() {
  WithProtocol(kRequireConnect, [this](Protocol&) {
    std::vector<std::uint8_t> ids;
    std::uint32_t detail = 0;
    const int result = Legacy().QuerySensorList(ids, detail);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Replaced even when the query fails, so an unsuccessful connect can leave an earlier list
      // empty or partial; the connected bit, once set, stays set.
      connectedIds_ = std::move(ids);
      if (result == kSendDone || result == kSendDataReplied) state_ |= kConnected;
    }
    Report(kRequireConnect, result);
  });
}

// Collects sensors only after the stream has started, and the collection's result then replaces
// the first one. The lock covers just the stored state, so no protocol call or report is made
// while holding it.
void LegacyHelperImplPrivate::StartCalculation() {
  WithProtocol(kRequireStartCalculation, [this](Protocol&) {
    int result = Legacy().StartStream();
    std::list<int> ids;
    const bool started = result == kSendDone;
    if (started) result = Legacy().CollectSensors(ids);
    std::uint32_t frequency = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (started) streamIds_ = std::move(ids);
      state_ |= kStreamStartDone;  // also after a failed attempt
      frequency = kFrequencyByActors[ActorCountLocked()];
    }
    // Sends half the frame rate: one actor gives 96 / 2 = 48, two give 24 and three give 15. A
    // count of 0 sends 0.
    if (result == kSendDone) Legacy().SetFrequency(frequency / 2);
    Report(kRequireStartCalculation, result);
  });
}

void LegacyHelperImplPrivate::Sleep() {
  WithProtocol(kRequireSleep, [this](Protocol&) { Report(kRequireSleep, Legacy().Sleep()); });
}

void LegacyHelperImplPrivate::PowerOff() {
  WithProtocol(kRequirePowerOff,
               [this](Protocol&) { Report(kRequirePowerOff, Legacy().PowerOff()); });
}

std::vector<std::uint8_t> LegacyHelperImplPrivate::SensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Empty until a start attempt has finished; after a failed start it returns whatever list was
  // stored before.
  if (!(state_ & kStreamStartDone)) return {};
  return std::vector<std::uint8_t>(streamIds_.begin(), streamIds_.end());
}

std::uint32_t LegacyHelperImplPrivate::ActorCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ActorCountLocked();
}

std::uint32_t LegacyHelperImplPrivate::DataFrequency() const {
  // The count lies between 0 and 3, which matches the table's four entries; a higher count would
  // need a new entry there.
  return kFrequencyByActors[ActorCount()];
}

// The caller must hold mutex_, which isn't recursive. The highest id in either list decides the
// count: 19 gives one actor, 20 to 34 two, 35 to 51 three, and 52 or more gives 0. One high id is
// enough, however few sensors are present.
std::uint32_t LegacyHelperImplPrivate::ActorCountLocked() const {
  if ((state_ & (kConnected | kStreamStartDone)) != (kConnected | kStreamStartDone)) return 0;
  int largest = 0;
  for (std::uint8_t id : connectedIds_) largest = std::max<int>(largest, id);
  for (int id : streamIds_) largest = std::max(largest, id);
  if (largest == 0) return 0;  // both lists empty
  if (largest < 20) return 1;
  if (largest <= 34) return 2;
  if (largest <= 51) return 3;
  return 0;
}

void LegacyHelperImplPrivate::OnMotionData(MsgCodec*& codec, const std::uint8_t* frame,
                                           std::uint32_t length) {
  equipment_->DeliverFrame([&](Equipment::IAsyncDelegate* listener) {
    // Inside the callback, so frames are counted only while a listener is set. The frame is passed
    // on without a copy.
    MsgCodecCountFrame(&codec);
    listener->OnFrame(frame, static_cast<int>(length));
  });
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
