// The simulator program as `make run` starts it: a Drivara hub on a new pseudo-terminal, whose path
// is its first line of output and, on the second, when it holds each calibration posture, seconds
// after its connect, as the application's calibration switch reads them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The program, its output read line by line, stopped and waited for by its own process id.
class Program {
 public:
  explicit Program(std::vector<std::string> arguments) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    out_ = fdopen(pipe[0], "r");
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ != nullptr) std::fclose(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0 && out_ != nullptr; }
  // The next line without its end; empty at the end of the output.
  std::string line() {
    char buffer[512];
    if (out_ == nullptr || std::fgets(buffer, sizeof buffer, out_) == nullptr) return {};
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
};

TEST(DeviceProgram, PrintsItsPortThenWhenItHoldsEachPosture) {
  Program hub({TK_SUITSIM_PROGRAM, "--device", "drivara", "--spare", "--hold-margin", "96"});
  ASSERT_TRUE(hub.started());
  EXPECT_EQ(hub.line().rfind("/dev/pts/", 0), 0u);
  const std::string second = hub.line();
  const std::string prefix = "calibration postures: ";
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  std::istringstream items(second.substr(prefix.size()));
  std::string item, letters;
  std::vector<double> times;
  while (std::getline(items, item, ',')) {
    ASSERT_GE(item.size(), 3u) << item;
    ASSERT_EQ(item[1], '@') << item;
    letters += item[0];
    times.push_back(std::strtod(item.c_str() + 2, nullptr));
  }
  EXPECT_EQ(letters, "TASH");
  ASSERT_EQ(times.size(), 4u);
  // The T pose is held from the connect for 100 samples and 96 more on either side, at 96 Hz.
  EXPECT_DOUBLE_EQ(times[0], 1.0);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1] + 3.0) << i;
}

}  // namespace
