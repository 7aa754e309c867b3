/*
 * Checks that Qt's messages and the application's own lines end up in one spdlog logger and reach
 * the sinks attached to it. The fixture installs the route and a ring buffer sink, and the tests
 * log something and compare what the sink kept. The last test works without the fixture, because
 * it swaps Qt's process-wide handler itself and puts the former one back.
 */
#include <QLoggingCategory>
#include <QString>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tlbase/app_log.h"

namespace {

// Declared without a minimum level, so debug messages are enabled by default, as the category case
// needs.
Q_LOGGING_CATEGORY(serialLog, "tlcore.comm.serial")

using Heard = std::vector<std::pair<spdlog::level::level_enum, std::string>>;

// Qt's messages go into the application's log for one test, and a sink keeps what reaches it;
// Qt's handler of before comes back afterwards.
class RoutedLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The former handler is kept for TearDown; Qt's handler is global, and leaving the route in
    // place would carry over into other tests.
    previous_ = tlbase::routeQtMessages();
    tlbase::addLogSink(sink_);
  }
  void TearDown() override {
    tlbase::removeLogSink(sink_);
    qInstallMessageHandler(previous_);
  }

  // Copies level and text out, because last_raw returns a temporary whose payloads end with the
  // loop.
  Heard heard() const {
    Heard messages;
    for (const auto& message : sink_->last_raw()) {
      messages.emplace_back(message.level,
                            std::string(message.payload.data(), message.payload.size()));
    }
    return messages;
  }

  // Room for 16 messages, more than any test here writes. Once a ring is full its size stops
  // growing, and the count comparison in the first test would fail.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  QtMessageHandler previous_ = nullptr;
};

// Each kind of Qt message, as the application writes them, reaches the log at its level with its
// text as written (a category's name in front, as Qt shows it).
TEST_F(RoutedLog, EachQtMessageReachesTheLogAtItsLevel) {
  // The messages are wrapped in functions so that they are logged inside the loop, one case at a
  // time, and what names the failing case.
  const struct {
    const char* what;
    std::function<void()> say;
    spdlog::level::level_enum level;
    std::string text;
  } cases[] = {
      {"debug", [] { qDebug() << "tlcore::EquipmentsManagerExt initialize failed!"; },
       spdlog::level::debug, "tlcore::EquipmentsManagerExt initialize failed!"},
      {"debug with values", [] { qDebug() << "Serial ports:" << 2; }, spdlog::level::debug,
       "Serial ports: 2"},
      {"info", [] { qInfo("hub %d found", 3); }, spdlog::level::info, "hub 3 found"},
      {"warning", [] { qWarning("app-comm: no server name to start a child under"); },
       spdlog::level::warn, "app-comm: no server name to start a child under"},
      {"critical", [] { qCritical() << "lost"; }, spdlog::level::err, "lost"},
      {"category",
       [] {
         // The stream puts a space between the two parts, and the category's name with a colon
         // goes in front of both.
         qCDebug(serialLog).noquote() << "[12]"
                                      << "write not sent";
       },
       spdlog::level::debug, "tlcore.comm.serial: [12] write not sent"},
      {"text beyond ASCII", [] { qWarning().noquote() << QString::fromUtf8("Grüße"); },
       spdlog::level::warn, "Grüße"},
  };
  for (const auto& c : cases) {
    // The sink collects across cases, so each case is judged by the growth of exactly one message.
    const size_t before = heard().size();
    c.say();
    const Heard messages = heard();
    // An assertion rather than an expectation: back() on an empty list below would be undefined.
    ASSERT_EQ(messages.size(), before + 1) << c.what;
    EXPECT_EQ(messages.back().first, c.level) << c.what;
    EXPECT_EQ(messages.back().second, c.text) << c.what;
  }
}

TEST_F(RoutedLog, TheApplicationsOwnLinesTakeTheSameRoad) {
  tlbase::appLogger().info("Connecting the hub on {}", "/dev/pts/7");
  // Comparing the whole list also shows that the line arrives once and without company.
  EXPECT_EQ(heard(), (Heard{{spdlog::level::info, "Connecting the hub on /dev/pts/7"}}));
}

TEST_F(RoutedLog, ASinkRemovedHearsNothingMore) {
  // A second sink beside the fixture's: it is present for the first message and gone for the
  // second, while the fixture's sink stays for both.
  auto other = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
  tlbase::addLogSink(other);
  qWarning("first");
  tlbase::removeLogSink(other);
  qWarning("second");
  EXPECT_EQ(other->last_raw().size(), 1u);
  EXPECT_EQ(heard().size(), 2u) << "the other sinks still hear";
}

TEST(QtMessageRoute, ReplacesQtsHandlerAndReturnsIt) {
  // A lambda without captures converts to a plain function pointer, so it can be installed and
  // later compared by address.
  const QtMessageHandler mine = [](QtMsgType, const QMessageLogContext&, const QString&) {};
  const QtMessageHandler original = qInstallMessageHandler(mine);
  // Installing the route must hand back the handler that was active just before, which is mine and
  // not Qt's original.
  EXPECT_EQ(tlbase::routeQtMessages(), mine);
  // The route stands now: putting the original back hands the route's own handler over.
  const QtMessageHandler route = qInstallMessageHandler(original);
  EXPECT_NE(route, mine);
  EXPECT_NE(route, nullptr);
}

}  // namespace
