// suitsim: writes the packet stream a suit would send for a motion clip, and its ground truth.
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "suitsim/device/run_device.h"
#include "suitsim/output_files.h"
#include "suitsim/suitsim.h"

namespace {

// Plain text that nothing ties to the parsing: an option or default that changes in the code has
// to be changed here by hand. As a raw string it prints its quotes and line breaks as they stand.
const char* kHelp = R"(usage: suitsim [options] CLIP.bvh
       suitsim --device legacy|drivara|tamber [options] [CLIP.bvh]

Turns a motion clip into the sensor packets of a suit: the calibration postures (T pose, A pose,
S pose, head bend), each held for the samples calibration needs, then the clip. Writes the packet
stream (raw bytes, ready to push into CkLib) and the ground truth (comma-separated text).

With --device it is the suit's receiver (legacy) or hub (drivara, tamber) instead: on a new
pseudo-terminal, whose path it prints as the first line (the second says when it holds each
calibration posture: "calibration postures: T@1.00,A@..." in seconds after its connect), it
answers the application's commands and streams the clip (01_01.bvh unless given), its suit worn
as the library's body model assumes, all sensors of one instant under one sequence
number, two samples a frame, 48 frames a second at 96 Hz; a Drivara or Tamber hub from its
connect command, a legacy receiver from its start command, all until stop, sleep or power off.
A Tamber hub also answers its Wi-Fi, host-address, sensor and compass commands and takes
firmware images (update key bytes 5A3C9E17). It runs until interrupted.

Output:
  -o, --packets FILE        packet stream (default: the clip's name with ".suit")
  -t, --truth FILE          ground truth (default: the clip's name with "_truth.csv")

The suit:
  --rate HZ                 samples per second, two per device frame (default 96)
  --mode MODE               full (17 sensors, default), upper, lower or arm
  --first-sensor-id N       sensor ids run from N (default 1)
  --first-frame-id N        device frame id of the first frame, 0..255 (default 0)
  --accelerator-type N      0, 1 or 2: 256, 128 or 1365 counts per g (default 0)
  --identity-mounting       sensors aligned with their bones (default: each turned its own way;
                            with --device, worn as the library's body model assumes before any
                            calibration, give or take a few degrees)

The performance:
  --map FILE                joint map: lines "StandardBone ClipJoint" (default: the built-in
                            map of the CMU clips that assimp-testmodels installs)
  --postures LIST           postures in order, from T, A, S, H, or "none" (default T,A,S,H)
  --hold-margin N           extra samples before and after each posture's hold (default 24)
  --transition SECONDS      length of each blend (default 1)
  --clip-start SECONDS      where in the clip to begin (default 0)
  --clip-length SECONDS     how much of the clip to play (default: to its end)
  --keep-first-frame        play frame 0 too (the CMU clips keep a reference pose there)
  --heading DEGREES         turn the whole scene about the vertical (default 0: facing +y)
  --height METRES           scale the avatar's default body dimensions to this hip height

Imperfections (all off by default; the same seed gives the same stream):
  --seed N                  random seed (default 1)
  --orientation-noise DEG   white noise on orientations, per axis
  --acceleration-noise G    white noise on accelerations, per axis
  --rate-noise RAD_S        white noise on angular rates, per axis
  --gyro-bias RAD_S         a constant rate bias per sensor (standard deviation per axis)
  --heading-offset DEG      each sensor's heading off by up to this much
  --drop-rate P             probability that a packet is lost, 0..1

The device:
  --stdio                   talk on stdin and stdout instead of a pseudo-terminal
  --udp ADDRESS:PORT        a Tamber hub on the network: bind this UDP address and port,
                            announce itself ("OK", serial, two type bytes, "HKC", CR LF) and
                            stream in datagrams to the host at the same port
  --udp-host ADDRESS        the host's address for --udp (default 127.0.0.2)
  --split-announcement      send the announcement in two datagrams, 10 bytes and 3
  --identity TEXT           the hub's identity reply, five characters (default KCH01, or
                            CKH01 for a Tamber hub)
  --serial N                its serial number (default 1)
  --spare                   a spare sensor lying still, id 18 (or --spare-id N)
  --actors N                legacy: N actors in blocks of 17 sensor ids (default 1)
  --loop                    start the clip again at its end (default: hold its last posture)
  --channel N               radio channel, MHz above 2400 (default 40)
  --compass-sweep           compass samples sweep every direction on an ellipsoid of each
                            sensor's own (Drivara), in place of the earth's field turned by the clip
  --compass-cap LIST        with the sweep, these sensors keep to one cap of directions, e.g. 5
Faults of the device (all off by default):
  --fault KIND[:COMMAND][*TIMES]  refuse, no-ack, wrong-sequence-ack, two-step, production,
                            nothing (result 1, 7, 0) or drop-reply,
                            for one command (identity, connect, start, stop, sensor-query, ...)
                            or all, so many times or always; may be repeated
  --silent                  answer nothing, stream nothing
  --noise N                 N random bytes in front of every instant and reply
  --missing-rate P          chance that a sensor is missing from an instant, 0..1
  --missing-ids LIST        sensors never sent, e.g. 3,5
  --stream-at-start         stream before any command, as a busy hub does when probed

  -h, --help                this text
)";

// Accepts what strtod reads, so "1e3" is 1000 and leading blanks are skipped, but the whole text
// must be used up. The option's name is passed along only for the message.
double number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod leaves end at the first character it could not use: at the "s" of "1.5s", or at the
  // start of "abc". An empty text needs its own test, because there end points at the terminator
  // and the result would pass as 0.
  if (text.empty() || *end != '\0')
    throw suitsim::Error(option + " needs a number, not \"" + text + "\"");
  return v;
}

// Goes through number, so "96.0" and "1e2" are accepted as 96 and 100, while "2.5" fails because
// the cast makes it 2.
int integer(const std::string& option, const std::string& text) {
  const double v = number(option, text);
  if (v != static_cast<int>(v)) throw suitsim::Error(option + " needs a whole number");
  return static_cast<int>(v);
}

// Keeps the order and any repeats, so "T,T" asks for the T pose twice. "none" counts only as the
// whole text; within a list it is an unknown posture.
std::vector<suitsim::Posture> postureList(const std::string& text) {
  std::vector<suitsim::Posture> list;
  if (text == "none") return list;
  std::istringstream in(text);
  std::string item;
  const std::map<std::string, suitsim::Posture> names = {{"T", suitsim::Posture::TPose},
                                                         {"A", suitsim::Posture::APose},
                                                         {"S", suitsim::Posture::SPose},
                                                         {"H", suitsim::Posture::HeadBend}};
  while (std::getline(in, item, ',')) {
    // The match is exact: "t" is refused, and so is the " A" that "T, A" leaves after the comma.
    // An empty item, as in "T,,A", fails in the same way.
    const auto found = names.find(item);
    if (found == names.end()) throw suitsim::Error("unknown posture \"" + item + "\" (T, A, S, H)");
    list.push_back(found->second);
  }
  return list;
}

// Maps the option's words to modes; a mode added to the enumeration can be chosen only once it has
// a word here and in the message below.
suitsim::Mode modeByName(const std::string& name) {
  if (name == "full") return suitsim::Mode::FullBody;
  if (name == "upper") return suitsim::Mode::UpperBody;
  if (name == "lower") return suitsim::Mode::LowerBody;
  if (name == "arm") return suitsim::Mode::ArmOnly;
  throw suitsim::Error("unknown mode \"" + name + "\" (full, upper, lower, arm)");
}

// The clip's file name without folder and extension: outputs go to the working folder.
std::string withoutExtension(const std::string& path) {
  // The folder goes first, so that a dot in its name is not taken for the extension:
  // "clips.v2/walk" becomes "walk", not "clips".
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // Only the last extension is cut, so "walk.v2.bvh" becomes "walk.v2". A dot in first place
  // stays, since cutting there would leave an empty name.
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

// Reads "3,5" as 3 and 5. Each item goes through integer, which refuses an empty one, as in
// "3,,5", but allows a blank after a comma. An empty text gives an empty list.
std::vector<int> integerList(const std::string& option, const std::string& text) {
  std::vector<int> list;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) list.push_back(integer(option, item));
  return list;
}

// The kind chosen here also decides, in run, the default identity of the hub and whether --udp is
// allowed.
suitsim::DeviceKind deviceByName(const std::string& name) {
  if (name == "legacy") return suitsim::DeviceKind::Legacy;
  if (name == "drivara") return suitsim::DeviceKind::Drivara;
  if (name == "tamber") return suitsim::DeviceKind::Tamber;
  throw suitsim::Error("unknown device \"" + name + "\" (legacy, drivara, tamber)");
}

// Works in three stages: it reads all arguments, then settles what depends on several of them,
// then simulates the clip and either serves it as a device or writes it to files. Checks that
// involve two options wait for the second stage, so --udp may stand before --device. The result is
// the exit status; faults are thrown and left to main.
int run(int argc, char** argv) {
  suitsim::Options options;
  std::string clip, packets, truth, mapFile;
  bool device = false, stdio = false, udp = false, identityMounting = false;
  suitsim::DeviceOptions hub;
  suitsim::DatagramLink datagram;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Acts as soon as it is reached: arguments after it are not looked at, but a faulty one before
    // it has already thrown.
    if (arg == "-h" || arg == "--help") {
      std::cout << kHelp;
      return 0;
    }
    // rfind with position 0 tests only the start of the argument, so this means "does not begin
    // with a dash". A negative value such as the -90 of "--heading -90" does not come here,
    // because its option has already consumed it.
    if (arg.rfind("-", 0) != 0) {
      if (!clip.empty()) throw suitsim::Error("more than one clip given");
      clip = arg;
      continue;
    }
    // Only noted here, since the mountings are settled after the loop, once it is known whether
    // --device was given.
    if (arg == "--identity-mounting") {
      identityMounting = true;
      continue;
    }
    // Stays out of the table below, whose entries can only set a flag to true; this one has to
    // clear its flag.
    if (arg == "--keep-first-frame") {
      options.skipFirstFrame = false;
      continue;
    }
    // Options that take no value, each with the variable it sets. A new switch needs just an entry
    // here; placed in the chain further down, it would swallow the argument after it.
    const std::map<std::string, bool*> flags = {
        {"--stdio", &stdio},
        {"--spare", &hub.spare},
        {"--loop", &hub.loop},
        {"--silent", &hub.silent},
        {"--stream-at-start", &hub.streamAtStart},
        {"--compass-sweep", &hub.compassSweep},
        {"--split-announcement", &datagram.splitAnnouncement}};
    if (flags.count(arg)) {
      *flags.at(arg) = true;
      continue;
    }
    // Whatever gets this far takes a value, so the end of the line must not come yet.
    if (i + 1 >= argc) throw suitsim::Error(arg + " needs a value (see --help)");
    // Moves i on, so that the loop does not read the value as an argument of its own, even when it
    // begins with a dash.
    const std::string v = argv[++i];
    suitsim::Imperfections& imp = options.imperfections;
    if (arg == "-o" || arg == "--packets")
      packets = v;
    else if (arg == "-t" || arg == "--truth")
      truth = v;
    else if (arg == "--rate")
      options.rate = integer(arg, v);
    else if (arg == "--mode")
      options.mode = modeByName(v);
    else if (arg == "--first-sensor-id")
      options.firstSensorId = integer(arg, v);
    else if (arg == "--first-frame-id")
      options.firstFrameId = integer(arg, v);
    else if (arg == "--accelerator-type")
      options.acceleratorType = integer(arg, v);
    else if (arg == "--map")
      mapFile = v;
    else if (arg == "--postures")
      options.postures = postureList(v);
    else if (arg == "--hold-margin")
      options.holdMarginSamples = integer(arg, v);
    else if (arg == "--transition")
      options.transitionSeconds = number(arg, v);
    else if (arg == "--clip-start")
      options.clipStart = number(arg, v);
    else if (arg == "--clip-length")
      options.clipLength = number(arg, v);
    else if (arg == "--heading")
      options.headingDeg = number(arg, v);
    else if (arg == "--height")
      options.body = suitsim::bodyOfHipHeight(number(arg, v));
    else if (arg == "--seed")
      imp.seed = static_cast<std::uint64_t>(integer(arg, v));
    else if (arg == "--orientation-noise")
      imp.orientationNoiseDeg = number(arg, v);
    else if (arg == "--acceleration-noise")
      imp.accelerationNoise = number(arg, v);
    else if (arg == "--rate-noise")
      imp.angularRateNoise = number(arg, v);
    else if (arg == "--gyro-bias")
      imp.gyroBias = number(arg, v);
    else if (arg == "--heading-offset")
      imp.headingOffsetDeg = number(arg, v);
    else if (arg == "--drop-rate")
      imp.dropRate = number(arg, v);
    else if (arg == "--device")
      device = true, hub.kind = deviceByName(v),
      hub.identity = hub.kind == suitsim::DeviceKind::Tamber ? "CKH01" : hub.identity;
    else if (arg == "--identity")
      hub.identity = v;
    else if (arg == "--udp")
      udp = true, datagram.hubAddress = v.substr(0, v.find(':')),
      datagram.port = static_cast<std::uint16_t>(
          integer(arg, v.find(':') == std::string::npos ? "" : v.substr(v.find(':') + 1)));
    else if (arg == "--udp-host")
      datagram.hostAddress = v;
    else if (arg == "--serial")
      hub.serial = static_cast<std::uint32_t>(number(arg, v));
    else if (arg == "--spare-id")
      hub.spare = true, hub.spareId = static_cast<std::uint8_t>(integer(arg, v));
    else if (arg == "--actors")
      hub.actors = integer(arg, v);
    else if (arg == "--channel")
      hub.channel = static_cast<std::uint8_t>(integer(arg, v));
    else if (arg == "--fault")
      hub.faults.push_back(suitsim::parseFaultRule(v));
    else if (arg == "--noise")
      hub.noiseBytes = integer(arg, v);
    else if (arg == "--missing-rate")
      hub.missingSensorRate = number(arg, v);
    else if (arg == "--missing-ids")
      hub.missingSensorIds = integerList(arg, v);
    else if (arg == "--compass-cap")
      for (int id : integerList(arg, v)) hub.compassCapIds.push_back(static_cast<std::uint8_t>(id));
    else
      throw suitsim::Error("unknown option " + arg + " (see --help)");
  }
  // A device's suit is worn as a user puts it on, the way the library expects it before any
  // calibration; the packet files keep their sensors turned every which way.
  if (identityMounting) {
    // The quaternion with real part 1 and the rest 0 turns nothing, which leaves each sensor
    // aligned with its bone.
    for (auto& q : options.mountings) q = {1, 0, 0, 0};
  } else if (device) {
    // Comes second, so --identity-mounting wins for a device too. With neither option, the
    // mountings that Options starts with are kept.
    options.mountings = suitsim::wornAsModelAssumes();
  }
  // Has to come before the check for a missing clip: a device falls back on this one, while a run
  // that writes files must be given its clip.
  if (device && clip.empty()) clip = suitsim::clipPath("01_01.bvh");
  if (clip.empty()) throw suitsim::Error("no clip given (see --help)");
  // Measured after the loop because both --device and --identity can set it. Without --device the
  // identity is not used, so its length does not matter then.
  if (device && hub.identity.size() != 5) throw suitsim::Error("--identity needs five characters");
  if (udp && hub.kind != suitsim::DeviceKind::Tamber)
    throw suitsim::Error("--udp is for a Tamber hub (--device tamber)");

  const suitsim::JointMap map =
      mapFile.empty() ? suitsim::builtinJointMap() : suitsim::readJointMapFile(mapFile);
  // Both ways of running start from the same recording, so a device streams what the files would
  // hold for equal options. It is const because it may be shared: from here on it is only read.
  auto recording = std::make_shared<const suitsim::Recording>(
      suitsim::simulate(suitsim::loadClip(clip), map, options));
  if (device) {
    // Copied after the loop, so that the network announcement carries the number from --serial
    // wherever that option stood.
    datagram.hubId = hub.serial;
    // The recording is moved away here, which is sound only because this branch returns at once.
    // When both --udp and --stdio are given, --udp wins. The datagram settings are passed for
    // every kind of link.
    return suitsim::runDevice(hub, std::move(recording),
                              udp     ? suitsim::DeviceLink::Datagram
                              : stdio ? suitsim::DeviceLink::Stdio
                                      : suitsim::DeviceLink::PseudoTerminal,
                              datagram);
  }
  const suitsim::Recording& rec = *recording;
  // Each name is filled in on its own, so -o alone leaves the truth file at its default. For
  // "clips/01_01.bvh" the defaults are "01_01.suit" and "01_01_truth.csv" in the working folder.
  if (packets.empty()) packets = withoutExtension(clip) + ".suit";
  if (truth.empty()) truth = withoutExtension(clip) + "_truth.csv";
  suitsim::writePacketFile(rec, packets);
  suitsim::writeTruthFile(rec, truth);
  // Printed only when files are written. With --stdio, standard output carries the device's bytes,
  // and a line of text there would corrupt the stream.
  std::cout << "wrote " << rec.deviceFrameCount() + 1 << " device frames of " << rec.sensors.size()
            << " sensors (" << rec.sampleCount() << " samples at " << rec.rate << " Hz) to "
            << packets << ", ground truth to " << truth << "\n";
  return 0;
}

}  // namespace

// The one place where faults end: Error derives from std::runtime_error, so this handler takes it
// along with the standard library's own exceptions and turns each into one message and exit status
// 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Goes to standard error, so the message stays visible and out of the data when standard
    // output is redirected.
    std::cerr << "suitsim: " << e.what() << "\n";
    return 1;
  }
}
