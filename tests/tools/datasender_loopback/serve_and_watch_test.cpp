/*
 * Runs the loopback server and the watcher in one process and checks their return values and
 * printed text. The server runs on its own thread while the test thread watches the data port,
 * then sends a command to the command port. Setting stopServing and joining the thread must come
 * before the server's status and log are read. Capture gives each side a FILE* whose text can be
 * read back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datasender/support/loopback.h"
#include "datasender_loopback/serve.h"
#include "datasender_loopback/watch.h"

namespace {

// The text a function writes to a FILE*.
class Capture {
 public:
  // text_ and size_ are declared before file_, so their initialisers run first and cannot
  // overwrite what open_memstream stores in them.
  Capture() : file_(open_memstream(&text_, &size_)) {}
  // The stream uses the buffer until it is closed, so closing comes first; freeing the buffer is
  // then the caller's job.
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // text_ and size_ are only brought up to date by a flush or a close.
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) list.push_back(line);
  return list;
}

TEST(ServeAndWatch, TheWatcherSeesTheServedFramesAndTheCommandIsEchoed) {
  loopback::ServeOptions serveOptions;
  serveOptions.dataPort = dstest::freePort();
  serveOptions.commandPort = dstest::freePort();
  serveOptions.clipSeconds = 1;
  serveOptions.speed = 0;
  Capture serveLog;
  std::atomic<bool> stopServing{false};
  // Starts at a value that cannot pass for success; the server thread writes it and the test reads
  // it after join.
  int serveStatus = -1;
  std::thread server(
      [&] { serveStatus = loopback::serve(serveOptions, stopServing, serveLog.file()); });

  // The watcher connects once the data pipe listens, then takes 40 frames.
  ASSERT_TRUE(
      dstest::waitUntil([&] { return dstest::LoopbackClient(serveOptions.dataPort).connected(); }));
  loopback::WatchOptions watchOptions;
  watchOptions.port = serveOptions.dataPort;
  watchOptions.frames = 40;
  Capture watchOut;
  // Stays false, so watch has to end by itself: after 40 frames, or once the reply has come.
  const std::atomic<bool> never{false};
  EXPECT_EQ(loopback::watch(watchOptions, never, watchOut.file()), 0);

  loopback::WatchOptions commandOptions;
  commandOptions.port = serveOptions.commandPort;
  commandOptions.command = true;
  commandOptions.commandId = 1001;
  commandOptions.payload = "hello";
  Capture commandOut;
  EXPECT_EQ(loopback::watch(commandOptions, never, commandOut.file()), 0);
  stopServing = true;
  server.join();

  EXPECT_EQ(serveStatus, 0) << serveLog.text();
  const std::vector<std::string> frames = lines(watchOut.text());
  ASSERT_EQ(frames.size(), 40u) << watchOut.text();
  int bvh = 0;
  int calculation = 0;
  for (const std::string& line : frames) {
    // rfind with position 0 looks only at the start of the line, which makes it a prefix test.
    if (line.rfind("BVH  avatar 0 \"Loopback\" frame ", 0) == 0 &&
        line.find(" values 354") != std::string::npos)
      ++bvh;
    if (line.rfind("CALC avatar 0 \"Loopback\" frame ", 0) == 0 &&
        line.find(" values 946") != std::string::npos)
      ++calculation;
  }
  // Both kinds have to come in equal numbers; a stream of one kind alone would still give 40
  // lines.
  EXPECT_EQ(bvh, 20) << watchOut.text();
  EXPECT_EQ(calculation, 20) << watchOut.text();
  EXPECT_EQ(commandOut.text(), "reply to command 1001: 5 bytes \"hello\"\n");
  EXPECT_NE(serveLog.text().find("command 1001: 5 bytes echoed"), std::string::npos);
}

TEST(ServeAndWatch, AWatcherWithNoServerSaysSo) {
  loopback::WatchOptions options;
  options.port = dstest::freePort();
  Capture out;
  const std::atomic<bool> never{false};
  EXPECT_EQ(loopback::watch(options, never, out.file()), 1);
  EXPECT_NE(out.text().find("cannot connect to 127.0.0.1:"), std::string::npos);
}

TEST(ServeAndWatch, ATakenPortIsReported) {
  const int port = dstest::freePort();
  loopback::ServeOptions first;
  first.dataPort = port;
  first.commandPort = port;  // a second listener on one port cannot start
  Capture log;
  const std::atomic<bool> never{false};
  // serve runs on the test's own thread here and its stop flag stays false, so it must return by
  // itself when the second listener fails.
  EXPECT_EQ(loopback::serve(first, never, log.file()), 1);
  EXPECT_NE(log.text().find("cannot serve commands on port"), std::string::npos) << log.text();
}

}  // namespace
