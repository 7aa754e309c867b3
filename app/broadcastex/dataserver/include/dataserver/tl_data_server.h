// The data server: every solved BVH and calculation frame goes unchanged to the clients of one
// KinodeDataSender TCP data pipe, and one command pipe answers the commands 1001 to 1005.
//
// Threads: construction, startServer, stopServer and destruction run on the GUI thread. Pipes are
// opened and closed by tasks on the thread pool (never two at once: each start or stop first
// waits for the task before it), which emit the two operation signals. The frame handlers run on
// the solving threads and only hand the frame to the library; the pipe handles are atomic. The
// command callback runs on the library's connection threads and does its work on the GUI thread,
// waiting at most kCommandWait for it: a command that is not done by then fails, and its late
// answer is thrown away.
#pragma once

#include <QFuture>
#include <QObject>

#include <atomic>
#include <chrono>

#include "tlcore/solver/output_pipe.h"

namespace tlcore {
namespace solver {
class ActorsManager;
class ActorSolver;
class OutputSettings;
}  // namespace solver
}  // namespace tlcore

class TlDataServer : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kCommandWait{500};
  // The longest BVH header text a 1005 reply carries; a longer one fails the command.
  static constexpr int kMaxPayload = 100000;

  struct Services {
    tlcore::solver::OutputPipe* outputPipe = nullptr;
    tlcore::solver::ActorsManager* actors = nullptr;
    tlcore::solver::ActorSolver* actorSolver = nullptr;
    tlcore::solver::OutputSettings* outputSettings = nullptr;
  };

  // Null services take the process-wide objects.
  explicit TlDataServer(QObject* parent = nullptr);
  TlDataServer(QObject* parent, Services services);
  ~TlDataServer() override;

  void startServer(int commandPort, int dataPort);
  void stopServer();

  bool isRunning() const { return running_.load(); }
  int commandPort() const { return commandPort_.load(); }
  int dataPort() const { return dataPort_.load(); }
  // Whether each pipe opened in the last open task (valid while running).
  bool hasCommandPipe() const { return commandPipe_.load() != nullptr; }
  bool hasDataPipe() const { return dataPipe_.load() != nullptr; }
  // Waits for the open or close task still running, if any.
  void waitForTasks();

  // The KinodeDataSender callback (library threads).
  static bool commandCallback(void* user, void* connection, void* record);

 signals:
  void signalOnBeginOperation(bool);
  void signalOnEndOperation(bool);
  // GUI thread: a pipe could not be opened on that port.
  void pipeFailed(const QString& text);

 private:
  void openTask(int commandPort, int dataPort);
  void closeTask();
  // GUI thread: answers one request record into `reply` (header and payload).
  bool answer(QByteArray& reply) const;

  std::atomic<void*> commandPipe_{nullptr};
  std::atomic<void*> dataPipe_{nullptr};
  std::atomic<int> commandPort_{0};
  std::atomic<int> dataPort_{0};
  Services services_;
  tlcore::solver::OutputPipe::Listener* listener_;
  std::atomic<bool> running_{false};
  QFuture<void> closing_;
  QFuture<void> opening_;
};
