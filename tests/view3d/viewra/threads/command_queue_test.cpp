// The render window's command queue with host threads pushing while the GUI thread takes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "render_command_queue.h"
#include "taskora/cmd_exc_delegate.h"
#include "taskora/task_command.h"

namespace {

using Ran = std::vector<std::pair<int, int>>;  // (producer, sequence) in the order run

// Work that logs which thread pushed it and as which of its commands, and counts itself freed.
class Numbered : public Taskora::ICmdExcDelegate {
 public:
  Numbered(int producer, int sequence, Ran& ran, std::atomic<int>& freed)
      : ICmdExcDelegate(1, 90, 91, 92),
        m_producer(producer),
        m_sequence(sequence),
        m_ran(ran),
        m_freed(freed) {}
  ~Numbered() override { m_freed.fetch_add(1); }
  bool prepare() override { return true; }
  bool apply() override {
    m_ran.emplace_back(m_producer, m_sequence);  // only the consumer runs commands
    return true;
  }
  bool finish() override { return true; }

 private:
  const int m_producer;
  const int m_sequence;
  Ran& m_ran;
  std::atomic<int>& m_freed;
};

class CommandQueue : public ::testing::Test {
 protected:
  static constexpr int kProducers = 4;
  static constexpr int kPerProducer = 500;

  // Each producer thread pushes its commands, numbered, as fast as it can.
  void startProducers() {
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([this, p] {
        for (int s = 0; s < kPerProducer; ++s) {
          auto* command = new Taskora::TaskCommand;
          command->setCmdExcImp(new Numbered(p, s, ran, freed));
          queue.push(command);
        }
      });
    }
  }
  void joinProducers() {
    for (std::thread& producer : producers) producer.join();
  }

  Viewra::RenderCommandQueue queue;
  Ran ran;
  std::atomic<int> freed{0};
  std::vector<std::thread> producers;
};

TEST_F(CommandQueue, EveryCommandIsTakenOnceInItsThreadsOrderAndFreed) {
  startProducers();
  // The consumer, as the GUI thread: take, run, let go; a generous wait for each take.
  for (int taken = 0; taken < kProducers * kPerProducer; ++taken) {
    osg::ref_ptr<Taskora::TaskCommand> command = queue.take(std::chrono::seconds(10));
    ASSERT_TRUE(command.valid()) << "nothing arrived after " << taken;
    ASSERT_TRUE(command->ProcessExec());
    command->setExecEndState(true);
  }
  joinProducers();

  std::vector<int> next(kProducers, 0);
  for (const auto& [producer, sequence] : ran) {
    ASSERT_EQ(sequence, next[producer]) << "producer " << producer;
    ++next[producer];
  }
  EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
  EXPECT_EQ(freed.load(), kProducers * kPerProducer);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_FALSE(queue.take(std::chrono::microseconds(0)).valid());
}

TEST_F(CommandQueue, ClearingWhileThreadsPushFreesEveryCommandOnceAndRunsNone) {
  std::atomic<bool> pushing{true};
  std::thread clearer([this, &pushing] {
    while (pushing.load()) queue.clear();
  });
  startProducers();
  joinProducers();
  pushing.store(false);
  clearer.join();
  queue.clear();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(freed.load(), kProducers * kPerProducer);
}

TEST(CommandQueueAlone, RefusesNullAndTimesOutEmpty) {
  Viewra::RenderCommandQueue queue;
  EXPECT_FALSE(queue.push(nullptr));
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_FALSE(queue.take(std::chrono::microseconds(100)).valid());
}

}  // namespace
