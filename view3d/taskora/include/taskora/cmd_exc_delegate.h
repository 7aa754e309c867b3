// The work of one task command, in three phases that run one after the other.
#pragma once

#include <cstdint>

#include "taskora/taskora_export.h"

namespace Taskora {

// A scene change. Each subclass fixes its execution flag and three phase ids unique to its class
// in its constructor; the command that carries it owns it and deletes it.
class TASKORA_EXPORT ICmdExcDelegate {
 public:
  ICmdExcDelegate(const ICmdExcDelegate&) = delete;
  ICmdExcDelegate& operator=(const ICmdExcDelegate&) = delete;

  // Each phase returns false when the change cannot go on; the later phases then do not run.
  virtual bool prepare() = 0;
  virtual bool apply() = 0;
  virtual bool finish() = 0;
  virtual ~ICmdExcDelegate();

  std::int32_t getExecFlag() const { return m_execFlag; }
  std::int32_t getPrepareId() const { return m_prepareId; }
  std::int32_t getApplyId() const { return m_applyId; }
  std::int32_t getFinishId() const { return m_finishId; }

 protected:
  ICmdExcDelegate(std::int32_t execFlag, std::int32_t prepareId, std::int32_t applyId,
                  std::int32_t finishId);

 private:
  std::int32_t m_execFlag;
  std::int32_t m_prepareId;
  std::int32_t m_applyId;
  std::int32_t m_finishId;
};

}  // namespace Taskora
