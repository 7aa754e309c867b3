/*
 * Keeps four maps of per-actor buffers, one map per kind of data, behind a single mutex, and moves
 * values through them by copying. Writers test the data-flush switch and their pointer first, then
 * pass a lambda to storeLatest, which finds or creates the actor's buffer and runs the lambda on
 * it under the lock. Readers pass theirs to readLatest, which runs it only when the actor has a
 * buffer that is not reset. Reset leaves the map entries in place, while deletion and a new actor
 * count erase them.
 */
#include "framewell/actor_frame_manager.h"

#include <map>
#include <mutex>

#include "commora/singleton_slot.h"
#include "read_write_buffer.h"
#include "statura/viewra_state_manager.h"

namespace Framewell {

// Ids are keyed as 32 unsigned bits, so the methods taking int and those taking unsigned meet at
// one entry: an int id of -1 is written and read under 4294967295.
template <typename Buffer>
using ActorMap = std::map<std::uint32_t, FrameQueue<Buffer>>;

struct ActorFrameManager::Buffers {
  // The manager lock: guards the four maps and everything in them. Writers and readers take it
  // exclusively, for one copy of one actor's data of one kind; buffer locks come after it.
  std::mutex lock;
  ActorMap<BaseFrame> frames;
  ActorMap<BaseLightenJoint> lightenJoints;
  ActorMap<BaseGravity> gravity;
  ActorMap<BaseStickContack> stickContacts;

  // The caller must hold the lock. Taking it here would deadlock, since both callers already have
  // it and std::mutex is not recursive.
  void clear() {
    frames.clear();
    gravity.clear();
    stickContacts.clear();
    lightenJoints.clear();
  }
};

namespace {

Commora::SingletonSlot<ActorFrameManager> g_instance;

// Hands data to an actor's buffer of one kind, creating queue and buffer on the actor's first
// write of that kind, sized firstCount.
template <typename Buffer, typename Store>
bool storeLatest(std::mutex& lock, ActorMap<Buffer>& map, std::uint32_t actorId,
                 std::size_t firstCount, Store store) {
  std::lock_guard<std::mutex> guard(lock);
  // Indexing the map inserts an empty queue for a new actor. The store callback runs with the lock
  // held, so it must not call back into the manager.
  store(map[actorId].bufferFor(firstCount));
  return true;
}

// Runs load on the actor's buffer of one kind when it holds readable data.
template <typename Buffer, typename Load>
bool readLatest(std::mutex& lock, ActorMap<Buffer>& map, std::uint32_t actorId, int& index,
                Load load) {
  // The lock is held until load has finished, because another thread could otherwise erase the map
  // entry and leave the buffer pointer dangling.
  std::lock_guard<std::mutex> guard(lock);
  // Looks up with find, since indexing would create an entry for every unknown id that is merely
  // asked about, and resetKind would then count that actor as written.
  auto found = map.find(actorId);
  if (found == map.end()) return false;
  Buffer* buffer = found->second.buffer();
  if (buffer == nullptr || buffer->GetState() == kStateReset) return false;
  // Set before load runs, so a bounded read that fails for lack of room still leaves index at 0.
  index = 0;
  return load(*buffer);
}

// Treats a null outer pointer like a pointer to a null array, so both ask only for the size.
template <typename T>
T* arrayOf(T** destination) {
  return destination != nullptr ? *destination : nullptr;
}

// Needs the lock held by the caller. Only the state changes: the queue and its buffer stay for the
// next write, and a queue without a buffer still counts as success.
template <typename Buffer>
bool resetKind(ActorMap<Buffer>& map, std::uint32_t actorId) {
  auto found = map.find(actorId);
  if (found == map.end()) return false;
  if (Buffer* buffer = found->second.buffer()) buffer->SetState(kStateReset);
  return true;
}

}  // namespace

ActorFrameManager* ActorFrameManager::Ins() {
  // The lambda is written inside a member function because the constructor is private and the slot
  // could not call it; the same holds for the destructor in ReleasIns.
  return g_instance.get([] { return new ActorFrameManager; });
}

void ActorFrameManager::ReleasIns() {
  g_instance.release([](ActorFrameManager* manager) { delete manager; });
}

ActorFrameManager::ActorFrameManager() : m_buffers(std::make_unique<Buffers>()) {}

ActorFrameManager::~ActorFrameManager() {
  m_dataFlush = false;
  // Waits for a copy in progress before clearing. The guard ends with this body, so the mutex is
  // unlocked before m_buffers destroys it.
  std::lock_guard<std::mutex> guard(m_buffers->lock);
  m_buffers->clear();
}

bool ActorFrameManager::EnableDataFlush() {
  m_dataFlush = true;
  return true;
}

bool ActorFrameManager::DisableDataFlush() {
  m_dataFlush = false;
  return true;
}

bool ActorFrameManager::IsEnableDataFlush() const { return m_dataFlush; }

bool ActorFrameManager::FlushFrameData(unsigned actorId, const Commora::BVH_FRAME& frame,
                                       const void* attribute) {
  // Refused before the lock is taken, so a refused write creates no entry. A null pointer with
  // count 0 passes as an empty frame, while null with count 3 is refused.
  if (!IsEnableDataFlush() || (frame.data == nullptr && frame.count > 0)) return false;
  const std::size_t count = frame.count;
  return storeLatest(m_buffers->lock, m_buffers->frames, actorId, count, [&](BaseFrame& buffer) {
    buffer.WriteWithAttribute(frame.data, count, attribute);
  });
}

bool ActorFrameManager::LightenJoins(const int* joints, std::uint64_t count, unsigned actorId) {
  if (!IsEnableDataFlush() || (joints == nullptr && count > 0)) return false;
  return storeLatest(m_buffers->lock, m_buffers->lightenJoints, actorId, count,
                     [&](BaseLightenJoint& buffer) { buffer.WriteGrowing(joints, count); });
}

bool ActorFrameManager::PutGravity(const Commora::BVH_POSITION& point, int actorId) {
  if (!IsEnableDataFlush()) return false;
  return storeLatest(m_buffers->lock, m_buffers->gravity, static_cast<std::uint32_t>(actorId),
                     BaseGravity::kValues, [&](BaseGravity& buffer) { buffer.WritePoint(point); });
}

bool ActorFrameManager::StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                                     int actorId) {
  if (!IsEnableDataFlush() || (contacts == nullptr && count > 0)) return false;
  // If an actor's first write has 4 contacts, a later write of 6 keeps 4. ResetActorBufferData
  // does not lift that limit; erasing the entry does, as the next write then creates a new buffer.
  return storeLatest(m_buffers->lock, m_buffers->stickContacts, static_cast<std::uint32_t>(actorId),
                     count, [&](BaseStickContack& buffer) { buffer.Write(contacts, count); });
}

bool ActorFrameManager::ReadActorFrameBufferData(unsigned actorId, float** destination, int& index,
                                                 std::uint64_t& count, void* attribute) {
  return readLatest(m_buffers->lock, m_buffers->frames, actorId, index, [&](BaseFrame& buffer) {
    buffer.ReadWithAttribute(arrayOf(destination), count, attribute);
    // An unbounded read has no room to check, so it succeeds once readLatest has found a readable
    // buffer; the bounded readers return the buffer's own verdict instead.
    return true;
  });
}

bool ActorFrameManager::ReadActorLightenJoint(unsigned actorId, int** destination, int& index,
                                              std::uint64_t& count) {
  return readLatest(m_buffers->lock, m_buffers->lightenJoints, actorId, index,
                    [&](BaseLightenJoint& buffer) {
                      buffer.Read(arrayOf(destination), count);
                      return true;
                    });
}

bool ActorFrameManager::ReadActorGravity(unsigned actorId, float** destination, int& index,
                                         std::uint64_t& count) {
  return readLatest(m_buffers->lock, m_buffers->gravity, actorId, index, [&](BaseGravity& buffer) {
    buffer.Read(arrayOf(destination), count);
    return true;
  });
}

bool ActorFrameManager::ReadActorStickContact(unsigned actorId,
                                              Commora::BVH_STICKCONTACT** destination, int& index,
                                              std::uint64_t& count) {
  return readLatest(m_buffers->lock, m_buffers->stickContacts, actorId, index,
                    [&](BaseStickContack& buffer) {
                      buffer.Read(arrayOf(destination), count);
                      return true;
                    });
}

bool ActorFrameManager::ReadActorFrameBufferData(unsigned actorId, float* destination,
                                                 std::uint64_t room, int& index,
                                                 std::uint64_t& count, void* attribute) {
  return readLatest(m_buffers->lock, m_buffers->frames, actorId, index, [&](BaseFrame& buffer) {
    return buffer.ReadBoundedWithAttribute(destination, room, count, attribute);
  });
}

bool ActorFrameManager::ReadActorLightenJoint(unsigned actorId, int* destination,
                                              std::uint64_t room, int& index,
                                              std::uint64_t& count) {
  return readLatest(
      m_buffers->lock, m_buffers->lightenJoints, actorId, index,
      [&](BaseLightenJoint& buffer) { return buffer.ReadBounded(destination, room, count); });
}

bool ActorFrameManager::ReadActorGravity(unsigned actorId, float* destination, std::uint64_t room,
                                         int& index, std::uint64_t& count) {
  return readLatest(m_buffers->lock, m_buffers->gravity, actorId, index, [&](BaseGravity& buffer) {
    return buffer.ReadBounded(destination, room, count);
  });
}

bool ActorFrameManager::ReadActorStickContact(unsigned actorId,
                                              Commora::BVH_STICKCONTACT* destination,
                                              std::uint64_t room, int& index,
                                              std::uint64_t& count) {
  return readLatest(
      m_buffers->lock, m_buffers->stickContacts, actorId, index,
      [&](BaseStickContack& buffer) { return buffer.ReadBounded(destination, room, count); });
}

bool ActorFrameManager::RequireActorCount(unsigned count) {
  if (!IsEnableDataFlush()) return false;
  std::lock_guard<std::mutex> guard(m_buffers->lock);
  m_buffers->clear();
  // Runs with the manager lock still held, so nothing reached from this call may use the manager
  // on the same thread.
  ViewraState::ViewraStateManager::instance()->setRequireActorCount(count);
  return true;
}

bool ActorFrameManager::ResetActorBufferData(unsigned actorId) {
  std::lock_guard<std::mutex> guard(m_buffers->lock);
  // The && chain stops at the first missing kind. An actor with frames and contacts but no
  // highlighted joints gets its frames reset, keeps its contacts readable, and the result is
  // false.
  return resetKind(m_buffers->frames, actorId) && resetKind(m_buffers->lightenJoints, actorId) &&
         resetKind(m_buffers->stickContacts, actorId) && resetKind(m_buffers->gravity, actorId);
}

bool ActorFrameManager::DelActorBuffer(std::uint64_t actorId) {
  // Drops the high bits to match the map key, so 4294967297 removes actor 1. Erasing an absent key
  // does nothing, and the data-flush switch is not consulted.
  const auto key = static_cast<std::uint32_t>(actorId);
  std::lock_guard<std::mutex> guard(m_buffers->lock);
  m_buffers->frames.erase(key);
  m_buffers->gravity.erase(key);
  m_buffers->stickContacts.erase(key);
  m_buffers->lightenJoints.erase(key);
  return true;
}

}  // namespace Framewell
