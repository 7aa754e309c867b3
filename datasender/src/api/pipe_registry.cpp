/*
 * Opens, finds and closes the three kinds of pipe with templates that each work on one list, so
 * the kinds behave alike. A pipe enters its list only after it has started, and closing stops it
 * before it is freed. Lookups by handle compare addresses without following the pointer, which is
 * why a foreign handle simply finds nothing.
 */
#include "api/pipe_registry.h"

#include <algorithm>
#include <cstdint>

#include "net/local_address.h"

namespace bds {
namespace {

template <typename Pipe>
Pipe* find(const std::vector<std::unique_ptr<Pipe>>& pipes, const void* handle) {
  for (const auto& pipe : pipes)
    if (pipe.get() == handle) return pipe.get();
  return nullptr;
}

template <typename Pipe>
Pipe* findByPort(const std::vector<std::unique_ptr<Pipe>>& pipes, int port) {
  for (const auto& pipe : pipes)
    if (pipe->port() == port) return pipe.get();
  return nullptr;
}

// Starts a new pipe and lists it; a pipe that fails to start is stopped and freed instead.
template <typename Pipe, typename Port>
Pipe* startAndList(std::vector<std::unique_ptr<Pipe>>& pipes, Port port) {
  auto pipe = std::make_unique<Pipe>();
  if (!pipe->start_server(lookUpLocalAddress(), port)) {
    pipe->stop_server();
    return nullptr;
  }
  // When the vector grows it moves the owning pointers and not the pipes, so handles already given
  // out stay valid.
  pipes.push_back(std::move(pipe));
  return pipes.back().get();
}

// Stops the pipe and frees it before it leaves the list.
template <typename Pipe>
bool closeIn(std::vector<std::unique_ptr<Pipe>>& pipes, const void* handle) {
  const auto found =
      std::find_if(pipes.begin(), pipes.end(), [&](const auto& p) { return p.get() == handle; });
  if (found == pipes.end()) return false;
  (*found)->stop_server();
  found->reset();
  pipes.erase(found);
  return true;
}

template <typename Pipe>
void closeEach(std::vector<std::unique_ptr<Pipe>>& pipes) {
  // Entries are only emptied inside the loop, because erasing them here would upset the iteration;
  // clear() then drops the empty ones.
  for (auto& pipe : pipes) {
    pipe->stop_server();
    pipe.reset();
  }
  pipes.clear();
}

// Made while the library loads, before any export can be called.
[[maybe_unused]] PipeRegistry& registryAtLoad = PipeRegistry::instance();

}  // namespace

PipeRegistry& PipeRegistry::instance() {
  // A local static is initialised once even when several threads make the first call together.
  static PipeRegistry* registry = new PipeRegistry;
  return *registry;
}

ServerTcpSocket* PipeRegistry::createDataPipe(int port) {
  if (ServerTcpSocket* open = findByPort(dataPipes_, port)) return open;
  return startAndList(dataPipes_, port);
}

// Looks among command pipes only: a TCP data pipe with the same port is not returned here.
ServerCmdSocket* PipeRegistry::createCmdPipe(int port) {
  if (ServerCmdSocket* open = findByPort(cmdPipes_, port)) return open;
  return startAndList(cmdPipes_, port);
}

ServerUdpSocket* PipeRegistry::createUdpDataPipe(int port) {
  // The cast keeps the low 16 bits, so 70536 becomes 5000. There is no search by port first, as
  // each call makes its own pipe.
  return startAndList(udpPipes_, static_cast<std::uint16_t>(port));
}

ServerTcpSocket* PipeRegistry::findDataPipe(const void* handle) const {
  return find(dataPipes_, handle);
}

ServerCmdSocket* PipeRegistry::findCmdPipe(const void* handle) const {
  return find(cmdPipes_, handle);
}

ServerUdpSocket* PipeRegistry::findUdpDataPipe(const void* handle) const {
  return find(udpPipes_, handle);
}

void PipeRegistry::close(const void* handle) {
  if (handle == nullptr) return;
  // A handle is the address of one object and so sits in one list at most; the search ends at the
  // first hit.
  if (closeIn(dataPipes_, handle)) return;
  if (closeIn(cmdPipes_, handle)) return;
  closeIn(udpPipes_, handle);
}

void PipeRegistry::closeAllTcp() {
  closeEach(dataPipes_);
  closeEach(cmdPipes_);
}

}  // namespace bds
