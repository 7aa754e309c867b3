// datasender_loopback: serves a simulated suit's solved frames through KinodeDataSender, and
// watches them (or asks the command pipe) from a plain client on the same machine.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "datasender_loopback/serve.h"
#include "datasender_loopback/watch.h"

namespace {

// The defaults named here are only text. An option that is not given keeps the value ServeOptions
// or WatchOptions starts with, so a changed default has to be changed here as well.
const char* kHelp = R"(usage: datasender_loopback serve [options]
       datasender_loopback watch PORT [--frames N]
       datasender_loopback watch PORT --command ID PAYLOAD

serve    Opens a data pipe and a command pipe through KinodeDataSender, solves a motion clip of
         the suit simulator with CkLib (the calibration postures first, then the clip) and sends
         every BVH and calculation data frame through the data pipe. The command pipe answers
         each request with its own payload. Runs until Ctrl-C unless --passes is given.
  --data-port N      port of the data pipe (default 8012)
  --command-port N   port of the command pipe (default 8013)
  --clip NAME        a clip of /usr/share/assimp/models/BVH, or a path (default 01_01.bvh)
  --seconds S        seconds of the clip after the postures (default 10)
  --speed X          times the suit's pace; 0 sends as fast as CkLib solves (default 1)
  --passes N         times through the recording, then stop (default: until Ctrl-C)
  --old-header       BVH data frames in the old header layout

watch    Connects to 127.0.0.1 on PORT and prints one line per data frame: its kind (BVH or
         CALC), avatar index, avatar name, frame index and value count. Stops after N frames,
         when the server closes the connection, or on Ctrl-C.
  --frames N         frames to print, then stop
  --command ID PAYLOAD
                     treat PORT as a command pipe: send one record with this command id and
                     payload text, print the reply and stop

Try it: "datasender_loopback serve" in one terminal, then in another
"datasender_loopback watch 8012 --frames 10" and "datasender_loopback watch 8013 --command 1001 hi".

  -h, --help         this text
)";

// Set by the signal handler and handed to serve and watch as their sign to stop. It is atomic
// because the signal can arrive at any moment, and nothing sets it back to false.
std::atomic<bool> stopRequested{false};

// Does nothing but set the flag, since printing, freeing memory or closing pipes is not allowed
// inside a signal handler.
void onSignal(int) { stopRequested = true; }

// Parses a whole number and checks its range, or throws with a message that names the option. A
// port of "70000" is refused with the limits 1 and 65535 in the text.
long integer(const std::string& option, const char* text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Empty text needs its own test, because strtol reads it as 0 with nothing left over. A number
  // too big for long is clamped to the type's limit, which the range test then refuses.
  if (*text == '\0' || *end != '\0' || value < low || value > high)
    throw std::invalid_argument(option + " needs a whole number from " + std::to_string(low) +
                                " to " + std::to_string(high) + ", not \"" + text + "\"");
  return value;
}

double decimal(const std::string& option, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Written as a negated comparison so that "nan", which strtod accepts, is refused too: no
  // comparison with it is true.
  if (*text == '\0' || *end != '\0' || !(value >= 0))
    throw std::invalid_argument(option + " needs a number of 0 or more, not \"" + text + "\"");
  return value;
}

int runServe(int argc, char** argv) {
  loopback::ServeOptions options;
  // Starts at 2 because argv[1] is the mode word. When an option is repeated, the last one counts.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--old-header") {
      options.oldHeader = true;
    } else if (a == "--data-port" && hasValue) {
      options.dataPort = static_cast<int>(integer(a, argv[++i], 1, 65535));
    } else if (a == "--command-port" && hasValue) {
      options.commandPort = static_cast<int>(integer(a, argv[++i], 1, 65535));
    } else if (a == "--clip" && hasValue) {
      options.clip = argv[++i];
    } else if (a == "--seconds" && hasValue) {
      options.clipSeconds = decimal(a, argv[++i]);
    } else if (a == "--speed" && hasValue) {
      options.speed = decimal(a, argv[++i]);
    } else if (a == "--passes" && hasValue) {
      options.passes = static_cast<int>(integer(a, argv[++i], 1, 1000000));
    } else {
      // An option that needs a value but stands last also ends here, because its hasValue test
      // failed; the message then calls it unknown.
      throw std::invalid_argument("serve does not know \"" + a + "\"");
    }
  }
  return loopback::serve(options, stopRequested, stdout);
}

int runWatch(int argc, char** argv) {
  // Must come before argv[2] is read. The port is the one argument with a fixed place; the options
  // follow it.
  if (argc < 3) throw std::invalid_argument("watch needs a PORT");
  loopback::WatchOptions options;
  options.port = static_cast<int>(integer("PORT", argv[2], 1, 65535));
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      options.frames = integer(a, argv[++i], 1, 1L << 40);
    } else if (a == "--command" && i + 2 < argc) {
      options.command = true;
      // The range check makes the narrowing to 16 bits lossless.
      options.commandId = static_cast<std::uint16_t>(integer(a, argv[++i], 0, 65535));
      // Taken as it stands, so a payload may begin with dashes without being read as an option.
      options.payload = argv[++i];
    } else {
      throw std::invalid_argument("watch does not know \"" + a + "\"");
    }
  }
  return loopback::watch(options, stopRequested, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // Help is recognised only in place of the mode; after serve or watch, -h is refused as an
  // unknown option.
  if (mode == "-h" || mode == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // Both handlers are in place before any work starts, so Ctrl-C and a plain kill request the same
  // orderly stop.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // The option parsers report bad input by throwing, and it all ends in the one handler below. An
  // exception that leaves serve or watch is printed the same way and also gives exit code 2.
  try {
    if (mode == "serve") return runServe(argc, argv);
    if (mode == "watch") return runWatch(argc, argv);
    throw std::invalid_argument(mode.empty() ? "say serve or watch"
                                             : "unknown mode \"" + mode + "\"");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datasender_loopback: %s\n(datasender_loopback --help tells more)\n",
                 e.what());
    return 2;
  }
}
