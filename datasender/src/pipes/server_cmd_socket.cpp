#include "pipes/server_cmd_socket.h"

#include <algorithm>
#include <system_error>

namespace bds {

bool ServerCmdSocket::start_server(const std::string& localAddress, int port) {
  stop_server();
  if (!listener_.open(port, failure_)) return false;
  localAddress_ = localAddress.substr(0, 31);
  port_ = port;
  accepting_ = true;
  try {
    acceptThread_ = std::thread(&ServerCmdSocket::acceptLoop, this);
  } catch (const std::system_error&) {
    failure_.set("ServerCmdSocket::start_server error.");
    return false;
  }
  return true;
}

void ServerCmdSocket::stop_server() {
  accepting_ = false;
  if (acceptThread_.joinable()) {
    listener_.wake();
    acceptThread_.join();
  }
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (auto& connection : connections_) connection->stop();
    connections_.clear();
  }
  // Last: a connection that ended by itself meanwhile may still have woken the listener.
  listener_.close();
}

void ServerCmdSocket::remove_client(ClientCmdSocket* connection) {
  std::unique_ptr<ClientCmdSocket> removed;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [&](const auto& c) { return c.get() == connection; });
    if (found == connections_.end()) return;
    removed = std::move(*found);
    connections_.erase(found);
  }
  removed->stop();
}

int ServerCmdSocket::connectionCount() const {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  return static_cast<int>(connections_.size());
}

void ServerCmdSocket::acceptLoop() {
  while (accepting_) {
    int fd = -1;
    int error = 0;
    switch (listener_.wait(fd, error)) {
      case TcpListener::Event::kConnection:
        addConnection(fd);
        break;
      case TcpListener::Event::kWoken:
        removeEnded();
        break;
      case TcpListener::Event::kFailed:
        failure_.set("accept failed with error: %d.", error);
        listener_.rest(100);  // out of descriptors, say: do not spin
        break;
    }
  }
}

void ServerCmdSocket::addConnection(int fd) {
  // Listed before its thread starts, so that an end it reports at once finds it in the list.
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  // Those that ended by themselves leave at the listener's next wake-up: they hold no place.
  const auto live = std::count_if(connections_.begin(), connections_.end(),
                                  [](const auto& c) { return !c->ended(); });
  if (live >= kMaxConnections) {
    SocketFd refused(fd);  // closed at once
    return;
  }
  connections_.push_back(std::make_unique<ClientCmdSocket>(
      fd, [this] { listener_.wake(); }, idle_));
  if (!connections_.back()->start()) connections_.pop_back();  // closed at once
}

void ServerCmdSocket::removeEnded() {
  std::vector<ClientCmdSocket*> ended;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (const auto& connection : connections_)
      if (connection->ended()) ended.push_back(connection.get());
  }
  for (ClientCmdSocket* connection : ended) remove_client(connection);
}

}  // namespace bds
