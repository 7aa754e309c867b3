// The Tools menu module in the application frame: the menu it makes before "Help" or the one it
// finds, its two entries, what uninitialize leaves, and both entries without a device.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "host/main_window.h"
#include "host_frame.h"
#include "tlsdk/module_table.h"
#include "tlsdk/tl_application.h"
#include "tools/drivara_tool_module.h"

namespace {

using hosttest::HostFrame;

// The titles keep their mnemonic ampersands, because text() returns them as set; expected lists
// must spell them the same way.
QStringList menuBarTitles(QMainWindow* window) {
  QStringList titles;
  for (QAction* action : window->menuBar()->actions()) titles << action->text();
  return titles;
}

// The title must match exactly, ampersand included. The result is null when no title matches, so
// callers check it before use where the menu may be absent.
QMenu* menuTitled(QMainWindow* window, const QString& title) {
  for (QAction* action : window->menuBar()->actions())
    if (action->text() == title) return action->menu();
  return nullptr;
}

struct Entry {
  QString text;
  bool enabled;
  bool visible;
};

// Copies the state of the entries, so the list stays valid when the module later changes the menu.
std::vector<Entry> entriesOf(QMenu* menu) {
  std::vector<Entry> entries;
  for (QAction* action : menu->actions())
    entries.push_back({action->text(), action->isEnabled(), action->isVisible()});
  return entries;
}

// Only the factory of the Tools module is set; the rest of the standard table stays as it is.
tlsdk::ModuleTable tableWithTheTools() {
  tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
  modules[tlsdk::kDrivaraToolModule].create = createDrivaraToolModule;
  return modules;
}

// Runs the module through initialize, uninitialize and release on two frames. A menu that the
// module made disappears again with uninitialize, while one it found stays in the bar together
// with the added entries.
TEST(DrivaraToolModule, TheToolsMenu) {
  enum class Window { WithoutTools, WithTools };
  const struct {
    const char* what;
    Window window;
    QStringList titlesWhileLoaded;
    QStringList titlesAfter;
    int entriesAfter;
  } cases[] = {
      {"made before Help and taken out again",
       Window::WithoutTools,
       {"&File", "Wi&ndow", "&Tools", "&Help"},
       {"&File", "Wi&ndow", "&Help"},
       -1},
      {"an existing Tools menu is used and left alone",
       Window::WithTools,
       {"&File", "Wi&ndow", "My Tools", "&Help"},
       {"&File", "Wi&ndow", "My Tools", "&Help"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFrame frame;
    QMainWindow* window = frame.window();
    QMenu* existing = nullptr;
    if (c.window == Window::WithTools) {
      existing = new QMenu("My Tools", window);
      // The title differs from "&Tools", so it is the object name that marks this menu as the one
      // to use.
      existing->setObjectName("Tools");
      existing->addAction("Own entry");
      window->menuBar()->insertMenu(menuTitled(window, "&Help")->menuAction(), existing);
    }
    auto* module = static_cast<DrivaraToolModule*>(createDrivaraToolModule());
    ASSERT_TRUE(module->initialize(tlsdk::TLApplication::instance()));
    EXPECT_EQ(menuBarTitles(window), c.titlesWhileLoaded);
    // The Tools menu is third in both expected lists, whichever title it has.
    QMenu* tools = menuTitled(window, c.titlesWhileLoaded[2]);
    ASSERT_NE(tools, nullptr);
    std::vector<Entry> entries = entriesOf(tools);
    // The menu's own entry was there first and the module appends its two, so dropping the first
    // leaves just the module's.
    if (existing) entries.erase(entries.begin());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Switch frequency");
    EXPECT_EQ(entries[1].text, "Compass calibration");
    for (const Entry& e : entries) EXPECT_TRUE(e.enabled && e.visible);
    module->uninitialize();
    EXPECT_EQ(menuBarTitles(window), c.titlesAfter);
    if (existing) {
      // Three entries remain: the menu's own and the module's two. The first case has no menu left
      // to count, and its -1 is not read.
      EXPECT_EQ(existing->actions().size(), c.entriesAfter);
    }
    module->release();
  }
}

TEST(DrivaraToolModule, TheProgramsTableLoadsItAndEitherEntryWithoutADeviceSaysSo) {
  // Here the frame loads the module from the table, instead of the test creating and initializing
  // it directly.
  HostFrame frame(true, tableWithTheTools());
  QMenu* tools = menuTitled(frame.window(), "&Tools");
  ASSERT_NE(tools, nullptr);
  int dialogs = 0;
  for (QAction* entry : tools->actions()) {
    SCOPED_TRACE(entry->text().toStdString());
    // The runner only counts, so an entry that opened a dialog would show up in the total below
    // instead of blocking the test.
    frame.drive([&dialogs](QDialog&) {
      ++dialogs;
      return 0;
    });
    // The boxes pile up over both entries, so each entry is measured from the count before it and
    // must add exactly one.
    const std::size_t before = frame.boxes().size();
    entry->trigger();
    ASSERT_EQ(frame.boxes().size(), before + 1);
    EXPECT_EQ(frame.boxes().back().text, "No device found");
  }
  EXPECT_EQ(tools->actions().size(), 2);
  EXPECT_EQ(dialogs, 0) << "no wizard opens";
}

}  // namespace
