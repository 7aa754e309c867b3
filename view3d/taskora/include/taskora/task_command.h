// One unit of work for the render window.
#pragma once

#include <osg/Referenced>

#include <memory>

#include "taskora/cmd_exc_delegate.h"
#include "taskora/taskora_export.h"

namespace Taskora {

// A command is made on the heap and shared by reference counting (osg::ref_ptr): whoever runs it
// last lets it go, and its delegate goes with it. The delegate is attached on the queueing thread
// before the command is queued; the render window's thread runs it afterwards. A command is used
// by one thread at a time, the hand-over through the queue ordering the two.
class TASKORA_EXPORT TaskCommand : public osg::Referenced {
 public:
  TaskCommand();
  TaskCommand(const TaskCommand&) = delete;
  TaskCommand& operator=(const TaskCommand&) = delete;

  // Attaches the work and takes ownership of it; a delegate attached before is deleted. False
  // when the pointer is null (the command is then left without work).
  bool setCmdExcImp(ICmdExcDelegate* delegate);
  bool hasCmdExcImp() const { return m_delegate != nullptr; }

  // Runs prepare, apply and finish on the calling thread, stopping at the first phase that
  // returns false. True when every phase returned true; false without work attached.
  bool ProcessExec();

  // Marks the command as run (or not); the render window sets it right after ProcessExec.
  void setExecEndState(bool ended) { m_execEnded = ended; }
  bool getExecEndState() const { return m_execEnded; }

 protected:
  ~TaskCommand() override;

 private:
  std::unique_ptr<ICmdExcDelegate> m_delegate;
  bool m_execEnded = false;
};

}  // namespace Taskora
