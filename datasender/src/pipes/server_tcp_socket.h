// A TCP data pipe: serves one port; every frame the host pushes reaches every client connected
// when the frame is distributed, in the order pushed, exactly as given.
//
// Threads: the accept thread adds clients; the fan-out thread moves each frame of the pipe's
// queue into every client's queue and drops clients whose send failed or who fell too far
// behind; each client has its own sending thread. Host threads call push_data; one host thread
// at a time calls start_server and stop_server, never together with push_data.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/failure_text.h"
#include "net/tcp_listener.h"
#include "pipes/client_socket.h"
#include "pipes/frame_queue.h"

namespace bds {

class ServerTcpSocket {
 public:
  ServerTcpSocket() = default;
  ~ServerTcpSocket() { stop_server(); }
  ServerTcpSocket(const ServerTcpSocket&) = delete;
  ServerTcpSocket& operator=(const ServerTcpSocket&) = delete;

  // Listens on port and starts the accept and fan-out threads; a running pipe is stopped first.
  // False with the reason in the failure text.
  bool start_server(const std::string& localAddress, int port);
  // Frees the queued frames, ends every thread and drops every client; can start again.
  void stop_server();
  // Queues a copy of the frame. With no client connected it is dropped at once.
  void push_data(const void* bytes, int length);

  int port() const { return port_; }
  int boundPort() const { return listener_.boundPort(); }
  const std::string& localAddress() const { return localAddress_; }
  std::string failureText() const { return failure_.text(); }
  int clientCount() const { return clientCount_.load(); }
  // Keeps pushed frames in the pipe's queue while held (see FrameQueue::hold).
  void holdDistribution(bool held) { queue_.hold(held); }

 private:
  using ClientList = std::vector<std::unique_ptr<ClientSocket>>;

  void acceptLoop();
  void fanOutLoop();
  void addClient(int fd);
  // With clientsMutex_ held.
  ClientList::iterator dropClient(ClientList::iterator client);

  TcpListener listener_;
  // Guards clients_: taken by the accept thread (append), the fan-out thread and stop_server;
  // sending threads never take it, so joining them under it cannot deadlock.
  std::mutex clientsMutex_;
  ClientList clients_;
  std::atomic<int> clientCount_{0};  // clients_.size(), readable without the lock
  std::thread acceptThread_;
  std::atomic<bool> accepting_{false};
  std::thread fanOutThread_;
  // Frames pushed by the host and not yet distributed; open while the pipe runs, its closing
  // ends the fan-out thread.
  FrameQueue queue_;
  std::string localAddress_;
  int port_ = 0;
  FailureText failure_;
};

}  // namespace bds
