// Entry point of the tests of the application over the real library. A raw recording of the
// simulated suit is made first, in a child process with a solver layer of its own: the library and
// its objects are process-wide, and the application under test must start them afresh. The
// recording is then given to the application on its command line, after the test arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_frame.h"
#include "recordings/recording_rig.h"

namespace {

bool makeRecording(const std::string& target) {
  try {
    appsolvertest::RecordingRig rig;
    return testsupport::copyFile(rig.Record(1), target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no recording: %s\n", e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QTemporaryDir takes;
  if (!takes.isValid()) return 2;
  std::string recording = takes.filePath("take.raw").toStdString();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) _exit(makeRecording(recording) ? 0 : 1);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the recording of the simulated suit could not be made\n");
    return 2;
  }
  std::vector<char*> arguments{argv[0], recording.data()};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  return hosttest::runUnderApplication(count, arguments.data());
}
