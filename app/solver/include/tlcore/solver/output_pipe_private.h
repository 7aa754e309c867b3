// The output pipe's receiver of the library's broadcasts with its four listener lists.
//
// Threads: the receiving operations run on the solving thread (an equipment's I/O thread, or the
// library's playback thread); listeners are added and removed from the GUI thread and from
// worker threads. Each list has its own mutex, which guards the list, its handlers and the
// library switch of that broadcast, and is held while the list's handlers run.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_pipe_base.h"

namespace tlcore {
namespace solver {

// One listener: its handlers, its state and the pipe it belongs to.
struct ListenerRecord {
  OutputPipe::BvhDataHandler bvhHandler;
  OutputPipe::CalculationDataHandler calculationHandler;
  OutputPipe::ActionRecognitionHandler actionRecognitionHandler;
  OutputPipe::CenterOfMassHandler centerOfMassHandler;
  int kind = 0;
  bool enabled = true;
  OutputPipePrivate* pipe = nullptr;
};

class OutputPipePrivate : public OutputPipeBase {
 public:
  enum Broadcast { kBvh, kCalculation, kActionRecognition, kCenterOfMass, kBroadcastCount };

  OutputPipePrivate() = default;
  ~OutputPipePrivate() override;

  // Under the list's mutex: switches the broadcast on when the list is empty, then appends.
  void AddBvhListener(ListenerRecord* record) { Add(kBvh, record); }
  void AddCalculationListener(ListenerRecord* record) { Add(kCalculation, record); }
  void AddActionRecognitionListener(ListenerRecord* record) { Add(kActionRecognition, record); }
  void AddCenterOfMassListener(ListenerRecord* record) { Add(kCenterOfMass, record); }
  // Under the list's mutex: removes every entry of the record, then switches the broadcast off
  // when the list is empty.
  void RemoveBvhListener(ListenerRecord* record) { Remove(kBvh, record); }
  void RemoveCalculationListener(ListenerRecord* record) { Remove(kCalculation, record); }
  void RemoveActionRecognitionListener(ListenerRecord* record) {
    Remove(kActionRecognition, record);
  }
  void RemoveCenterOfMassListener(ListenerRecord* record) { Remove(kCenterOfMass, record); }

  void Add(Broadcast broadcast, ListenerRecord* record);
  void Remove(Broadcast broadcast, ListenerRecord* record);
  // Stores a handler of the record under its list's mutex (a broadcast may be reading it) and,
  // when the record is enabled, registers it (non-empty handler) or removes it (empty handler).
  template <typename Handler>
  void ReplaceHandler(Broadcast broadcast, ListenerRecord* record, Handler ListenerRecord::*slot,
                      Handler handler);

  void OnBvhData(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) override;
  void OnCalculationData(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize) override;
  void OnActionRecognition(int avatar, const char* text, std::size_t length) override;
  void OnCenterOfMass(int avatar, const char* text, std::size_t length) override;
  // Parses "AID%d-vect_Mass:%f %f %f ||" when somebody listens and hands x, y, z to the
  // handlers with the avatar index the library passed (not the one in the text).
  void OnCenterOfMassData(int avatar, const char* text);

 private:
  struct List {
    std::list<ListenerRecord*> records;
    std::mutex mutex;
    // The thread running this list's handlers, for the debug check that they leave it alone.
    std::atomic<std::thread::id> fanningOutOn{};
  };

  void CheckNotInsideHandler(const List& list) const;
  void AddLocked(Broadcast broadcast, ListenerRecord* record);
  void RemoveLocked(Broadcast broadcast, ListenerRecord* record);
  void SwitchBroadcast(Broadcast broadcast, bool on);
  template <typename Call>
  void FanOut(Broadcast broadcast, Call call);

  List lists_[kBroadcastCount];
};

}  // namespace solver
}  // namespace tlcore
