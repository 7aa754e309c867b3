// The Tamber hub at 0xC0: it lists its sensors with their versions and serials, connects by
// command 64 (or by its serial query with the stream flag) and streams, answers its Wi-Fi,
// host-address, correction and compass commands, and takes firmware images: a key reply per
// image, the image's size, its 512-byte blocks in 521-byte frames whose counter it checks, and a
// commit that installs the image in the hub or in one sensor. It decrypts every image with the
// key it handed out, so a test can compare what arrived with what was sent.
//
// Frames it names by their type and header bytes, its own rows first: several rows build bytes
// that the common names (sleep is 01 03 07) would take for another command.
#include <nettle/aes.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "suitsim/device/command_names.h"
#include "suitsim/device/device_family.h"
#include "suitsim/device/hub_logic.h"

namespace suitsim {
namespace {

constexpr std::uint8_t kHub = 0xC0;
constexpr std::size_t kBlock = 512;

// The version 1, 2, 3, 4 packs to 23 10 04 in hex. The first three parts keep only their low four
// bits, so 16 would come out as 0.
std::vector<std::uint8_t> PackVersion(const VersionParts& v) {
  return {static_cast<std::uint8_t>((v[1] & 15) << 4 | (v[2] & 15)),
          static_cast<std::uint8_t>((v[0] & 15) << 4), static_cast<std::uint8_t>(v[3])};
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Low byte first: 1001, or 0x3E9, goes out as E9 03 00 00.
void AppendU32(std::vector<std::uint8_t>& to, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendText(std::vector<std::uint8_t>& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
  to.push_back(0);
}

// Holds what an update needs from one command to the next: the key last handed out, the transfer
// under way and the versions installed so far. answer() changes this state, so it must run once
// per command; name() only reads the frame and can be asked again.
class TamberHub : public DeviceFamily {
 public:
  std::uint8_t address() const override { return kHub; }

  std::string name(const HostCommand& c) const override {
    // The types other than 1 are settled here, as the rows below match type 1 only. A block is
    // known by its type alone, since its bytes 2 and 3 hold a counter and those from 7 on the
    // image.
    if (c.type() == 7) return "firmware-block";
    if (c.type() == 10 && c.byte(5) == 0x0B) return "compass-values";
    if (c.type() == 10 && c.byte(5) == 0x18) return "set-wifi";
    if (c.type() == 10 && c.byte(5) == 0x19) return "set-host";
    if (c.type() == 16 && c.byte(5) == 0x18) return "set-wifi-long";
    static const std::pair<std::vector<std::uint8_t>, const char*> rows[] = {
        {{0x02, 0x01, 0x02}, "hub-version"},
        {{0x02, 0x18}, "wifi-query"},
        {{0x02, 0x19}, "host-query"},
        {{0x02, 0x30}, "routers"},
        {{0x02, 0x16}, "update-key"},
        {{0x01, 0x03, 0x02}, "sensor-list"},
        {{0x01, 0x03, 0x07}, "sensor-serials"},
        {{0x01, 0x03, 0x0D}, "connect"},
        {{0x01, 0x03, 0x0B}, "correctness"},
        {{0x01, 0x02, 0x01}, "resume"},
        {{0x01, 0x00, 0xFF}, "command-55"},
        {{0x01, 0x03, 0x09}, "compass-start"},
        {{0x01, 0x03, 0x08}, "command-66"},
        {{0x03, 0x01}, "command-67"},
        {{0x01, 0x03, 0x01}, "sensor-mode"},
        {{0x01, 0x04, 0x01}, "mode-7-follow-up"},
        {{0x01, 0x04, 0x02}, "compass-follow-up"},
        {{0x01, 0x03, 0x00, 0x02}, "calibrate"},
        {{0x03, 0x00, 0x21}, "command-0x20000010"},
        {{0x03, 0x00, 0x00, 0x01}, "command-0x20000013"},
        {{0x01, 0x06, 0x04}, "firmware-size"},
        {{0x01, 0x00, 0x0B}, "firmware-commit"},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x02}, "command-63"},
    };
    // A row matches as a prefix from frame byte 5 on, and the first match wins. A new row that
    // begins with all the bytes of an earlier one would not be reached.
    for (const auto& row : rows) {
      std::size_t at = 5;
      bool same = c.type() == 1;
      for (std::uint8_t b : row.first) same = same && c.byte(at++) == b;
      if (same) return row.second;
    }
    // The same bytes carry two commands, told apart by where they are sent.
    if (commandBytes(c, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}))
      return c.destination() == kHub ? "command-48" : "compass-follow-up-2";
    if (const char* common = commonCommandName(c)) return common;
    return "other";
  }

  Answer answer(const HostCommand& c, const DeviceView& device) override {
    Answer a;
    const std::string n = name(c);
    const TamberOptions& t = device.options.tamber;
    const std::vector<std::uint8_t>& ids = device.sensorIds;
    auto data = [&a](std::uint8_t subType, std::vector<std::uint8_t> payload, std::size_t count) {
      a.withData(subType, std::move(payload), count);
    };
    if (n == "identity") {
      data(0x15, identityPayload(device.options), 1);
    } else if (n == "hub-version") {
      data(0x01, HubVersion(t), 1);
    } else if (n == "wifi-query") {
      std::vector<std::uint8_t> p;
      // The name last set over the link replaces the one in the options, and setting an empty name
      // brings the latter back. The password is the options' own.
      AppendText(p, ssid_.empty() ? t.ssid : ssid_);
      AppendText(p, t.password);
      data(0x18, p, 1);
    } else if (n == "host-query") {
      std::vector<std::uint8_t> p;
      AppendText(p, t.hostAddress);
      AppendText(p, t.hostPort);
      data(0x19, p, 1);
    } else if (n == "routers") {
      data(0x30, Routers(t), t.routers.size());
    } else if (n == "update-key") {
      data(0x16, KeyReply(t), 1);
    } else if (n == "sensor-list") {
      data(0x71, SensorList(t, ids), ids.size());
    } else if (n == "sensor-serials") {
      // Byte 8 is the stream flag: 2 gets the stream-start reply and starts the motion, while
      // another value only lists the serials.
      if (c.byte(8) == 2) {
        data(0x7C, StreamStart(device), ids.size());
        a.stream = Answer::Stream::Start;
      } else {
        std::vector<std::uint8_t> p;
        for (std::uint8_t id : ids) {
          Append(p, SerialGroup(id));
          p.push_back(0);  // the groups lie 8 bytes apart
        }
        data(0x73, p, ids.size());
      }
    } else if (n == "connect") {
      // The count 4 is of data replies, this one and the three below, not of sensors.
      data(0x7C, StreamStart(device), 4);
      a.more = {{0x01, HubVersion(t), 0},
                {0x15, identityPayload(device.options), 0},
                {0x71, SensorList(t, ids), 0}};
      a.stream = Answer::Stream::Start;
    } else if (n == "correctness") {
      std::vector<std::uint8_t> p;
      for (std::uint8_t id : ids) {
        const bool failed =
            std::find(t.uncorrected.begin(), t.uncorrected.end(), id) != t.uncorrected.end();
        p.push_back(id);
        // Five bytes per sensor, the id and a 32-bit state; an uncorrected sensor has 0x40 set
        // beside 0x01.
        AppendU32(p, failed ? 0x41u : 0x01u);
      }
      data(0x7A, p, ids.size());
    } else if (n == "stop") {
      a.stream = Answer::Stream::Stop;
      // Both must end, because the compass alone would keep the schedule running.
      a.compass = false;
    } else if (n == "resume") {
      a.stream = Answer::Stream::Start;
    } else if (n == "compass-start") {
      a.compass = true;
    } else if (n == "command-66") {
      data(0x74, {0}, 1);
    } else if (n == "sensor-mode") {
      a.progress = c.destination() != 0;
    } else if (n == "set-wifi") {
      const std::size_t end = std::min<std::size_t>(c.frame.size() - 2, 255);
      ssid_ = Text(c, 7, end);
    } else if (n == "firmware-size") {
      // Three bytes, low first: 34 12 01 in hex is 0x11234, or 70196. A new size drops what had
      // arrived and starts the counter at 0 again, but keeps the key and the finished images.
      expectedSize_ = static_cast<std::size_t>(c.byte(8) | c.byte(9) << 8 | c.byte(10) << 16);
      received_.clear();
      nextCounter_ = 0;
    } else if (n == "firmware-block") {
      a.refuse = !TakeBlock(c);
    } else if (n == "firmware-commit") {
      // Byte 8 names the hub or the sensor to install in, and a zero byte 10 picks the bootloader
      // over the application.
      a.refuse = !Commit(c.byte(8), c.byte(10) == 0, t);
    }
    return a;
  }

  DataReply compassReply(const std::int16_t field[3]) const override {
    // Six raw values, then the field at frame bytes 19-24.
    DataReply reply{0x21, std::vector<std::uint8_t>(12, 0), 0};
    for (int k = 0; k < 3; ++k) {
      // Taken as unsigned so the shift gives plain bytes: -2 becomes 0xFFFE and goes out as FE FF.
      const auto v = static_cast<std::uint16_t>(field[k]);
      reply.payload.push_back(static_cast<std::uint8_t>(v & 0xFF));
      reply.payload.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return reply;
  }

  void addStatus(DeviceStatus& status) const override {
    status.firmwareImages = images_;
    status.blockCounters = counters_;
  }

 private:
  static std::string Text(const HostCommand& c, std::size_t from, std::size_t end) {
    std::string text;
    // Stops at a zero byte, and so also at the end of the frame, past which bytes read as 0.
    for (std::size_t i = from; i < end && c.byte(i) != 0; ++i)
      text.push_back(static_cast<char>(c.byte(i)));
    return text;
  }

  std::vector<std::uint8_t> HubVersion(const TamberOptions& t) const {
    // A version set by a commit wins over the options, so the next query shows the update.
    std::vector<std::uint8_t> p = PackVersion(hubBoot_ ? *hubBoot_ : t.hubBootloader);
    Append(p, PackVersion(hubApp_ ? *hubApp_ : t.hubApplication));
    return p;
  }

  std::vector<std::uint8_t> SensorList(const TamberOptions& t,
                                       const std::vector<std::uint8_t>& ids) const {
    std::vector<std::uint8_t> p;
    for (std::uint8_t id : ids) {
      p.push_back(id);
      const auto boot = sensorBoot_.find(id);
      const auto app = sensorApp_.find(id);
      Append(p, PackVersion(boot != sensorBoot_.end() ? boot->second : t.sensorBootloader));
      Append(p, PackVersion(app != sensorApp_.end() ? app->second : t.sensorApplication));
    }
    return p;
  }

  // Id, serial number, then the two letters after "CKS" the other way round.
  static std::vector<std::uint8_t> SerialGroup(std::uint8_t id) {
    // Seven bytes: sensor 5 has serial number 1005 and gives 05 ED 03 00 00, then '1' and 'S'.
    std::vector<std::uint8_t> p{id};
    AppendU32(p, 1000u + id);
    p.push_back('1');
    p.push_back('S');
    return p;
  }

  static std::vector<std::uint8_t> StreamStart(const DeviceView& device) {
    std::vector<std::uint8_t> p;
    // The groups lie 7 bytes apart here, without the padding of the serial list, and the frequency
    // follows: three sensors make 21 + 4 = 25 bytes.
    for (std::uint8_t id : device.sensorIds) Append(p, SerialGroup(id));
    AppendU32(p, device.options.tamber.dataFrequency);
    return p;
  }

  // Laid out by column, not by router: all names, then all first bytes, signals and protections,
  // with 0x0D closing each column but the last. The routers must keep one order throughout, as
  // only the position links their values.
  static std::vector<std::uint8_t> Routers(const TamberOptions& t) {
    std::vector<std::uint8_t> p;
    for (const auto& r : t.routers) AppendText(p, r.name);
    p.push_back(0x0D);
    for (const auto& r : t.routers) p.push_back(r.first);
    p.push_back(0x0D);
    for (const auto& r : t.routers) p.push_back(static_cast<std::uint8_t>(r.signal));
    p.push_back(0x0D);
    for (const auto& r : t.routers) {
      p.push_back(static_cast<std::uint8_t>(r.protection & 0xFF));
      p.push_back(static_cast<std::uint8_t>(r.protection >> 8));
    }
    return p;
  }

  // Sixteen fresh bytes; the key is them with bytes 0, 2, 4 and 6 the program's.
  std::vector<std::uint8_t> KeyReply(const TamberOptions& t) {
    std::vector<std::uint8_t> reply(16);
    for (std::uint8_t& b : reply) b = static_cast<std::uint8_t>(random_() & 0xFF);
    // The host gets the bytes as drawn and has to put in the four program bytes itself, lowest at
    // position 0. Asking again replaces the key, so an image must be encrypted with the latest.
    key_ = reply;
    for (int i = 0; i < 4; ++i)
      key_[static_cast<std::size_t>(2 * i)] =
          static_cast<std::uint8_t>(t.updateKeyBytes >> (8 * i));
    return reply;
  }

  // A block whose counter is the next one; the hub goes by the size, so a short last block's
  // tail is ignored whatever it holds.
  bool TakeBlock(const HostCommand& c) {
    // The counter's low byte is also the frame's sequence byte, so the acknowledgement echoes it.
    const auto counter = static_cast<std::uint16_t>(c.byte(2) | c.byte(3) << 8);
    // Recorded before the check, so refused blocks show in the status too.
    counters_.push_back(counter);
    // A repeated, skipped or surplus block is refused and nextCounter_ stays, so the transfer can
    // go on with the block that was due.
    if (counter != nextCounter_ || received_.size() >= expectedSize_) return false;
    // An image of 1300 bytes takes 512, 512 and then 276 from its last block.
    const std::size_t n = std::min(kBlock, expectedSize_ - received_.size());
    received_.insert(received_.end(), c.frame.begin() + 7,
                     c.frame.begin() + 7 + static_cast<long>(n));
    ++nextCounter_;
    // Decrypted as soon as the last byte is in, so images_ also holds an image that is not
    // committed afterwards.
    if (received_.size() == expectedSize_) images_.push_back(Decrypt(received_));
    return true;
  }

  std::vector<std::uint8_t> Decrypt(std::vector<std::uint8_t> bytes) const {
    // Without a key the image is kept as it came.
    if (key_.size() != 16) return bytes;
    aes128_ctx context;
    aes128_set_decrypt_key(&context, key_.data());
    // Only whole 16-byte blocks are decrypted, each on its own and in place. Of 40 bytes, 32 are
    // decrypted and the last 8 stay as they are.
    const std::size_t whole = bytes.size() - bytes.size() % AES_BLOCK_SIZE;
    if (whole) aes128_decrypt(&context, whole, bytes.data(), bytes.data());
    return bytes;
  }

  // Installs the last image in the hub or in one sensor; false when no image is complete.
  bool Commit(std::uint8_t destination, bool bootloader, const TamberOptions& t) {
    // The transfer is not cleared by a commit, so one image can be installed in several sensors in
    // turn.
    if (expectedSize_ == 0 || received_.size() != expectedSize_) return false;
    const auto& refusing = t.refuseCommit;
    if (std::find(refusing.begin(), refusing.end(), destination) != refusing.end()) return false;
    // The version comes from the options, not from the image, whose content is not looked at.
    const VersionParts& installed = bootloader ? t.updatedBootloader : t.updatedApplication;
    if (destination == kHub)
      (bootloader ? hubBoot_ : hubApp_) = installed;
    else
      (bootloader ? sensorBoot_ : sensorApp_)[destination] = installed;
    return true;
  }

  // The fixed seed makes each new hub hand out the same series of keys.
  std::mt19937 random_{7};
  std::vector<std::uint8_t> key_;
  std::size_t expectedSize_ = 0;
  std::uint16_t nextCounter_ = 0;
  std::vector<std::uint8_t> received_;
  std::vector<std::vector<std::uint8_t>> images_;
  std::vector<std::uint16_t> counters_;
  std::optional<VersionParts> hubBoot_, hubApp_;
  std::map<std::uint8_t, VersionParts> sensorBoot_, sensorApp_;
  std::string ssid_;
};

}  // namespace

std::unique_ptr<DeviceFamily> makeTamberHub() { return std::make_unique<TamberHub>(); }

}  // namespace suitsim
