#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QShortcut>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_shortcut_manager.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "tlbase/app_log.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;

TEST(GuiManager, MessageBoxTypes) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  const struct {
    int type;
    const char* title;
    QStringList buttons;
    int answer;
  } cases[] = {
      {0, "Information", {"OK"}, QMessageBox::Ok},
      {1, "Question", {"&Yes", "&No"}, QMessageBox::No},
      {2, "Warning", {"OK"}, QMessageBox::Ok},
      {3, "Error", {"OK"}, QMessageBox::Ok},
  };
  for (const auto& c : cases) {
    // The answer is set before the call, because messageBox() returns only when its box has been
    // answered.
    frame.answer(c.answer);
    EXPECT_EQ(gui->messageBox("text", c.type), c.answer) << c.type;
    EXPECT_EQ(frame.boxes().back().title, c.title);
    EXPECT_EQ(frame.boxes().back().buttons, c.buttons) << c.type;
  }
  // No answer is set for this call: the frame gives Yes, not the Ok left from the last case. A
  // title passed in takes the place of the type's own "Question".
  EXPECT_EQ(gui->messageBox("text", 1, "Own title"), QMessageBox::Yes);
  EXPECT_EQ(frame.boxes().back().title, "Own title");
  const size_t shown = frame.boxes().size();
  EXPECT_EQ(gui->messageBox("text", 4), 0);
  EXPECT_EQ(gui->messageBox("text", -1), 0);
  EXPECT_EQ(frame.boxes().size(), shown) << "other types show nothing";
}

TEST(GuiManager, DontShowAgainAnswersYesFromThenOn) {
  HostFrame frame;
  VTGuiManager* gui = frame.app()->guiManager();
  // Plays a user who ticks the check box and answers No, so that the later Yes cannot be the
  // remembered answer.
  frame.app()->guiManager()->setModalRunner([](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    box.checkBox()->setChecked(true);
    return static_cast<int>(QMessageBox::No);
  });
  EXPECT_EQ(gui->messageBoxWithDontShow("Key", "Go on?", 1), QMessageBox::No);
  EXPECT_TRUE(
      frame.app()->settings()->value("TELLUR_PRO_UILayout/GuiManager/messageBox/Key").toBool());
  frame.app()->guiManager()->setModalRunner([](QDialog&) -> int {
    ADD_FAILURE() << "a box switched off was shown";
    return 0;
  });
  // Only the key decides whether a box is switched off: the second call has another text and type
  // and is silent too. The silent answer follows the type, Yes for a question (1) and Ok for
  // information (0).
  EXPECT_EQ(gui->messageBoxWithDontShow("Key", "Go on?", 1), QMessageBox::Yes);
  EXPECT_EQ(gui->messageBoxWithDontShow("Key", "Done.", 0), QMessageBox::Ok);
}

TEST(RecentRecorder, StoredFormRoundTrips) {
  // Text outside the brackets is dropped, as "tail" shows. In "<a><>b>" the empty pair gives no
  // entry, and the "b>" behind it gives none either, so only "a" is left.
  const struct {
    const char* stored;
    QStringList entries;
  } cases[] = {
      {"", {}},
      {"<a><b>", {"a", "b"}},
      {"<a><b>tail", {"a", "b"}},
      {"<a><>b>", {"a"}},
      {"<C:/x y/take.raw>", {"C:/x y/take.raw"}},
      {"no brackets", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VTRecentRecorder::parseEntries(c.stored), c.entries) << c.stored;
  }
  EXPECT_EQ(VTRecentRecorder::joinEntries({"a", "b"}), "<a><b>");
}

TEST(RecentRecorder, KeepsTheTenNewestFilesNewestFirst) {
  HostFrame frame;
  VTRecentRecorder* recent = frame.app()->recentRecorder();
  const QDir dir = frame.scratch();
  QStringList paths;
  // Eleven files for ten places: take0, the oldest, falls out, and take10 to take1 remain. Their
  // common folder is listed once, though it was recorded eleven times.
  for (int i = 0; i < 11; ++i) {
    paths << makeFile(dir, QString("take%1.raw").arg(i));
    recent->recordOpenedFile(paths.last(), true);
  }
  QStringList expected;
  for (int i = 10; i >= 1; --i) expected << paths[i];
  EXPECT_EQ(recent->recentFiles(), expected);
  EXPECT_EQ(recent->recentWorkDirectories(), QStringList{dir.path()});

  // Paths are compared without regard to case: the upper-case take5 replaces its old entry and
  // moves to the front, so the count stays at 10.
  recent->addRecentFile(paths[5].toUpper());
  EXPECT_EQ(recent->recentFiles().size(), 10);
  EXPECT_EQ(recent->recentFiles().first(), paths[5].toUpper());
  EXPECT_FALSE(recent->recentFiles().contains(paths[5])) << "the newer spelling replaces the older";

  // take10 is still listed here; recording it once its file is gone takes it off the list.
  QFile::remove(paths[10]);
  recent->recordOpenedFile(paths[10], true);
  EXPECT_FALSE(recent->recentFiles().contains(paths[10]));
}

TEST(RecentRecorder, ListsSurviveARestart) {
  QStringList files;
  {
    HostFrame frame;
    const QString take = makeFile(frame.scratch(), "take.raw");
    frame.app()->recentRecorder()->recordOpenedFile(take, true);
    files = frame.app()->recentRecorder()->recentFiles();
    // Release() writes the lists to the settings and Initialize() reads them back. The recorder is
    // asked for anew afterwards, as a pointer from before Release() must not be used.
    frame.app()->Release();
    EXPECT_EQ(frame.app()->settings()->value("UserTrack/RecentFile").toString(), "<" + take + ">");
    frame.app()->Initialize();
    EXPECT_EQ(frame.app()->recentRecorder()->recentFiles(), files);
  }
}

TEST(RecentRecorder, WorkDirectory) {
  HostFrame frame;
  VTRecentRecorder* recent = frame.app()->recentRecorder();
  EXPECT_EQ(recent->workDirectory().path(), motionFilesDirectory()) << "with no recent directory";
  int updates = 0;
  QObject::connect(recent, &VTRecentRecorder::UpdateRecentWorkDirectoryMenu,
                   [&updates] { ++updates; });
  recent->openWorkDirectory(frame.scratch().path(), QString());
  EXPECT_EQ(recent->workDirectory().path(), frame.scratch().path());
  const QString gone = frame.scratch().filePath("gone");
  QDir().mkpath(gone);
  recent->openWorkDirectory(gone, QString());
  QDir(gone).removeRecursively();
  // The folder was accepted while it existed. Opened again after its removal, it brings up the
  // message and leaves the list, so the scratch folder is the only entry and the work directory to
  // fall back on.
  recent->openWorkDirectory(gone, QString());
  EXPECT_EQ(frame.boxTexts(), QStringList{"This Directory does not exist."});
  EXPECT_EQ(recent->recentWorkDirectories(), QStringList{frame.scratch().path()});
  // One update for each of the three openWorkDirectory() calls, the failed one included, since it
  // changes the list as well.
  EXPECT_EQ(updates, 3);
}

TEST(DataFolders, LieInTheUsersHomeAndAreCreated) {
  HostFrame frame;
  const QString appData = appDataDirectory();
  EXPECT_TRUE(appData.startsWith(QDir::homePath())) << appData.toStdString();
  EXPECT_TRUE(appData.endsWith("/Orvane/Tellur Kinode Pro")) << appData.toStdString();
  EXPECT_TRUE(QDir(bodiesDirectory()).exists());
  EXPECT_TRUE(motionFilesDirectory().endsWith("/Orvane/Tellur Kinode Pro/Motion Files"));
  EXPECT_TRUE(QDir(motionFilesDirectory()).exists());

  const QString base = frame.scratch().path();
  EXPECT_EQ(makeDirectoryPath(base, {"a", "b", "c"}), base + "/a/b/c");
  EXPECT_TRUE(QDir(base + "/a/b/c").exists());
  // A plain file takes the name of the first step, so no folder can be made or entered there; the
  // next step goes on from the base.
  makeFile(frame.scratch(), "file");
  EXPECT_EQ(makeDirectoryPath(base, {"file", "d"}), base + "/d")
      << "a name that cannot be entered is skipped";
}

TEST(ShortcutManager, RecordsEachDefaultKeyOnce) {
  HostFrame frame;
  VTShortCutManager* shortcuts = frame.app()->shortcutManager();
  // The description is passed as a function, so the record can ask for the text when it is wanted
  // instead of keeping a copy.
  QShortcut* first = shortcuts->addShortcut(
      frame.window(), [] { return QString("First"); }, QKeySequence("Ctrl+Shift+K"));
  EXPECT_EQ(first->key(), QKeySequence("Ctrl+Shift+K"));
  EXPECT_EQ(first->context(), Qt::WindowShortcut);
  EXPECT_EQ(first->parent(), static_cast<QObject*>(frame.window()));
  QShortcut* second = shortcuts->addShortcut(
      frame.window(), [] { return QString("Second"); }, QKeySequence("Ctrl+Shift+K"));
  const auto records = shortcuts->shortcuts();
  ASSERT_TRUE(records.contains(QKeySequence("Ctrl+Shift+K")));
  // Records are kept by key sequence, so the second shortcut on the same keys takes the first
  // one's place.
  EXPECT_EQ(records.value(QKeySequence("Ctrl+Shift+K")).shortcut, second);
  EXPECT_EQ(records.value(QKeySequence("Ctrl+Shift+K")).description(), "Second");
}

// With Qt's messages routed into the application's log, as the program routes them, the status
// messages still reach the status bar, which keeps them for the log window; the log gets Qt's
// messages, not the bar's.
TEST(StatusBar, KeepsItsMessagesWhileQtMessagesGoToTheLog) {
  HostFrame frame;
  const QtMessageHandler previous = tlbase::routeQtMessages();
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
  tlbase::addLogSink(sink);

  // Both messages are sent while the sink is attached: the arrival of Qt's message proves that the
  // sink works, which gives the absence of the bar's message its meaning.
  frame.app()->guiManager()->showStatusMessage("Recording saved", 1);
  qWarning("app-comm: no server name to start a child under");

  // Undone before the first check, as a failing ASSERT leaves the test at once and would keep the
  // sink and the handler in place for later tests.
  tlbase::removeLogSink(sink);
  qInstallMessageHandler(previous);
  auto* bar = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
  ASSERT_NE(bar, nullptr);
  // Level 1 puts "Warning: " in front of the text.
  EXPECT_EQ(bar->currentText(), "Warning: Recording saved");
  EXPECT_EQ(bar->currentLevel(), 1);
  std::vector<std::string> logged;
  for (const auto& message : sink->last_raw()) {
    // The payload is a view without a terminating NUL, so the string is built from pointer and
    // size.
    logged.emplace_back(message.payload.data(), message.payload.size());
  }
  EXPECT_NE(
      std::find(logged.begin(), logged.end(), "app-comm: no server name to start a child under"),
      logged.end());
  EXPECT_EQ(std::find(logged.begin(), logged.end(), "Warning: Recording saved"), logged.end());
}

}  // namespace
