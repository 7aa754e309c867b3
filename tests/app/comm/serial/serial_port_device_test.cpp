// The serial transport on pseudo-terminals of the suit simulator: the line it opens, a port held
// by another handle, writes a device does or does not drain, and how a failed wait tells an
// unplugged port from a time-out.
#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>

#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "suitsim/device/transport.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace {

using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialPortDevice;
using tlcore::comm::internal::VTIODevice_SerialPortWithTimeOut;
using Bytes = std::vector<std::uint8_t>;

SerialPortDescription portOf(const suitsim::Transport& pty) {
  return SerialPortDescription::FromName(QString::fromStdString(pty.name()));
}

// Reads what the device wrote until `count` bytes have come, or 60 s pass.
Bytes drain(suitsim::Transport& pty, std::size_t count) {
  // Returns early with fewer bytes when the time runs out, so the caller's comparison fails
  // instead of the test hanging. It can also return more than `count`, since each read takes
  // whatever is there, up to the buffer's size.
  Bytes got;
  std::uint8_t buffer[65536];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.size() < count && std::chrono::steady_clock::now() < until) {
    // Waiting in slices of 100 ms lets the loop look at its deadline even when nothing arrives. An
    // interrupted poll is simply tried again.
    pollfd p{pty.readFd(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const long n = pty.read(buffer, sizeof buffer);
    if (n > 0) got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

Bytes pattern(std::size_t n) {
  Bytes bytes(n);
  // Multiplying by 7 alone would repeat every 256 bytes; adding i / 251 shifts the later blocks.
  // Byte 0 is 0 but byte 256 is 1792 + 1, which is 1 modulo 256, so a lost or doubled block is
  // noticed.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(SerialPortDevice, OpensThePseudoTerminalAt921600Baud8N1) {
  auto pty = suitsim::openPseudoTerminal();
  SerialPortDevice device;
  ASSERT_TRUE(device.Open(portOf(*pty)));
  ASSERT_NE(device.Port(), nullptr);

  termios line{};
  ASSERT_EQ(tcgetattr(device.Port()->handle(), &line), 0);
  EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B921600));
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B921600));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // With these flags clear the line has one stop bit, no parity and no hardware flow control.
  // Software flow control must be off as well, or data bytes equal to XON and XOFF would be taken
  // as control characters.
  EXPECT_EQ(line.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(device.GetName(), pty->name().substr(std::string("/dev/").size()));
  EXPECT_EQ(device.GetType(), 2);

  // Both ways, byte for byte.
  const Bytes out = pattern(300);
  ASSERT_TRUE(device.Write(reinterpret_cast<const char*>(out.data()), 300));
  EXPECT_EQ(drain(*pty, 300), out);
  const Bytes in = pattern(40);
  ASSERT_EQ(pty->write(in.data(), in.size()), 40);
  Bytes got(64);
  std::int64_t n = 0;
  // The 40 bytes may arrive in pieces, so each read continues at offset n and is limited to the
  // room left. A failed wait ends the loop, and the resize below then makes a short result differ
  // from the pattern.
  while (n < 40 && device.WaitForReadyRead(10000))
    n += device.Read(reinterpret_cast<char*>(got.data()) + n, 64 - n);
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, in);
  EXPECT_EQ(device.BytesAvailable(), 0);

  device.Close();
  EXPECT_EQ(device.Port(), nullptr);
  device.Close();  // closed already: nothing happens
}

TEST(SerialPortDevice, APortHeldOpenDoesNotOpenAgain) {
  auto pty = suitsim::openPseudoTerminal();
  SerialPortDevice holder, second;
  ASSERT_TRUE(holder.Open(portOf(*pty)));
  EXPECT_FALSE(second.Open(portOf(*pty)));
  // A failed open leaves no port object behind, which is the same state as after Close.
  EXPECT_EQ(second.Port(), nullptr);
  // The holder is untouched.
  ASSERT_TRUE(holder.Write("ok", 2));
  EXPECT_EQ(drain(*pty, 2), Bytes({'o', 'k'}));
}

TEST(SerialPortDevice, TheProbesVariantGivesUpOnALineNobodyDrains) {
  auto pty = suitsim::openPseudoTerminal();
  VTIODevice_SerialPortWithTimeOut device;
  ASSERT_TRUE(device.Open(portOf(*pty)));
  const Bytes big = pattern(1 << 20);  // far more than the pseudo-terminal holds
  // Nobody reads the far end, so the 1048576 bytes fill the pseudo-terminal and the write has to
  // give up with false.
  EXPECT_FALSE(device.Write(reinterpret_cast<const char*>(big.data()), 1 << 20));
}

// The plain device keeps writing for as long as the far end takes to read: here over a second,
// twice the probe variant's limit.
TEST(SerialPortDevice, ThePlainDeviceWaitsUntilTheLineIsDrained) {
  auto pty = suitsim::openPseudoTerminal();
  const Bytes big = pattern(1 << 20);
  std::mutex mutex;
  std::condition_variable changed;
  bool opened = false;
  bool written = false;
  std::thread writer([&] {
    // A Qt serial port belongs to the thread that creates it, so the device lives wholly inside
    // the writer and the main thread touches only the far end.
    SerialPortDevice device;  // opened, used and closed on this thread
    const bool open = device.Open(portOf(*pty));
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set whether or not the port opened, so the main thread is released either way; the local
      // `open` decides whether anything is written.
      opened = true;
    }
    changed.notify_all();
    // Written without the lock, which is sound because the main thread reads `written` only after
    // the join.
    if (open) written = device.Write(reinterpret_cast<const char*>(big.data()), 1 << 20);
    device.Close();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return opened; });
  }
  // Leaves the writer blocked on a full line for a second before the first byte is read, longer
  // than the probe variant would wait.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Bytes got = drain(*pty, big.size());
  // Joining must follow the drain: the writer cannot finish until its bytes are read, so the
  // opposite order would block forever.
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(got == big);
}

TEST(SerialPortDevice, AFailedWaitTellsAnUnpluggedPortFromATimeOut) {
  auto pty = suitsim::openPseudoTerminal();
  SerialPortDevice device;
  ASSERT_TRUE(device.Open(portOf(*pty)));
  EXPECT_FALSE(device.WaitForReadyRead(20));
  // A plain time-out is the one failure reported as false here; the port itself is still present.
  EXPECT_FALSE(device.HasNoTimeoutError());
  pty.reset();  // the far end goes: the port vanishes with it
  // The long limit leaves time for the loss to be noticed. The time-out mark of the first wait
  // must also be cleared, or the next check would still report a time-out.
  EXPECT_FALSE(device.WaitForReadyRead(20000));
  EXPECT_TRUE(device.HasNoTimeoutError());
  device.Close();
}

TEST(SerialPortDescription, KeepsTheNameOfAPortQtDoesNotDescribe) {
  const SerialPortDescription pts = SerialPortDescription::FromName("/dev/pts/77");
  EXPECT_EQ(pts.systemLocation, "/dev/pts/77");
  // Only the leading "/dev/" is removed, so the directory "pts" stays part of the name. A bare
  // name goes the other way and gains the prefix as its location.
  EXPECT_EQ(pts.portName, "pts/77");
  EXPECT_FALSE(pts.IsNull());
  const SerialPortDescription byName = SerialPortDescription::FromName("ttyNoSuchPort9");
  EXPECT_EQ(byName.systemLocation, "/dev/ttyNoSuchPort9");
  EXPECT_EQ(byName.portName, "ttyNoSuchPort9");
  EXPECT_TRUE(SerialPortDescription::FromName("").IsNull());
  EXPECT_TRUE(SerialPortDescription::FromInfo(QSerialPortInfo()).IsNull());
}

TEST(SerialPortDescription, TheSamePortAgreesInEveryField) {
  SerialPortDescription a = SerialPortDescription::FromName("/dev/ttyUSB7");
  a.description = "Hub";
  a.vendorIdentifier = 0x10C4;
  struct Change {
    const char* field;
    void (*apply)(SerialPortDescription&);
  };
  // Each entry alters a single field, so a comparison that skips a field is named by the failing
  // case. The presence cases separate a missing identifier from a stored one: a product value of 0
  // is not the same as none.
  const Change changes[] = {
      {"port name", [](SerialPortDescription& d) { d.portName = "x"; }},
      {"location", [](SerialPortDescription& d) { d.systemLocation = "/dev/x"; }},
      {"description", [](SerialPortDescription& d) { d.description = "Other"; }},
      {"manufacturer", [](SerialPortDescription& d) { d.manufacturer = "M"; }},
      {"serial number", [](SerialPortDescription& d) { d.serialNumber = "1"; }},
      {"vendor value", [](SerialPortDescription& d) { d.vendorIdentifier = 0x10C5; }},
      {"vendor presence", [](SerialPortDescription& d) { d.vendorIdentifier.reset(); }},
      {"product presence", [](SerialPortDescription& d) { d.productIdentifier = 0; }},
  };
  EXPECT_EQ(a, SerialPortDescription(a));
  for (const Change& c : changes) {
    // A fresh copy for each case keeps the changes from adding up, which would hide a field that
    // the comparison ignores.
    SerialPortDescription b = a;
    c.apply(b);
    EXPECT_NE(a, b) << c.field;
  }
}

TEST(SerialPortDescription, TravelsInAVariant) {
  // Registration has to come before the lookup by name, since Qt returns 0 for a type name it does
  // not know.
  tlcore::comm::internal::RegisterSerialPortDescriptionType();
  EXPECT_NE(QMetaType::type("tlcore::comm::internal::SerialPortDescription"), 0);
  const SerialPortDescription port = SerialPortDescription::FromName("/dev/pts/5");
  EXPECT_EQ(QVariant::fromValue(port).value<SerialPortDescription>(), port);
}

}  // namespace
