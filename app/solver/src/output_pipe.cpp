/*
 * Passes the library's BVH, calculation, action recognition and centre-of-mass output on to
 * listeners. Each broadcast has its own list and mutex; the first record to enter a list switches
 * the library's output on, and the last to leave switches it off. Incoming data goes through
 * FanOut, which calls the handlers under that mutex on the delivering thread. A listener keeps the
 * pipe that existed when it was created, so Initialize has to come before CreateListener, and
 * listeners must be destroyed before Release.
 */
#include "tlcore/solver/output_pipe.h"

#include <cassert>
#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "tlcore/solver/output_pipe_private.h"

namespace tlcore {
namespace solver {
namespace {

// An unknown value answers false, so a new broadcast needs a case here, one in SwitchBroadcast and
// an entry in kEveryBroadcast.
bool HasHandler(const ListenerRecord& record, OutputPipePrivate::Broadcast broadcast) {
  switch (broadcast) {
    case OutputPipePrivate::kBvh:
      return static_cast<bool>(record.bvhHandler);
    case OutputPipePrivate::kCalculation:
      return static_cast<bool>(record.calculationHandler);
    case OutputPipePrivate::kActionRecognition:
      return static_cast<bool>(record.actionRecognitionHandler);
    case OutputPipePrivate::kCenterOfMass:
      return static_cast<bool>(record.centerOfMassHandler);
    default:
      return false;
  }
}

// The three numbers of a centre-of-mass text "AID%d-vect_Mass:%f %f %f ||", read in the C
// locale's form whatever the program's locale: a Qt program takes the user's, whose decimal
// separator may be a comma, and the library always writes a point. Numbers that cannot be read
// stay as they were.
void readCenterOfMass(const char* text, float position[3]) {
  const char* end = text + std::strlen(text);
  const auto skipSpace = [end](const char*& at) {
    while (at < end && std::isspace(static_cast<unsigned char>(*at)) != 0) ++at;
  };
  const auto literal = [end](const char*& at, const char* word) {
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(end - at) < length || std::strncmp(at, word, length) != 0) {
      return false;
    }
    at += length;
    return true;
  };
  // For "AID3-vect_Mass:0.1 0.9 -0.2 ||" the position becomes 0.1, 0.9, -0.2. The number after AID
  // is stepped over without being used, as the avatar arrives separately.
  const char* at = text;
  if (!literal(at, "AID")) return;
  skipSpace(at);
  if (at < end && (*at == '-' || *at == '+')) ++at;
  const char* digits = at;
  while (at < end && std::isdigit(static_cast<unsigned char>(*at)) != 0) ++at;
  if (at == digits || !literal(at, "-vect_Mass:")) return;
  for (int i = 0; i < 3; ++i) {
    // std::from_chars does not skip leading white space itself.
    skipSpace(at);
    float value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    // Numbers read so far are already stored: after a bad second number, position[0] is new and
    // the other two are old.
    if (error != std::errc()) return;
    position[i] = value;
    at = next;
  }
}

constexpr OutputPipePrivate::Broadcast kEveryBroadcast[] = {
    OutputPipePrivate::kBvh, OutputPipePrivate::kCalculation, OutputPipePrivate::kActionRecognition,
    OutputPipePrivate::kCenterOfMass};

}  // namespace

// ---- OutputPipePrivate ----

OutputPipePrivate::~OutputPipePrivate() = default;

void OutputPipePrivate::CheckNotInsideHandler(const List& list) const {
  // The list's mutex is not recursive, so a handler that changed its own broadcast's list would
  // wait for a lock its own thread holds. The assertion reports this before the lock is tried;
  // with NDEBUG it is compiled out.
  assert(list.fanningOutOn.load() != std::this_thread::get_id() &&
         "a handler changed the listeners of its own broadcast");
  (void)list;
}

void OutputPipePrivate::SwitchBroadcast(Broadcast broadcast, bool on) {
  switch (broadcast) {
    case kBvh:
      EnableBvhDataBroadcast(on);
      break;
    case kCalculation:
      EnableCalculationDataBroadcast(on);
      break;
    case kActionRecognition:
      EnableActionRecognition(on);
      break;
    case kCenterOfMass:
      EnableBodyCenterMassDataBroadcast(on);
      break;
    default:
      break;
  }
}

// The caller must hold the list's mutex. With an empty list the library's output is switched on
// first; later records find it running.
void OutputPipePrivate::AddLocked(Broadcast broadcast, ListenerRecord* record) {
  List& list = lists_[broadcast];
  if (list.records.empty()) SwitchBroadcast(broadcast, true);
  list.records.push_back(record);
}

void OutputPipePrivate::RemoveLocked(Broadcast broadcast, ListenerRecord* record) {
  List& list = lists_[broadcast];
  // A list that was empty already must not switch the broadcast off again, as when a handler is
  // cleared that was never set.
  const bool wasEmpty = list.records.empty();
  list.records.remove(record);
  if (!wasEmpty && list.records.empty()) SwitchBroadcast(broadcast, false);
}

void OutputPipePrivate::Add(Broadcast broadcast, ListenerRecord* record) {
  List& list = lists_[broadcast];
  CheckNotInsideHandler(list);
  std::lock_guard<std::mutex> lock(list.mutex);
  AddLocked(broadcast, record);
}

// Waits for a FanOut in progress on another thread, so once this returns no handler of the record
// is running for this broadcast.
void OutputPipePrivate::Remove(Broadcast broadcast, ListenerRecord* record) {
  List& list = lists_[broadcast];
  CheckNotInsideHandler(list);
  std::lock_guard<std::mutex> lock(list.mutex);
  RemoveLocked(broadcast, record);
}

template <typename Handler>
void OutputPipePrivate::ReplaceHandler(Broadcast broadcast, ListenerRecord* record,
                                       Handler ListenerRecord::*slot, Handler handler) {
  List& list = lists_[broadcast];
  CheckNotInsideHandler(list);
  {
    std::lock_guard<std::mutex> lock(list.mutex);
    // After the swap, handler holds the old one. As a parameter it outlives the inner block, so
    // its destructor, which may run code of the listener's owner, does not run under the lock.
    std::swap(record->*slot, handler);
    if (record->enabled) {
      if (record->*slot) {
        AddLocked(broadcast, record);
      } else {
        // An empty handler must leave the list, because FanOut calls the handlers untested.
        RemoveLocked(broadcast, record);
      }
    }
  }
  // The old handler is destroyed here, outside the lock.
}

template <typename Call>
void OutputPipePrivate::FanOut(Broadcast broadcast, Call call) {
  List& list = lists_[broadcast];
  std::lock_guard<std::mutex> lock(list.mutex);
  // Names the thread for CheckNotInsideHandler. The default thread id stored afterwards matches no
  // running thread.
  list.fanningOutOn.store(std::this_thread::get_id());
  for (ListenerRecord* record : list.records) call(*record);
  list.fanningOutOn.store(std::thread::id());
}

void OutputPipePrivate::OnBvhData(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) {
  FanOut(kBvh, [&](ListenerRecord& record) { record.bvhHandler(frame, byteSize); });
}

void OutputPipePrivate::OnCalculationData(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize) {
  FanOut(kCalculation, [&](ListenerRecord& record) { record.calculationHandler(frame, byteSize); });
}

void OutputPipePrivate::OnActionRecognition(int avatar, const char* text, std::size_t length) {
  const int textLength = static_cast<int>(length);
  FanOut(kActionRecognition, [&](ListenerRecord& record) {
    record.actionRecognitionHandler(avatar, text, textLength);
  });
}

void OutputPipePrivate::OnCenterOfMass(int avatar, const char* text, std::size_t) {
  OnCenterOfMassData(avatar, text);
}

void OutputPipePrivate::OnCenterOfMassData(int avatar, const char* text) {
  // Parsed for the first listener, so not at all while nobody listens.
  bool parsed = false;
  float position[3] = {0, 0, 0};
  FanOut(kCenterOfMass, [&](ListenerRecord& record) {
    if (!parsed) {
      readCenterOfMass(text, position);
      parsed = true;
    }
    record.centerOfMassHandler(avatar, position);
  });
}

// ---- OutputPipe ----

OutputPipe* OutputPipe::GetInstance() {
  // Allocated once and never deleted, so it is still there while static objects are destroyed at
  // exit.
  static OutputPipe* instance = new OutputPipe;
  return instance;
}

void OutputPipe::Initialize() {
  if (private_.load() == nullptr) private_.store(new OutputPipePrivate);
}

// The pointer becomes null before the delete, so CreateListener no longer picks up the old pipe.
void OutputPipe::Release() { delete private_.exchange(nullptr); }

OutputPipe::Listener* OutputPipe::CreateListener(int kind) {
  auto* record = new ListenerRecord;
  record->kind = kind;
  // Null before Initialize: the listener then stores its handlers and its flag without entering a
  // list.
  record->pipe = private_.load();
  return new Listener(record);
}

void OutputPipe::DestroyListener(Listener* listener) {
  if (listener == nullptr) return;
  // Takes the record out of the lists first, which would otherwise point at deleted memory.
  if (listener->IsEnabled()) listener->SetEnabled(false);
  delete listener;
}

// ---- OutputPipe::Listener ----

OutputPipe::Listener::~Listener() { delete record_; }

bool OutputPipe::Listener::IsEnabled() const { return record_->enabled; }

void OutputPipe::Listener::SetEnabled(bool enabled) {
  if (OutputPipePrivate* pipe = record_->pipe) {
    for (OutputPipePrivate::Broadcast broadcast : kEveryBroadcast) {
      if (!HasHandler(*record_, broadcast)) continue;
      if (enabled) {
        pipe->Add(broadcast, record_);
      } else {
        pipe->Remove(broadcast, record_);
      }
    }
  }
  // ReplaceHandler reads this flag: a handler set on a disabled listener is just stored, and
  // enters its list when SetEnabled(true) finds it.
  record_->enabled = enabled;
}

namespace {

template <typename Handler>
void StoreHandler(ListenerRecord* record, OutputPipePrivate::Broadcast broadcast,
                  Handler ListenerRecord::*slot, Handler handler) {
  if (record->pipe != nullptr) {
    record->pipe->ReplaceHandler(broadcast, record, slot, std::move(handler));
  } else {
    record->*slot = std::move(handler);
  }
}

}  // namespace

void OutputPipe::Listener::SetBvhDataHandler(BvhDataHandler handler) {
  StoreHandler(record_, OutputPipePrivate::kBvh, &ListenerRecord::bvhHandler, std::move(handler));
}

void OutputPipe::Listener::SetCalculationDataHandler(CalculationDataHandler handler) {
  StoreHandler(record_, OutputPipePrivate::kCalculation, &ListenerRecord::calculationHandler,
               std::move(handler));
}

void OutputPipe::Listener::SetActionRecognitionHandler(ActionRecognitionHandler handler) {
  StoreHandler(record_, OutputPipePrivate::kActionRecognition,
               &ListenerRecord::actionRecognitionHandler, std::move(handler));
}

void OutputPipe::Listener::SetCenterOfMassHandler(CenterOfMassHandler handler) {
  StoreHandler(record_, OutputPipePrivate::kCenterOfMass, &ListenerRecord::centerOfMassHandler,
               std::move(handler));
}

}  // namespace solver
}  // namespace tlcore
