#include "pipes/server_tcp_socket.h"

#include <system_error>

namespace bds {

bool ServerTcpSocket::start_server(const std::string& localAddress, int port) {
  stop_server();
  if (!listener_.open(port, failure_)) return false;
  localAddress_ = localAddress.substr(0, 31);
  port_ = port;
  queue_.open();
  accepting_ = true;
  try {
    acceptThread_ = std::thread(&ServerTcpSocket::acceptLoop, this);
    fanOutThread_ = std::thread(&ServerTcpSocket::fanOutLoop, this);
  } catch (const std::system_error&) {
    failure_.set("ServerTcpSocket::start_server error.");
    return false;
  }
  return true;
}

void ServerTcpSocket::stop_server() {
  queue_.close();  // frees the queued frames and ends the fan-out thread
  accepting_ = false;
  if (acceptThread_.joinable()) {
    listener_.wake();
    acceptThread_.join();
  }
  if (fanOutThread_.joinable()) fanOutThread_.join();
  {
    std::lock_guard<std::mutex> lock(clientsMutex_);
    for (auto client = clients_.begin(); client != clients_.end();) client = dropClient(client);
  }
  listener_.close();
}

void ServerTcpSocket::push_data(const void* bytes, int length) {
  if (bytes == nullptr || length < 0 || clientCount_.load() == 0) return;
  queue_.push(makeFrame(bytes, static_cast<std::size_t>(length)));
}

void ServerTcpSocket::acceptLoop() {
  while (accepting_) {
    int fd = -1;
    int error = 0;
    switch (listener_.wait(fd, error)) {
      case TcpListener::Event::kConnection:
        addClient(fd);
        break;
      case TcpListener::Event::kWoken:
        break;
      case TcpListener::Event::kFailed:
        failure_.set("accept failed with error: %d.", error);
        listener_.rest(100);  // out of descriptors, say: do not spin
        break;
    }
  }
}

void ServerTcpSocket::addClient(int fd) {
  // Listed before its thread starts, so that a failure it reports at once finds it in the list.
  std::lock_guard<std::mutex> lock(clientsMutex_);
  clients_.push_back(std::make_unique<ClientSocket>(fd, [this] { queue_.interrupt(); }));
  // A client whose thread cannot start would never send: it is closed at once.
  if (!clients_.back()->start()) clients_.pop_back();
  clientCount_ = static_cast<int>(clients_.size());
}

void ServerTcpSocket::fanOutLoop() {
  std::vector<Frame> frames;
  while (queue_.take(frames)) {
    std::lock_guard<std::mutex> lock(clientsMutex_);
    for (auto client = clients_.begin(); client != clients_.end();)
      client = (*client)->sendFailed() ? dropClient(client) : client + 1;
    for (auto client = clients_.begin(); client != clients_.end();)
      client = (*client)->push_data(frames) ? client + 1 : dropClient(client);
    frames.clear();  // the last reference of a frame nobody took frees it here
  }
}

ServerTcpSocket::ClientList::iterator ServerTcpSocket::dropClient(ClientList::iterator client) {
  (*client)->stop();
  auto next = clients_.erase(client);
  clientCount_ = static_cast<int>(clients_.size());
  return next;
}

}  // namespace bds
