// The port watcher over a port list the test controls: silent at start, one report per port that
// comes or goes, by name; extra ports named by path are present while the path exists.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tlcore/comm/discovery/port_watcher.h"

namespace {

using tlcore::comm::internal::AppendExtraPorts;
using tlcore::comm::internal::PortList;
using tlcore::comm::internal::PortWatcher;
using tlcore::comm::internal::SerialPortDescription;

SerialPortDescription portNamed(const QString& name) {
  SerialPortDescription port;
  port.portName = name;
  port.systemLocation = "/nonexistent/" + name;
  return port;
}

struct Reports {
  explicit Reports(PortWatcher& watcher) {
    QObject::connect(&watcher, &PortWatcher::deviceDiscovered,
                     [this](const SerialPortDescription& p) { log.push_back("+" + p.portName); });
    QObject::connect(&watcher, &PortWatcher::deviceRemoved,
                     [this](const SerialPortDescription& p) { log.push_back("-" + p.portName); });
  }
  QStringList log;
};

TEST(PortWatcher, ReportsOnlyChangesSinceStartByName) {
  PortList present{portNamed("a"), portNamed("b")};
  PortWatcher watcher([&] { return present; });
  Reports reports(watcher);
  ASSERT_TRUE(watcher.Start());
  watcher.Poll();
  EXPECT_TRUE(reports.log.isEmpty());

  present = {portNamed("b"), portNamed("c")};
  watcher.Poll();
  EXPECT_EQ(reports.log, (QStringList{"-a", "+c"}));

  // The same name with other details is the same port; nothing changes, nothing is reported.
  reports.log.clear();
  present[1].description = "hub";
  watcher.Poll();
  EXPECT_TRUE(reports.log.isEmpty());

  present.clear();
  watcher.Poll();
  EXPECT_EQ(reports.log, (QStringList{"-b", "-c"}));
}

TEST(PortWatcher, WithoutListerDoesNotStart) {
  PortWatcher watcher(nullptr);
  EXPECT_FALSE(watcher.Start());
  watcher.Poll();
}

TEST(ExtraSerialPorts, PresentWhileThePathExistsAndListedOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString there = dir.filePath("pty0");
  const QString gone = dir.filePath("pty1");
  QFile file(there);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  PortList ports = AppendExtraPorts({}, {there, gone, "", there});
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].systemLocation, there);
  EXPECT_FALSE(ports[0].IsNull());

  // Two different paths are two different ports.
  const QString other = dir.filePath("pty2");
  QFile file2(other);
  ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
  file2.close();
  ports = AppendExtraPorts(ports, {there, other});
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_NE(ports[0], ports[1]);
}

}  // namespace
