// One client of a TCP data pipe: its connection, its queue of frames not yet sent and the thread
// that sends them.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "net/failure_text.h"
#include "net/socket_fd.h"
#include "pipes/frame_queue.h"

namespace bds {

// A client may fall this far behind before it is dropped: a live stream of several actors for
// a few seconds, and never more memory than this per client.
constexpr QueueLimits kClientQueueLimits{1024, 4u << 20};

class ClientSocket {
 public:
  // Takes the accepted connection. failed is called once, on the client's own thread, when a
  // send fails, so that the owner can drop the client.
  ClientSocket(int fd, std::function<void()> failed);
  ~ClientSocket();
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;

  // Empties the queue, stops an earlier sending thread and starts a new one. False (with
  // "ClientSocket::start error." in the failure text) when the thread cannot start.
  bool start();
  // Queues the frames for this client; false when the client is over its limits or stopped.
  bool push_data(const std::vector<Frame>& frames);
  void clear_data();
  // Shuts the connection down (a send blocked on a peer that does not read returns) and joins
  // the sending thread. Not from the sending thread.
  void stop();

  bool sendFailed() const { return sendFailed_.load(); }
  std::string failureText() const { return failure_.text(); }

 private:
  void run();

  SocketFd socket_;
  std::atomic<bool> sendFailed_{false};
  // The sending thread: takes the whole queue at each wake and sends it with gathered writes.
  std::thread thread_;
  std::atomic<bool> running_{false};
  FrameQueue queue_{kClientQueueLimits};
  FailureText failure_;
  const std::function<void()> failed_;
};

}  // namespace bds
