// The one receiver of the library's four data broadcasts in the application. Listeners register
// handlers; every broadcast reaches the handlers of its kind on the solving thread, inside the
// library's solve, and a broadcast is switched on in the library exactly while some listener
// listens to it.
//
// Handlers run under their list's mutex: they must not create, destroy, enable or change
// listeners of the same broadcast (a debug build asserts), must not push data into the library
// and must not wait for the GUI thread. The data is the library's, valid during the call only.
#pragma once

#include <atomic>
#include <functional>

#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

class OutputPipePrivate;
struct ListenerRecord;

class OutputPipe {
 public:
  using BvhDataHandler = std::function<void(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize)>;
  using CalculationDataHandler =
      std::function<void(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize)>;
  using ActionRecognitionHandler = std::function<void(int avatar, const char* text, int length)>;
  // Avatar index and the centre of mass x, y, z.
  using CenterOfMassHandler = std::function<void(int avatar, float* position)>;

  // A listener's handle. Made by CreateListener, enabled from the start; its operations are
  // called by its owner, from one thread at a time.
  class Listener {
   public:
    // Stores the handler; on an enabled listener a non-empty handler registers the listener in
    // that broadcast's list (once more if it already is), an empty one takes it out of that list.
    void SetBvhDataHandler(BvhDataHandler handler);
    void SetCalculationDataHandler(CalculationDataHandler handler);
    void SetActionRecognitionHandler(ActionRecognitionHandler handler);
    void SetCenterOfMassHandler(CenterOfMassHandler handler);
    // true registers the listener in the list of each non-empty handler, false takes it out of
    // them. Registering does not look whether the listener is already listed: callers test
    // IsEnabled first.
    void SetEnabled(bool enabled);
    void SetPaused(bool paused) { SetEnabled(!paused); }
    bool IsEnabled() const;

   private:
    friend class OutputPipe;
    explicit Listener(ListenerRecord* record) : record_(record) {}
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    ListenerRecord* record_;  // owned
  };

  // The process-wide pipe (never freed).
  static OutputPipe* GetInstance();

  OutputPipe() = default;
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  // Start-up, after the library has started: registers the four library callbacks.
  void Initialize();
  // Shutdown, after every listener has been destroyed: unregisters the callbacks.
  void Release();
  OutputPipePrivate* GetPrivate() const { return private_.load(); }

  // A listener of the current pipe; made before Initialize it has no pipe and receives nothing.
  // Every caller passes kind 0; other kinds behave the same.
  Listener* CreateListener(int kind);
  // Takes the listener out of every list and deletes it; once it returns, none of its handlers
  // runs. Null is ignored.
  void DestroyListener(Listener* listener);

 private:
  std::atomic<OutputPipePrivate*> private_{nullptr};
};

}  // namespace solver
}  // namespace tlcore
