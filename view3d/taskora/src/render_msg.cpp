/*
 * Wraps a command so that GetCommand can always return a reference.
 */
#include "taskora/render_msg.h"

namespace Taskora {

RenderMsg::RenderMsg(TaskCommand* command)
    : m_command(command != nullptr ? command : new TaskCommand) {}

RenderMsg::~RenderMsg() = default;

}  // namespace Taskora
