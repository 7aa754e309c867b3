#include "taskora/task_command.h"

namespace Taskora {

TaskCommand::TaskCommand() = default;

TaskCommand::~TaskCommand() = default;

bool TaskCommand::setCmdExcImp(ICmdExcDelegate* delegate) {
  // Attaching the delegate already held must not delete it.
  if (delegate != m_delegate.get()) m_delegate.reset(delegate);
  return m_delegate != nullptr;
}

bool TaskCommand::ProcessExec() {
  if (!m_delegate) return false;
  return m_delegate->prepare() && m_delegate->apply() && m_delegate->finish();
}

}  // namespace Taskora
