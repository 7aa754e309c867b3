// A task command travelling as the user data of a render-window event.
#pragma once

#include <osg/Referenced>
#include <osg/ref_ptr>

#include "taskora/task_command.h"
#include "taskora/taskora_export.h"

namespace Taskora {

// Holds a reference to its command for as long as the event lives.
class TASKORA_EXPORT RenderMsg : public osg::Referenced {
 public:
  // A null command is replaced by an empty one, whose ProcessExec does nothing and returns false.
  explicit RenderMsg(TaskCommand* command);
  RenderMsg(const RenderMsg&) = delete;
  RenderMsg& operator=(const RenderMsg&) = delete;

  TaskCommand& GetCommand() const { return *m_command; }

 protected:
  ~RenderMsg() override;

 private:
  osg::ref_ptr<TaskCommand> m_command;
};

}  // namespace Taskora
