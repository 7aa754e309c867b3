/*
 * Exercises a process-wide store that keeps, for each actor, a pose frame with its format, a list
 * of highlighted joints, a centre of mass and a list of stick contacts. Small writers fill these
 * with recognisable values; the readers ask for the size first and then fetch into a buffer of
 * that size. A table of named lambdas runs through one parameterised fixture, which releases the
 * singletons around each case so that no buffers carry over. Two separate tests check that the
 * required actor count reaches the state registry and that the manager is one object until
 * released.
 */
#include "framewell/actor_frame_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "statura/viewra_state_manager.h"
#include "support/statura_probe.h"

namespace {

using Commora::BVH_FRAME;
using Commora::BVH_POSITION;
using Commora::BVH_STICKCONTACT;
using Commora::FrameFormatAttribute;
using Framewell::ActorFrameManager;

constexpr unsigned kActor = 7;
constexpr unsigned kOtherActor = 8;

FrameFormatAttribute formatOf(int rotationOrder, int withDisplacement) {
  FrameFormatAttribute format;
  format.rotationOrder = rotationOrder;
  format.withDisplacement = static_cast<std::uint8_t>(withDisplacement);
  return format;
}

// The values live only until this function returns, so a later read can give them back only if the
// manager made its own copy. The format may be null, which one of the cases uses.
bool writeFrame(ActorFrameManager& frames, unsigned actor, std::size_t count, float value,
                const FrameFormatAttribute* format) {
  const std::vector<float> values(count, value);
  BVH_FRAME frame;
  frame.count = values.size();
  frame.data = values.data();
  return frames.FlushFrameData(actor, frame, format);
}

bool writeJoints(ActorFrameManager& frames, unsigned actor, std::size_t count, int value) {
  const std::vector<int> joints(count, value);
  return frames.LightenJoins(joints.data(), joints.size(), actor);
}

// Contact i of a write lies at x = first + i.
bool writeContacts(ActorFrameManager& frames, unsigned actor, std::size_t count, float first) {
  std::vector<BVH_STICKCONTACT> contacts(count);
  for (std::size_t i = 0; i < count; ++i) {
    contacts[i].x = first + static_cast<float>(i);
    contacts[i].state = 1;
  }
  return frames.StickContact(contacts.data(), contacts.size(), static_cast<int>(actor));
}

// What a reader that learns the size first gets.
template <typename T>
struct Got {
  bool ok = false;
  // Starts at a value the cases do not expect from a read, so an index that was not reported
  // stands out from the usual 0.
  int index = -1;
  std::uint64_t count = 0;
  std::vector<T> values;
  FrameFormatAttribute format;
};

// The first call passes a null array to learn the size, the second copies into a buffer of that
// size. The second result is not checked, so this suits a single thread only: a write in between
// could change the size.
Got<float> readFrame(ActorFrameManager& frames, unsigned actor) {
  Got<float> got;
  float* none = nullptr;
  FrameFormatAttribute format;
  got.ok = frames.ReadActorFrameBufferData(actor, &none, got.index, got.count, &format);
  if (!got.ok) return got;
  // Filled with -1, so values the second read fails to copy differ from the data the cases write.
  got.values.assign(got.count, -1.0f);
  float* into = got.values.data();
  frames.ReadActorFrameBufferData(actor, &into, got.index, got.count, &got.format);
  return got;
}

// Reads one of the other kinds the same way.
template <typename T, typename Read>
Got<T> readKind(Read read) {
  Got<T> got;
  T* none = nullptr;
  // The same two steps as in readFrame, with the manager's method supplied by the caller. A failed
  // size query returns at once with no values.
  got.ok = read(&none, got.index, got.count);
  if (!got.ok) return got;
  got.values.resize(got.count);
  T* into = got.values.data();
  read(&into, got.index, got.count);
  return got;
}

Got<int> readJoints(ActorFrameManager& frames, unsigned actor) {
  // The element type has to be named, since it cannot be deduced from a lambda.
  return readKind<int>([&](int** to, int& index, std::uint64_t& count) {
    return frames.ReadActorLightenJoint(actor, to, index, count);
  });
}

Got<float> readGravity(ActorFrameManager& frames, unsigned actor) {
  return readKind<float>([&](float** to, int& index, std::uint64_t& count) {
    return frames.ReadActorGravity(actor, to, index, count);
  });
}

Got<BVH_STICKCONTACT> readContacts(ActorFrameManager& frames, unsigned actor) {
  return readKind<BVH_STICKCONTACT>([&](BVH_STICKCONTACT** to, int& index, std::uint64_t& count) {
    return frames.ReadActorStickContact(actor, to, index, count);
  });
}

// The cases rely on these sizes and values: 180 floats of 1, 4 joints, the point (1, 2, 3) and 20
// contacts. All four kinds must be present for a reset to run to its end.
void writeAllKinds(ActorFrameManager& frames, unsigned actor) {
  const FrameFormatAttribute format = formatOf(1, 1);
  ASSERT_TRUE(writeFrame(frames, actor, 180, 1.0f, &format));
  ASSERT_TRUE(writeJoints(frames, actor, 4, 2));
  ASSERT_TRUE(frames.PutGravity(BVH_POSITION{1, 2, 3}, static_cast<int>(actor)));
  ASSERT_TRUE(writeContacts(frames, actor, 20, 0.0f));
}

// Mostly used negated: false proves that all four kinds are gone, while true says only that at
// least one is left.
bool readsAnyKind(ActorFrameManager& frames, unsigned actor) {
  return readFrame(frames, actor).ok || readJoints(frames, actor).ok ||
         readGravity(frames, actor).ok || readContacts(frames, actor).ok;
}

std::uint64_t requiredActorCount() {
  return ViewraState::ViewraStateManager::instance()->getRequireActorCount();
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the table. The function returns void because ASSERT macros need that.
struct EdgeCase {
  const char* name;
  std::function<void(ActorFrameManager&)> run;
};

const EdgeCase kEdgeCases[] = {
    {"NullAttributeCreatesTheBufferAndStoresNothing",
     [](ActorFrameManager& frames) {
       // Success does not mean that a frame was stored: without an attribute the write is
       // accepted, yet there is nothing to read afterwards.
       EXPECT_TRUE(writeFrame(frames, kActor, 180, 1.0f, nullptr));
       EXPECT_FALSE(readFrame(frames, kActor).ok);
       const FrameFormatAttribute format = formatOf(4, 0);
       EXPECT_TRUE(writeFrame(frames, kActor, 180, 2.0f, &format));
       EXPECT_TRUE(writeFrame(frames, kActor, 180, 3.0f, nullptr));  // keeps the frame before
       const Got<float> got = readFrame(frames, kActor);
       ASSERT_TRUE(got.ok);
       EXPECT_EQ(got.values, std::vector<float>(180, 2.0f));
       EXPECT_EQ(got.format.rotationOrder, 4);
       EXPECT_EQ(got.format.withDisplacement, 0);
     }},
    {"TheLatestFrameIsReadAndStays",
     [](ActorFrameManager& frames) {
       const FrameFormatAttribute first = formatOf(1, 1);
       const FrameFormatAttribute second = formatOf(5, 0);
       EXPECT_TRUE(writeFrame(frames, kActor, 354, 1.0f, &first));
       EXPECT_TRUE(writeFrame(frames, kActor, 354, 2.0f, &second));
       // Reading twice shows that a read does not use the frame up. The index is 0 although two
       // frames were written: the newer one has replaced the older.
       for (int read = 0; read < 2; ++read) {
         const Got<float> got = readFrame(frames, kActor);
         ASSERT_TRUE(got.ok);
         EXPECT_EQ(got.index, 0);
         EXPECT_EQ(got.values, std::vector<float>(354, 2.0f));
         EXPECT_EQ(got.format.rotationOrder, 5);
       }
     }},
    {"AShorterFrameReportsItsOwnSize",
     [](ActorFrameManager& frames) {
       const FrameFormatAttribute format = formatOf(1, 1);
       EXPECT_TRUE(writeFrame(frames, kActor, 354, 1.0f, &format));
       // The buffer has already held 354 values. The reader must report the 180 of this frame, not
       // the earlier size, or it would hand out stale values at the end.
       EXPECT_TRUE(writeFrame(frames, kActor, 180, 2.0f, &format));
       const Got<float> got = readFrame(frames, kActor);
       ASSERT_TRUE(got.ok);
       EXPECT_EQ(got.count, 180u);
       EXPECT_EQ(got.values, std::vector<float>(180, 2.0f));
     }},
    {"NullDestinationsReportOnlyTheSize",
     [](ActorFrameManager& frames) {
       writeAllKinds(frames, kActor);
       int index = -1;
       std::uint64_t count = 0;
       float* noFloats = nullptr;
       // Starts with values no write used, so the 1 expected below must have come from the stored
       // frame: a size query fills in the format as well.
       FrameFormatAttribute format = formatOf(-1, 9);
       EXPECT_TRUE(frames.ReadActorFrameBufferData(kActor, &noFloats, index, count, &format));
       EXPECT_EQ(index, 0);
       EXPECT_EQ(count, 180u);
       EXPECT_EQ(format.rotationOrder, 1);
       // Set back so that the 0 below has to come from the centre-of-mass reader and not from the
       // call before.
       index = -1;
       EXPECT_TRUE(frames.ReadActorGravity(kActor, &noFloats, index, count));
       EXPECT_EQ(index, 0);
       EXPECT_EQ(count, 3u);
       int* noInts = nullptr;
       EXPECT_TRUE(frames.ReadActorLightenJoint(kActor, &noInts, index, count));
       EXPECT_EQ(count, 4u);
       BVH_STICKCONTACT* noContacts = nullptr;
       EXPECT_TRUE(frames.ReadActorStickContact(kActor, &noContacts, index, count));
       EXPECT_EQ(count, 20u);
       // A null pointer to the array pointer counts as a null array.
       EXPECT_TRUE(frames.ReadActorGravity(kActor, nullptr, index, count));
       EXPECT_EQ(count, 3u);
       // Without somewhere to put the attribute the frame reader reads nothing but the index.
       std::vector<float> untouched(180, -1.0f);
       float* into = untouched.data();
       index = -1;
       // 999 matches no stored size, so finding it unchanged shows that the call did not report a
       // count.
       count = 999;
       EXPECT_TRUE(frames.ReadActorFrameBufferData(kActor, &into, index, count, nullptr));
       EXPECT_EQ(index, 0);
       EXPECT_EQ(count, 999u);
       EXPECT_EQ(untouched, std::vector<float>(180, -1.0f));
     }},
    {"TheCentreOfMassIsThreeValues",
     [](ActorFrameManager& frames) {
       // The values come back in the order x, y, z just as written. The store does not turn them
       // to Z up; whoever reads them has to.
       EXPECT_TRUE(frames.PutGravity(BVH_POSITION{10, 90, -5}, static_cast<int>(kActor)));
       const Got<float> got = readGravity(frames, kActor);
       ASSERT_TRUE(got.ok);
       EXPECT_EQ(got.count, 3u);
       EXPECT_EQ(got.values, (std::vector<float>{10, 90, -5}));
     }},
    {"TheFirstContactWriteFixesTheCapacity",
     [](ActorFrameManager& frames) {
       EXPECT_TRUE(writeContacts(frames, kActor, 20, 0.0f));
       // Five more contacts than the first write had room for: the write succeeds but keeps only
       // the first 20. Their x values from 100 to 119 show that the new data did replace the old.
       EXPECT_TRUE(writeContacts(frames, kActor, 25, 100.0f));
       std::vector<BVH_STICKCONTACT> room(25);
       // A mark just past the 20 records expected, to show that the reader stops there although
       // the room would hold 25.
       room[20].x = -1.0f;
       int index = -1;
       std::uint64_t count = 0;
       EXPECT_TRUE(frames.ReadActorStickContact(kActor, room.data(), room.size(), index, count));
       ASSERT_EQ(count, 20u);
       for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(room[i].x, 100.0f + static_cast<float>(i));
       EXPECT_EQ(room[20].x, -1.0f);
     }},
    {"HighlightedJointsGrow",
     [](ActorFrameManager& frames) {
       EXPECT_TRUE(writeJoints(frames, kActor, 3, 1));
       // Unlike contacts, the joint list is not bound by its first write: going from 3 to 10 keeps
       // all ten.
       EXPECT_TRUE(writeJoints(frames, kActor, 10, 2));
       const Got<int> got = readJoints(frames, kActor);
       ASSERT_TRUE(got.ok);
       EXPECT_EQ(got.values, std::vector<int>(10, 2));
     }},
    {"ResetStopsAtTheFirstKindNeverWritten",
     [](ActorFrameManager& frames) {
       const FrameFormatAttribute format = formatOf(1, 1);
       ASSERT_TRUE(writeFrame(frames, kActor, 180, 1.0f, &format));
       ASSERT_TRUE(writeJoints(frames, kActor, 4, 2));
       ASSERT_TRUE(frames.PutGravity(BVH_POSITION{1, 2, 3}, static_cast<int>(kActor)));
       // False does not mean that nothing happened: the frame and the joints are already cleared
       // when the reset meets the missing contacts, and the centre of mass is left as it was.
       EXPECT_FALSE(frames.ResetActorBufferData(kActor));  // never had contacts
       EXPECT_FALSE(readFrame(frames, kActor).ok);
       EXPECT_FALSE(readJoints(frames, kActor).ok);
       EXPECT_TRUE(readGravity(frames, kActor).ok);
       // The actor can be written to again after a reset, even after one that stopped early.
       ASSERT_TRUE(writeFrame(frames, kActor, 180, 5.0f, &format));
       EXPECT_EQ(readFrame(frames, kActor).values, std::vector<float>(180, 5.0f));
     }},
    {"ResetOfEveryKind",
     [](ActorFrameManager& frames) {
       writeAllKinds(frames, kActor);
       // The second actor holds the same kinds, so a reset that reached beyond its own actor would
       // show.
       writeAllKinds(frames, kOtherActor);
       EXPECT_TRUE(frames.ResetActorBufferData(kActor));
       EXPECT_FALSE(readsAnyKind(frames, kActor));
       EXPECT_TRUE(readFrame(frames, kOtherActor).ok);
       EXPECT_TRUE(readContacts(frames, kOtherActor).ok);
     }},
    {"FlushOffChangesNothing",
     [](ActorFrameManager& frames) {
       // Has to come before the writes, because setting the required count drops the buffers of
       // every actor.
       EXPECT_TRUE(frames.RequireActorCount(3));
       EXPECT_EQ(requiredActorCount(), 3u);
       writeAllKinds(frames, kActor);
       // From here on writes and changes of the actor count are refused, while reads go on
       // returning what was stored before.
       EXPECT_TRUE(frames.DisableDataFlush());
       EXPECT_FALSE(frames.RequireActorCount(5));
       EXPECT_EQ(requiredActorCount(), 3u);
       const FrameFormatAttribute format = formatOf(2, 1);
       EXPECT_FALSE(writeFrame(frames, kActor, 180, 9.0f, &format));
       EXPECT_FALSE(writeJoints(frames, kActor, 4, 9));
       EXPECT_FALSE(frames.PutGravity(BVH_POSITION{9, 9, 9}, static_cast<int>(kActor)));
       EXPECT_FALSE(writeContacts(frames, kActor, 20, 9.0f));
       EXPECT_EQ(readFrame(frames, kActor).values, std::vector<float>(180, 1.0f));
       EXPECT_EQ(readGravity(frames, kActor).values, (std::vector<float>{1, 2, 3}));
       // An actor without any data is refused in the same way and has nothing to read afterwards.
       EXPECT_FALSE(writeFrame(frames, kOtherActor, 180, 9.0f, &format));
       EXPECT_FALSE(readFrame(frames, kOtherActor).ok);
       EXPECT_TRUE(frames.EnableDataFlush());
       EXPECT_TRUE(writeFrame(frames, kActor, 180, 9.0f, &format));
       EXPECT_EQ(readFrame(frames, kActor).values, std::vector<float>(180, 9.0f));
     }},
    {"RequireActorCountDropsEveryActor",
     [](ActorFrameManager& frames) {
       writeAllKinds(frames, kActor);
       writeAllKinds(frames, kOtherActor);
       EXPECT_TRUE(frames.RequireActorCount(2));
       EXPECT_EQ(requiredActorCount(), 2u);
       EXPECT_FALSE(readsAnyKind(frames, kActor));
       EXPECT_FALSE(readsAnyKind(frames, kOtherActor));
       // Dropped queues start over: the next first contact write fixes a new capacity.
       EXPECT_TRUE(writeContacts(frames, kActor, 5, 0.0f));
       EXPECT_TRUE(writeContacts(frames, kActor, 20, 0.0f));
       EXPECT_EQ(readContacts(frames, kActor).count, 5u);
     }},
    {"DeletingForgetsOnlyThatActor",
     [](ActorFrameManager& frames) {
       // Deleting an actor that was never written counts as success, so a caller need not check
       // first.
       EXPECT_TRUE(frames.DelActorBuffer(12345));
       writeAllKinds(frames, kActor);
       writeAllKinds(frames, kOtherActor);
       // The key is 4294967303, which is 2^32 + 7. Its low 32 bits are 7, so it deletes kActor,
       // although the full number differs.
       EXPECT_TRUE(frames.DelActorBuffer((std::uint64_t{1} << 32) | kActor));  // low 32 bits
       EXPECT_FALSE(readsAnyKind(frames, kActor));
       EXPECT_TRUE(readFrame(frames, kOtherActor).ok);
       EXPECT_TRUE(readJoints(frames, kOtherActor).ok);
       EXPECT_TRUE(readGravity(frames, kOtherActor).ok);
       EXPECT_TRUE(readContacts(frames, kOtherActor).ok);
     }},
    {"AnUnknownActorLeavesTheReaderUntouched",
     [](ActorFrameManager& frames) {
       writeAllKinds(frames, kOtherActor);
       float values[3] = {-1, -1, -1};
       float* into = values;
       // The index, the count and the array start with values no read would produce, so any output
       // written before the failure would be noticed.
       int index = -7;
       std::uint64_t count = 42;
       EXPECT_FALSE(frames.ReadActorGravity(kActor, &into, index, count));
       EXPECT_EQ(index, -7);
       EXPECT_EQ(count, 42u);
       EXPECT_EQ(values[0], -1.0f);
     }},
    {"NullDataWithACountIsRefused",
     [](ActorFrameManager& frames) {
       BVH_FRAME missing;
       // The count promises ten values but no data pointer is set. All three array writers must
       // refuse this and leave the actor without data.
       missing.count = 10;
       const FrameFormatAttribute format = formatOf(1, 1);
       EXPECT_FALSE(frames.FlushFrameData(kActor, missing, &format));
       EXPECT_FALSE(frames.LightenJoins(nullptr, 3, kActor));
       EXPECT_FALSE(frames.StickContact(nullptr, 2, static_cast<int>(kActor)));
       EXPECT_FALSE(readsAnyKind(frames, kActor));
       BVH_FRAME empty;
       // A null pointer is accepted when the count is 0: the result is a stored frame with no
       // values, which reads as present, unlike an actor without a frame.
       EXPECT_TRUE(frames.FlushFrameData(kActor, empty, &format));
       const Got<float> got = readFrame(frames, kActor);
       EXPECT_TRUE(got.ok);
       EXPECT_EQ(got.count, 0u);
     }},
    {"BoundedReadsRefuseWhatDoesNotFit",
     [](ActorFrameManager& frames) {
       std::vector<float> room(354, -1.0f);
       int index = -1;
       std::uint64_t count = 0;
       FrameFormatAttribute format = formatOf(1, 1);
       // The second size fills the room exactly, so the limit itself must still be accepted. Each
       // frame consists of its own size as a value, which lets the check of the last element tell
       // the two apart.
       for (const std::size_t size : {180, 354}) {
         ASSERT_TRUE(writeFrame(frames, kActor, size, static_cast<float>(size), &format));
         // This overload is told how much room there is. Unlike the one taking a pointer to the
         // array pointer, it copies the values even without a place for the format.
         EXPECT_TRUE(frames.ReadActorFrameBufferData(kActor, room.data(), room.size(), index, count,
                                                     nullptr));
         EXPECT_EQ(count, size);
         EXPECT_EQ(room[size - 1], static_cast<float>(size));
       }
       // 396 values do not fit into 354. The read fails but reports the size needed, and the room
       // still holds the frame of the pass before, so nothing was copied in part.
       ASSERT_TRUE(writeFrame(frames, kActor, 396, 396.0f, &format));
       EXPECT_FALSE(frames.ReadActorFrameBufferData(kActor, room.data(), room.size(), index, count,
                                                    &format));
       EXPECT_EQ(count, 396u);
       EXPECT_EQ(room, std::vector<float>(354, 354.0f));
       // With no destination the call is a size query, which succeeds even though the frame is
       // larger than the room stated.
       EXPECT_TRUE(
           frames.ReadActorFrameBufferData(kActor, nullptr, room.size(), index, count, nullptr));
       EXPECT_EQ(count, 396u);

       ASSERT_TRUE(writeJoints(frames, kActor, 10, 1));
       // Zeroed, while the stored joints are all 1, so a first element of 0 proves that the
       // refused read copied nothing.
       int joints[5] = {};
       EXPECT_FALSE(frames.ReadActorLightenJoint(kActor, joints, 5, index, count));
       EXPECT_EQ(count, 10u);
       EXPECT_EQ(joints[0], 0);
     }},
};

class FrameBufferEdgeCase : public ::testing::TestWithParam<EdgeCase> {
 protected:
  // Released here as well as afterwards, so that a manager left behind by another test in the same
  // process cannot reach this case.
  void SetUp() override { ActorFrameManager::ReleasIns(); }
  void TearDown() override {
    ActorFrameManager::ReleasIns();
    // The state registry keeps the required actor count, which outlives the frame manager unless
    // it is released too.
    ViewraState::ViewraStateManager::releaseIns();
  }
};

// The manager is created here, after SetUp. A case works on this reference, so it must not release
// the singleton itself.
TEST_P(FrameBufferEdgeCase, Holds) { GetParam().run(*ActorFrameManager::Ins()); }

INSTANTIATE_TEST_SUITE_P(Framewell, FrameBufferEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(FrameBufferManager, RequireActorCountReachesTheRegistryOtherLibrariesRead) {
  ActorFrameManager::ReleasIns();
  ASSERT_TRUE(ActorFrameManager::Ins()->RequireActorCount(6));
  // Compares the object as well as the count: if the probe saw a registry of its own, a count set
  // through this one would not reach it.
  EXPECT_EQ(staturaProbeInstance(), ViewraState::ViewraStateManager::instance());
  EXPECT_EQ(staturaProbeRequiredActorCount(), 6u);
  ActorFrameManager::ReleasIns();
  ViewraState::ViewraStateManager::releaseIns();
}

TEST(FrameBufferManager, IsOneObjectUntilReleased) {
  ActorFrameManager* first = ActorFrameManager::Ins();
  EXPECT_EQ(ActorFrameManager::Ins(), first);
  const FrameFormatAttribute format = formatOf(1, 1);
  ASSERT_TRUE(writeFrame(*first, kActor, 3, 1.0f, &format));
  ActorFrameManager::ReleasIns();
  ActorFrameManager::ReleasIns();  // a second release finds nothing to free
  // Looks for the frame written before the release instead of comparing addresses, since a new
  // object may be allocated where the old one was. The old pointer must not be used from here on.
  EXPECT_FALSE(readFrame(*ActorFrameManager::Ins(), kActor).ok);
  ActorFrameManager::ReleasIns();
}

}  // namespace
