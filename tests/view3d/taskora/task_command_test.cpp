/*
 * Checks how a command runs its attached delegate and how long that delegate lives. The delegate
 * notes each phase and its own destruction in a vector owned by the test, which then compares the
 * notes with the expected order. The vector is declared before the command or message, so it is
 * still there when the delegate's destructor writes to it.
 */
#include "taskora/task_command.h"

#include <gtest/gtest.h>
#include <osg/ref_ptr>

#include <string>
#include <vector>

#include "taskora/render_msg.h"

namespace {

using Taskora::ICmdExcDelegate;
using Taskora::RenderMsg;
using Taskora::TaskCommand;

// Writes each phase it runs, and its own end, into a journal the test keeps.
class JournalDelegate : public ICmdExcDelegate {
 public:
  JournalDelegate(std::vector<std::string>& journal, const std::string& failingPhase = "")
      : ICmdExcDelegate(1, 2, 3, 4), journal_(journal), failingPhase_(failingPhase) {}
  ~JournalDelegate() override { journal_.push_back("destroyed"); }

  bool prepare() override { return Run("prepare"); }
  bool apply() override { return Run("apply"); }
  bool finish() override { return Run("finish"); }

 private:
  // Notes the phase before deciding its result, so a failing phase is in the journal too: failing
  // at apply leaves prepare and apply.
  bool Run(const std::string& phase) {
    journal_.push_back(phase);
    return phase != failingPhase_;
  }

  std::vector<std::string>& journal_;
  std::string failingPhase_;
};

struct PhaseCase {
  const char* failingPhase;
  bool result;
  std::vector<std::string> ran;
};

class TaskCommandPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(TaskCommandPhases, RunInOrderUntilOneFails) {
  std::vector<std::string> journal;
  osg::ref_ptr<TaskCommand> command = new TaskCommand;
  EXPECT_TRUE(command->setCmdExcImp(new JournalDelegate(journal, GetParam().failingPhase)));
  EXPECT_EQ(command->ProcessExec(), GetParam().result);
  // Compared while the command is still alive, so no "destroyed" entry is expected yet.
  EXPECT_EQ(journal, GetParam().ran);
}

// A failure in finish leaves the same journal as full success; only the result of ProcessExec()
// tells them apart.
INSTANTIATE_TEST_SUITE_P(Taskora, TaskCommandPhases,
                         ::testing::Values(PhaseCase{"", true, {"prepare", "apply", "finish"}},
                                           PhaseCase{"prepare", false, {"prepare"}},
                                           PhaseCase{"apply", false, {"prepare", "apply"}},
                                           PhaseCase{
                                               "finish", false, {"prepare", "apply", "finish"}}));

TEST(TaskCommand, TheDelegateGoesWithTheCommand) {
  std::vector<std::string> journal;
  osg::ref_ptr<TaskCommand> command = new TaskCommand;
  command->setCmdExcImp(new JournalDelegate(journal));
  command->ProcessExec();
  command->setExecEndState(true);
  EXPECT_TRUE(command->getExecEndState());
  // This was the only reference, so the command is deleted here and has to take its delegate
  // along.
  command = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"prepare", "apply", "finish", "destroyed"}));
}

TEST(TaskCommand, AttachingReplacesTheDelegateBefore) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  osg::ref_ptr<TaskCommand> command = new TaskCommand;
  // The raw pointer is only borrowed after the first attach, because the command owns the delegate
  // from then on.
  auto* kept = new JournalDelegate(first);
  command->setCmdExcImp(kept);
  EXPECT_TRUE(command->setCmdExcImp(kept));  // the same delegate again stays attached
  // Attaching the delegate already held must not delete it first, or the command would keep a
  // dangling pointer. The empty journal shows it survived.
  EXPECT_TRUE(first.empty());
  command->setCmdExcImp(new JournalDelegate(second));
  // The replaced delegate ends at once, not when the command does.
  EXPECT_EQ(first, std::vector<std::string>{"destroyed"});
  command->ProcessExec();
  EXPECT_EQ(second, (std::vector<std::string>{"prepare", "apply", "finish"}));
}

TEST(TaskCommand, WithoutWorkNothingRuns) {
  osg::ref_ptr<TaskCommand> command = new TaskCommand;
  EXPECT_FALSE(command->hasCmdExcImp());
  EXPECT_FALSE(command->ProcessExec());
  // A null delegate is refused, and the command stays without work.
  EXPECT_FALSE(command->setCmdExcImp(nullptr));
  EXPECT_FALSE(command->getExecEndState());
}

TEST(RenderMsg, KeepsItsCommandAlive) {
  std::vector<std::string> journal;
  osg::ref_ptr<RenderMsg> message;
  {
    osg::ref_ptr<TaskCommand> command = new TaskCommand;
    command->setCmdExcImp(new JournalDelegate(journal));
    message = new RenderMsg(command.get());
  }
  // The local reference ended with the block above, so the message alone keeps the command and its
  // delegate alive here.
  EXPECT_TRUE(message->GetCommand().ProcessExec());
  message = nullptr;
  EXPECT_EQ(journal.back(), "destroyed");
}

TEST(RenderMsg, ANullCommandBecomesAnEmptyOne) {
  osg::ref_ptr<RenderMsg> message = new RenderMsg(nullptr);
  // GetCommand() still returns a usable command, which fails to run because it has no delegate.
  EXPECT_FALSE(message->GetCommand().ProcessExec());
}

}  // namespace
