/*
 * Runs the simulated device as a program on the chosen link until a signal or the end of its
 * input, and parses the fault rules and works out the posture times that go with it. runDevice()
 * blocks the stop signals before it opens the transport or starts a thread, so that one waiting
 * thread can take them. Its start-up lines go to stdout only on a pseudo-terminal, because on the
 * stdio link stdout carries the device's bytes.
 */
#include "suitsim/device/run_device.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

#include "suitsim/device/device.h"

namespace suitsim {

// Peels the text from its end: "refuse:connect*2" gives up the count 2, then the command
// "connect", and "refuse" is left to match a kind. A part left out keeps the rule's default.
FaultRule parseFaultRule(const std::string& text) {
  static const std::pair<const char*, FaultRule::Kind> kinds[] = {
      {"refuse", FaultRule::Refuse},
      {"no-ack", FaultRule::NoAck},
      {"wrong-sequence-ack", FaultRule::WrongSequenceAck},
      {"two-step", FaultRule::TwoStepResult},
      {"production", FaultRule::ProductionForData},
      {"nothing", FaultRule::NothingToSay},
      {"drop-reply", FaultRule::DropReply},
  };
  FaultRule rule;
  std::string rest = text;
  const std::size_t star = rest.find('*');
  if (star != std::string::npos) {
    const std::string times = rest.substr(star + 1);
    // Checked first because std::stoi would take "2x" as 2 and accept a minus sign.
    if (times.empty() || times.find_first_not_of("0123456789") != std::string::npos)
      throw Error("fault \"" + text + "\": the count after '*' must be a whole number");
    rule.times = std::stoi(times);
    rest.erase(star);
  }
  const std::size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    rule.command = rest.substr(colon + 1);
    rest.erase(colon);
    // A misspelt command fails here instead of making a rule that matches nothing.
    const auto& names = hostCommandNames();
    if (std::find(names.begin(), names.end(), rule.command) == names.end())
      throw Error("fault \"" + text + "\": no command \"" + rule.command + "\"");
  }
  for (const auto& k : kinds) {
    if (rest == k.first) {
      rule.kind = k.second;
      return rule;
    }
  }
  throw Error("unknown fault \"" + rest +
              "\" (refuse, no-ack, wrong-sequence-ack, two-step, production, nothing, "
              "drop-reply)");
}

std::string calibrationStartTimes(const Recording& recording) {
  static const char letters[] = {'T', 'A', 'S', 'H'};
  std::string times;
  for (const Segment& hold : recording.segments) {
    if (hold.kind != Segment::kHold) continue;
    // The start lies halfway into the spare samples: at 96 Hz, a hold from sample 100 with 40 to
    // spare gives (100 + 20) / 96 = 1.25. A hold with none to spare gives its first sample.
    const int room = hold.sampleCount - postureSampleLimit(hold.posture);
    const double seconds = (hold.firstSample + std::max(room, 0) / 2.0) / recording.rate;
    char item[32];
    std::snprintf(item, sizeof item, "%s%c@%.2f", times.empty() ? "" : ",",
                  letters[static_cast<int>(hold.posture)], seconds);
    times += item;
  }
  return times;
}

int runDevice(const DeviceOptions& options, std::shared_ptr<const Recording> recording,
              DeviceLink link, const DatagramLink& datagram) {
  // The signals that end the device go to one waiting thread; every other thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  signal(SIGINT, SIG_DFL);  // a shell starts background jobs with SIGINT ignored
  // Threads inherit this mask, so it must be set before any is started.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Transport> transport = link == DeviceLink::PseudoTerminal ? openPseudoTerminal()
                                         : link == DeviceLink::Datagram     ? openDatagram(datagram)
                                                                            : openStdio();
  // Read before the recording is moved into the device.
  const std::string postureTimes = calibrationStartTimes(*recording);
  Device device(options, std::move(recording), std::move(transport));
  if (link == DeviceLink::PseudoTerminal) {
    std::cout << device.path() << std::endl;
    if (!postureTimes.empty()) std::cout << "calibration postures: " << postureTimes << std::endl;
  }
  std::cerr << "suitsim: "
            << (options.kind == DeviceKind::Drivara  ? "Drivara hub"
                : options.kind == DeviceKind::Tamber ? "Tamber hub"
                                                     : "legacy receiver")
            << " on " << device.path() << "\n";

  std::atomic<bool> signalled{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    signalled = true;
    device.stop();
  });
  device.join();
  // The waiter is then still in sigwait(); a signal sent to that thread wakes it, and the join
  // below can return.
  if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);  // stdin ended the device
  waiter.join();
  const DeviceStatus status = device.status();
  std::cerr << "suitsim: " << status.commands.size() << " commands, " << status.instantsSent
            << " instants sent\n";
  return 0;
}

}  // namespace suitsim
