/*
 * Exercises the quick start guide, a child program that talks to the main window over the
 * application's channel. The tests open it by a direct call, by a setting read at the start or
 * from the Help menu, then watch the window's handler, which exists while the guide is in use and
 * is null otherwise. The guide's messages arrive through this process's event loop, so a test that
 * expects one has to wait with waitFor() and cannot check at once.
 */
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcomm/app_comm_channel.h"
#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_app_comm_msg_handler.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;

// The test companion plays the guide: it says "hello", echoes user data, reports language
// notices as "lang:<language>", and sends its close notice on the user data "close".
constexpr int kPatienceMs = 20000;

// Handles events between its checks of the condition, without which no message from the guide
// would be delivered; returns false once the patience has run out.
bool waitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kPatienceMs);
}

size_t children(HostFrame& frame) {
  // Connections of guides that have ended stay in this list, so the number tells how often a guide
  // was started: 1 after asking twice, 2 after the restart.
  return frame.app()->appCommChannel()->childConnections().size();
}

TEST(QuickStartGuide, StartsOnceAndAgainAfterItCloses) {
  HostFrame frame;
  MainWindow* window = frame.window();
  window->ShowQuickStartGuide();
  VtAppCommMsgHandler* first = window->quickStartHandler();
  ASSERT_NE(first, nullptr);
  window->ShowQuickStartGuide();
  EXPECT_EQ(window->quickStartHandler(), first);
  EXPECT_EQ(children(frame), 1u) << "asked twice, started once";
  EXPECT_TRUE(frame.boxes().empty());

  // The size leaves out the terminating NUL: "close" is 5 bytes.
  first->SendUserData("close", 5);
  ASSERT_TRUE(waitFor([&] { return window->quickStartHandler() == nullptr; }))
      << "the guide's close notice ends its handler";

  window->ShowQuickStartGuide();
  ASSERT_NE(window->quickStartHandler(), nullptr);
  EXPECT_EQ(children(frame), 2u) << "started again";

  // Closing the window sends the running guide its close notice: it ends and disconnects.
  AppCommChannel::Connection* second = frame.app()->appCommChannel()->childConnections()[1];
  EXPECT_TRUE(window->close());
  EXPECT_EQ(window->quickStartHandler(), nullptr);
  EXPECT_TRUE(waitFor([&] { return !second->isConnected(); }));
}

TEST(QuickStartGuide, TheGuideFollowsTheLanguage) {
  HostFrame frame;
  frame.window()->ShowQuickStartGuide();
  VtAppCommMsgHandler* handler = frame.window()->quickStartHandler();
  ASSERT_NE(handler, nullptr);
  std::vector<std::string> received;
  QObject::connect(handler, &BaseAppCommMsgHandler::UserDataArrived,
                   [&received](const char* data, int size) { received.emplace_back(data, size); });
  EXPECT_EQ(handler->GetCurrentLangData(), "English UnitedStates");
  // Emitted by hand, with the language itself unchanged, to see only what the notice does.
  emit frame.app()->languageManager()->LanguageChanged();
  // No language package file of that name: the notice goes without data.
  ASSERT_TRUE(waitFor([&] { return received.size() >= 2; }));
  EXPECT_EQ(received, (std::vector<std::string>{"hello", "lang:"}));
}

TEST(QuickStartGuide, StartOpensIt) {
  HostFrame frame(/*start=*/false);
  // Set before Start() runs, which is why the frame was made without starting.
  frame.app()->settings()->setValue("UILayout3/EnableWizardShow", true);
  frame.app()->Start();
  EXPECT_NE(frame.window()->quickStartHandler(), nullptr);
  frame.window()->close();
}

TEST(QuickStartGuide, TheHelpMenuOpensIt) {
  HostFrame frame;
  QAction* entry = nullptr;
  for (QAction* action : frame.window()->findChild<QMenu*>("Help")->actions()) {
    // The text holds the mnemonic's ampersand, so the comparison needs it too.
    if (action->text() == "&Quick Start Guide...") entry = action;
  }
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_NE(frame.window()->quickStartHandler(), nullptr);
  frame.window()->close();
}

TEST(QuickStartGuide, AGuideThatCannotStartIsReported) {
  HostFrame frame;
  // A folder where the channel's socket would go: it cannot listen.
  const QString blocked =
      QDir(QDir::tempPath()).filePath(frame.app()->appCommChannel()->listenName());
  // The inner folder keeps the blocking one from being empty, so a plain removal of the path
  // cannot clear the way for the socket.
  ASSERT_TRUE(QDir().mkpath(blocked + "/taken"));
  frame.window()->ShowQuickStartGuide();
  // Removed ahead of the checks, so that a failing one leaves no blocked path behind for later
  // tests.
  QDir(blocked).removeRecursively();
  EXPECT_EQ(frame.window()->quickStartHandler(), nullptr);
  ASSERT_EQ(frame.boxes().size(), 1u);
  EXPECT_EQ(frame.boxes()[0].text, "Can't start quick start guide dialog.");
  EXPECT_EQ(frame.boxes()[0].title, "Information");
}

}  // namespace
