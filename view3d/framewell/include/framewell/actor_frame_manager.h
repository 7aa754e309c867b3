// The hand-over of each actor's latest motion frame, highlighted joints, centre of mass and stick
// contacts from the thread that delivers solved motion to the render thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "commora/records.h"
#include "framewell/framewell_export.h"

namespace Framewell {

// For every actor and every kind of data there is one buffer holding only the value written
// last: a write replaces it, a read copies it out and leaves it, so a slow reader skips frames
// and a fast one sees the same frame again. Writers keep their data; the manager copies it.
// Nothing is allocated per frame once an actor's sizes are stable.
//
// Threads: any thread may call anything. One manager lock, taken exclusively by writers and
// readers alike for one copy of one actor's data of one kind, guards the buffers; each buffer's
// own lock is taken only inside it. The data-flush switch is atomic and read before that lock.
//
// Reading: the unbounded readers copy the stored size into the caller's array, whatever room it
// has; a caller learns the size first with a null array, or keeps room for the largest size a
// writer may store. The bounded readers take the room and copy nothing when the data does not fit
// (a writer may grow a frame between a caller's two reads).
class FRAMEWELL_EXPORT ActorFrameManager {
 public:
  // Made on the first call; the view host makes that call before any data flows.
  static ActorFrameManager* Ins();
  static void ReleasIns();

  ActorFrameManager(const ActorFrameManager&) = delete;
  ActorFrameManager& operator=(const ActorFrameManager&) = delete;

  // While the data flush is off, every write and RequireActorCount returns false and changes
  // nothing; reads go on returning what was stored before. On after construction.
  bool EnableDataFlush();
  bool DisableDataFlush();

  // Writers. Each returns false when the data flush is off or the data pointer is null with a
  // non-zero count, else true.
  //
  // Stores the frame and the 8-byte FrameFormatAttribute beside it. A null attribute creates the
  // actor's frame buffer but stores nothing (the previous frame stays readable).
  bool FlushFrameData(unsigned actorId, const Commora::BVH_FRAME& frame, const void* attribute);
  bool LightenJoins(const int* joints, std::uint64_t count, unsigned actorId);
  bool PutGravity(const Commora::BVH_POSITION& point, int actorId);
  // The first contact write of an actor fixes how many records it keeps; later writes store at
  // most that many.
  bool StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count, int actorId);

  // Unbounded readers: false, leaving every argument untouched, when the actor has no readable
  // data of that kind. Otherwise index becomes 0 and, when *destination is null, count becomes
  // the stored size and nothing is copied; else the stored values are copied to *destination and
  // count becomes their number. The frame reader also copies the attribute out; with a null
  // attribute it reads nothing but the index and still returns true.
  bool ReadActorFrameBufferData(unsigned actorId, float** destination, int& index,
                                std::uint64_t& count, void* attribute);
  bool ReadActorLightenJoint(unsigned actorId, int** destination, int& index, std::uint64_t& count);
  // The centre of mass is 3 values: x, y, z.
  bool ReadActorGravity(unsigned actorId, float** destination, int& index, std::uint64_t& count);
  bool ReadActorStickContact(unsigned actorId, Commora::BVH_STICKCONTACT** destination, int& index,
                             std::uint64_t& count);

  // Bounded readers: as above with room for `room` values at destination. When the stored size
  // exceeds the room, nothing is copied, count becomes the stored size and the result is false.
  // A null destination only reports the size. The frame reader's attribute may be null.
  bool ReadActorFrameBufferData(unsigned actorId, float* destination, std::uint64_t room,
                                int& index, std::uint64_t& count, void* attribute);
  bool ReadActorLightenJoint(unsigned actorId, int* destination, std::uint64_t room, int& index,
                             std::uint64_t& count);
  bool ReadActorGravity(unsigned actorId, float* destination, std::uint64_t room, int& index,
                        std::uint64_t& count);
  bool ReadActorStickContact(unsigned actorId, Commora::BVH_STICKCONTACT* destination,
                             std::uint64_t room, int& index, std::uint64_t& count);

  // Drops every actor's buffers and passes the count to the render-state registry.
  bool RequireActorCount(unsigned count);
  // Makes the actor's buffers unreadable until their next write, kind by kind (frames, highlighted
  // joints, contacts, centre of mass); false at the first kind the actor has never been written,
  // the kinds before it already reset.
  bool ResetActorBufferData(unsigned actorId);
  // Forgets the actor (keyed by the low 32 bits of the id); true even for an unknown actor.
  bool DelActorBuffer(std::uint64_t actorId);

 private:
  struct Buffers;

  ActorFrameManager();
  virtual ~ActorFrameManager();

  bool IsEnableDataFlush() const;

  std::atomic<bool> m_dataFlush{true};
  std::unique_ptr<Buffers> m_buffers;  // the four maps and the manager lock
};

}  // namespace Framewell
