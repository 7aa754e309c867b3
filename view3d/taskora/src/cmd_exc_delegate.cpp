/*
 * Stores the execution flag and phase ids a subclass passes in; without setters, they stay fixed
 * afterwards.
 */
#include "taskora/cmd_exc_delegate.h"

namespace Taskora {

ICmdExcDelegate::ICmdExcDelegate(std::int32_t execFlag, std::int32_t prepareId,
                                 std::int32_t applyId, std::int32_t finishId)
    : m_execFlag(execFlag), m_prepareId(prepareId), m_applyId(applyId), m_finishId(finishId) {}

ICmdExcDelegate::~ICmdExcDelegate() = default;

}  // namespace Taskora
