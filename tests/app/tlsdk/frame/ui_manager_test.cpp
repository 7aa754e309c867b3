/*
 * Checks the widget side of the framework against the real main window. Each test brings up a
 * HostFrame, acts through a TLUIManager or a DockPanel, and then looks for the effect in the
 * window's own Qt objects: layouts, menu bar, status bar and docks. Menus and panels are handed
 * over as plain pointers while the test keeps them in a unique_ptr. They are declared after the
 * frame and the UI manager and so die first, which is why menus and listeners are taken out before
 * a test ends.
 */
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QTest>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_settings_dlg.h"
#include "host/vt_shortcut_manager.h"
#include "host/vt_status_bar.h"
#include "host_frame.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/menu.h"
#include "tlsdk/progress_bar.h"
#include "tlsdk/settings_panel.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "widgets/vt_dock_widget.h"

namespace {

using hosttest::HostFrame;
using tlsdk::DockPanel;
using tlsdk::Menu;
using tlsdk::TLUIManager;

QStringList menuBarTitles(QMainWindow* window) {
  QStringList titles;
  for (QAction* action : window->menuBar()->actions()) titles << action->text();
  return titles;
}

// Matches the visible title including its mnemonic mark, so it depends on the English texts; null
// when no title fits.
QMenu* windowMenu(QMainWindow* window) {
  for (QAction* action : window->menuBar()->actions()) {
    if (action->text() == "Wi&ndow") return action->menu();
  }
  return nullptr;
}

// The caller keeps the Menu alive for as long as it is inserted, since insertMenu gets a plain
// pointer and findMenu hands the same one back.
std::unique_ptr<Menu> moduleMenu(const QString& title) {
  auto menu = std::make_unique<Menu>();
  menu->setQMenu(new QMenu(title));
  return menu;
}

// setWidget is needed even where the content does not matter: a panel has no dock widget before
// it.
std::unique_ptr<DockPanel> panelNamed(const QString& name) {
  auto panel = std::make_unique<DockPanel>(name);
  panel->setWidget(new QLabel(name));
  return panel;
}

TEST(UIManager, ToolBarsTopTheCaptureFormWithTheirToggleInTheWindowMenu) {
  HostFrame frame;
  TLUIManager ui;
  auto* bar = new QToolBar("Scene View");
  bar->setObjectName("SceneViewToolBar");
  ui.addToolBar(bar);
  tlsdk::ICaptureForm* form = frame.window()->captureForm();
  // Index 0 of the form's layout is its top row.
  EXPECT_EQ(form->layout()->itemAt(0)->widget(), bar);
  EXPECT_TRUE(windowMenu(frame.window())->actions().contains(bar->toggleViewAction()));
}

TEST(UIManager, CentralWidgetsGoFirstInTheContentRow) {
  HostFrame frame;
  TLUIManager ui;
  auto* scene = new QLabel("scene");
  ui.addCentralWidget(scene);
  EXPECT_EQ(ui.centralWidget(), frame.window()->captureForm());
  EXPECT_EQ(ui.mainWindow(), frame.window());
  auto* column = qobject_cast<QBoxLayout*>(frame.window()->captureForm()->layout());
  // The content row is looked up from the end, as the last item of the column, because tool bars
  // are put in at the top and shift the indices: in a column of three items it is index 2.
  QWidget* content = column->itemAt(column->count() - 1)->widget();
  EXPECT_EQ(content->layout()->itemAt(0)->widget(), scene);
}

TEST(UIManager, ShortcutFiresItsCallback) {
  HostFrame frame;
  TLUIManager ui;
  int fired = 0;
  QString shownDescription = "Toggle";
  // The description is handed over as a function, so that its text can change after the
  // registration.
  ui.registerShortcut(tlsdk::Shortcut([&fired] { ++fired; }, frame.window(),
                                      [&shownDescription] { return shownDescription; },
                                      Qt::CTRL | Qt::Key_J));
  QApplication::setActiveWindow(frame.window());
  // A shortcut answers key presses in the active window only, so without this wait the key click
  // could go unheard.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.window()));
  QTest::keyClick(frame.window(), Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
  const auto records = frame.app()->shortcutManager()->shortcuts();
  ASSERT_TRUE(records.contains(QKeySequence(Qt::CTRL | Qt::Key_J)));
  // The record was fetched before this change and still gives the new text, so it asks the
  // function each time instead of keeping a string.
  shownDescription = "Umschalten";
  EXPECT_EQ(records.value(QKeySequence(Qt::CTRL | Qt::Key_J)).description(), "Umschalten");
}

TEST(UIManager, ModuleMenusStandBeforeHelpInInsertionOrder) {
  HostFrame frame;
  TLUIManager ui;
  auto data = moduleMenu("&Data");
  auto tools = moduleMenu("&Tools");
  ui.insertMenu("Data", data.get());
  ui.insertMenu("Tools", tools.get());
  // The titles carry mnemonic marks, while the lookup names such as "Data" do not. A new menu goes
  // directly before Help, and so behind the module menus already there.
  EXPECT_EQ(menuBarTitles(frame.window()),
            (QStringList{"&File", "Wi&ndow", "&Data", "&Tools", "&Help"}));
  EXPECT_EQ(ui.findMenu("Data"), data.get());
  // The result is the number of menus taken out, so a second removal gives 0 and changes nothing.
  EXPECT_EQ(ui.removeMenu("Data"), 1);
  EXPECT_EQ(ui.removeMenu("Data"), 0);
  EXPECT_EQ(menuBarTitles(frame.window()), (QStringList{"&File", "Wi&ndow", "&Tools", "&Help"}));
  // The Menu is destroyed before the UI manager and the window, so its entry has to go first.
  ui.removeMenu("Tools");
}

TEST(UIManager, FindMenuWrapsTheWindowsOwnMenus) {
  HostFrame frame;
  TLUIManager ui;
  Menu* file = ui.findMenu("File");
  ASSERT_NE(file, nullptr);
  // The wrapper is made around the menu the window already has, found by its object name, and not
  // around a new one.
  EXPECT_EQ(file->qMenu(), frame.window()->findChild<QMenu*>("File"));
  EXPECT_EQ(ui.findMenu("File"), file) << "recorded once";
  EXPECT_EQ(ui.findMenu("NoSuchMenu"), nullptr);

  auto* item = new tlsdk::MenuItem();
  int triggered = 0;
  item->setText("&Import...");
  // The two steps differ so that the sum tells what ran: both callbacks give 1 + 10 = 11, while a
  // replacing setter would leave 10.
  item->setTriggerCallback([&triggered] { ++triggered; });
  item->setTriggerCallback([&triggered] { triggered += 10; });
  file->addItem(item);
  EXPECT_TRUE(file->qMenu()->actions().contains(item->action()));
  item->action()->trigger();
  EXPECT_EQ(triggered, 11) << "each callback adds a connection";
  item->setEnabled(false);
  EXPECT_FALSE(item->action()->isEnabled());
}

TEST(UIManager, DockPanelRecords) {
  HostFrame frame;
  TLUIManager ui;
  auto first = panelNamed("SensorsManagerPanel");
  auto second = panelNamed("SensorsManagerPanel");
  ui.addDockPanel(first.get(), Qt::RightDockWidgetArea);
  ui.addDockPanel(second.get(), Qt::RightDockWidgetArea);
  // Records go by name, so just one of two equally named panels can be looked up, yet both docks
  // stay in the window and both keep their entry in the panels menu.
  EXPECT_EQ(ui.dockPanel("SensorsManagerPanel"), second.get()) << "the later record replaces";
  EXPECT_EQ(frame.window()->dockWidgetArea(first->dockWidget()), Qt::RightDockWidgetArea);
  EXPECT_EQ(frame.window()->dockWidgetArea(second->dockWidget()), Qt::RightDockWidgetArea);
  EXPECT_EQ(ui.dockPanel("Unknown"), nullptr);
  auto* panels = frame.window()->findChild<QMenu*>("dockPanels");
  EXPECT_EQ(panels->actions().size(), 2);
  EXPECT_EQ(first->dockWidget()->objectName(), "SensorsManagerPanel");
  EXPECT_EQ(first->dockWidget()->parentWidget(), frame.window());
}

TEST(UIManager, SplitTakesOnlyTheTwoOrientations) {
  HostFrame frame;
  TLUIManager ui;
  auto top = panelNamed("Top");
  auto bottom = panelNamed("Bottom");
  ui.addDockPanel(top.get(), Qt::RightDockWidgetArea);
  ui.addDockPanel(bottom.get(), Qt::LeftDockWidgetArea);
  // 3 is both orientation bits together (1 | 2) and so neither of the two valid values; the call
  // must leave the panels where they are.
  ui.splitDockPanels(top.get(), bottom.get(), static_cast<Qt::Orientation>(3));
  EXPECT_EQ(frame.window()->dockWidgetArea(bottom->dockWidget()), Qt::LeftDockWidgetArea);
  // The panels start in different areas, so a split that works shows as bottom moving over to the
  // area of top.
  ui.splitDockPanels(top.get(), bottom.get(), Qt::Vertical);
  EXPECT_EQ(frame.window()->dockWidgetArea(bottom->dockWidget()), Qt::RightDockWidgetArea);
}

TEST(UIManager, TabifyAddsTheOtherPanelInThisPanelsArea) {
  HostFrame frame;
  TLUIManager* ui = tlsdk::TLApplication::instance()->uiManager();
  auto first = panelNamed("First");
  auto second = panelNamed("Second");
  ui->addDockPanel(first.get(), Qt::BottomDockWidgetArea);
  // The panel second is not handed to addDockPanel here; tabify does that itself before it stacks
  // the two docks.
  first->tabify(second.get());
  QApplication::processEvents();  // the tab bar comes with the next layout pass
  EXPECT_EQ(ui->dockPanel("Second"), second.get()) << "added through the facade's UI manager";
  EXPECT_EQ(frame.window()->tabifiedDockWidgets(first->dockWidget()),
            QList<QDockWidget*>{second->dockWidget()});
}

// Listens to a panel; may unregister another listener when it hears a hide.
struct PanelListener : DockPanel::IDelegate {
  void onPanelHidden(DockPanel* panel) override {
    // Counted before the removal, so the listener's own event is on record whatever the removal
    // does to the list.
    ++hidden;
    if (removeOnHide) panel->removeDelegate(removeOnHide);
  }
  void onPanelShown(DockPanel*) override { ++shown; }
  int hidden = 0;
  int shown = 0;
  DockPanel::IDelegate* removeOnHide = nullptr;
};

TEST(DockPanel, ListenersHearShowAndHideOnce) {
  HostFrame frame;
  TLUIManager ui;
  auto panel = panelNamed("Panel");
  ui.addDockPanel(panel.get(), Qt::RightDockWidgetArea);
  // Lets the pending show events run before anyone listens, so that the counts start from a
  // settled panel.
  QApplication::processEvents();
  PanelListener a, b;
  EXPECT_TRUE(panel->addDelegate(&a));
  EXPECT_FALSE(panel->addDelegate(&a)) << "registered already";
  EXPECT_TRUE(panel->addDelegate(&b));
  panel->dockWidget()->hide();
  EXPECT_EQ(a.hidden, 1);
  EXPECT_EQ(b.hidden, 1);
  panel->dockWidget()->show();
  EXPECT_EQ(a.shown, 1);
  PanelListener stranger;
  panel->removeDelegate(&stranger);  // unknown: nothing changes
  panel->removeDelegate(&a);
  // With a gone from the list, its count stays at 1 while b goes on to 2.
  panel->dockWidget()->hide();
  EXPECT_EQ(a.hidden, 1);
  EXPECT_EQ(b.hidden, 2);
  // Both listeners are declared after the panel and so die before it; none may be left on its list
  // when the dock goes.
  panel->removeDelegate(&b);
}

TEST(DockPanel, AListenerRemovedDuringTheRoundIsNotCalled) {
  HostFrame frame;
  TLUIManager ui;
  auto panel = panelNamed("Panel");
  ui.addDockPanel(panel.get(), Qt::RightDockWidgetArea);
  QApplication::processEvents();
  PanelListener first;
  auto second = std::make_unique<PanelListener>();
  first.removeOnHide = second.get();
  // The one that removes must join first, since the round has to reach it before the listener it
  // takes out.
  panel->addDelegate(&first);
  panel->addDelegate(second.get());
  panel->dockWidget()->hide();
  EXPECT_EQ(first.hidden, 1);
  EXPECT_EQ(second->hidden, 0) << "removed while the panel told its listeners";
  // The other listener was removed by this one during the round, so there is nothing left to undo
  // for it.
  panel->removeDelegate(&first);
}

TEST(DockPanel, IconAndTitleReachTheDockWidget) {
  HostFrame frame;
  auto panel = std::make_unique<DockPanel>("Panel");
  panel->setTitle("before the widget");  // no dock widget yet: nothing happens
  panel->setIcon(":/info_mark.png");
  panel->setWidget(new QLabel("content"));
  EXPECT_EQ(panel->name(), "Panel");
  // The early title was dropped and not kept for the dock widget made later, so setTitle has to
  // follow setWidget. The early icon was lost the same way.
  EXPECT_TRUE(panel->dockWidget()->windowTitle().isEmpty());
  panel->setTitle("Sensors");
  EXPECT_EQ(panel->dockWidget()->windowTitle(), "Sensors");
  auto* icon = panel->dockWidget()->titleBar()->findChild<QLabel*>("lable_icon");
  EXPECT_TRUE(icon->isHidden()) << "the panel's dock starts without an icon";
  panel->setIcon(":/info_mark.png");
  EXPECT_FALSE(icon->isHidden());
}

TEST(UIManager, MessageBoxesAndStatus) {
  HostFrame frame;
  TLUIManager ui;
  // The answer is laid down first, because showMessageBox returns only when its box has been
  // answered.
  frame.answer(QMessageBox::No);
  EXPECT_EQ(ui.showMessageBox("Go on?", 1), QMessageBox::No);
  EXPECT_EQ(frame.boxes().back().title, "Question");
  EXPECT_EQ(ui.showMessageBox("Nothing", 4), 0);
  EXPECT_EQ(frame.boxes().size(), 1u) << "type 4 shows nothing";

  auto* bar = qobject_cast<VTStatusBar*>(frame.window()->statusBar());
  ASSERT_NE(bar, nullptr);
  const struct {
    int level;
    const char* shown;
  } levels[] = {{0, "Saved"}, {1, "Warning: Saved"}, {2, "Error: Saved"}};
  // The same text goes in each time; the prefix comes from the level alone.
  for (const auto& c : levels) {
    ui.showStatusMessage("Saved", c.level, true, true);
    EXPECT_EQ(bar->currentText(), c.shown);
    EXPECT_EQ(bar->currentLevel(), c.level);
  }
  // A level beyond 2 is ignored as a whole: the earlier text stays, even without a prefix of its
  // own.
  ui.showStatusMessage("Ignored", 3, false, false);
  EXPECT_EQ(bar->currentText(), "Error: Saved");
}

TEST(UIManager, ProgressInSinglePrecision) {
  HostFrame frame;
  TLUIManager ui;
  QProgressBar* shown = qobject_cast<VTStatusBar*>(frame.window()->statusBar())->progressBar();
  tlsdk::ProgressBar* progress = ui.beginProgress();
  EXPECT_FALSE(shown->isHidden());
  EXPECT_EQ(shown->value(), 0);
  // 53 shows as 52 and 59 as 58, which fits single precision: 53 / 100 is stored slightly below
  // 0.53, times 100 gives about 52.999996, and cutting the fraction leaves 52. For 1, 50 and 100
  // the product comes out whole. The last pair also steps back from 100 to 50, so a value may
  // fall.
  const int cases[][2] = {{0, 0}, {1, 1}, {53, 52}, {59, 58}, {100, 100}, {50, 50}};
  for (const auto& c : cases) {
    progress->setValue(c[0]);
    EXPECT_EQ(shown->value(), c[1]) << c[0];
  }
  // A second handle replaces the first; the first stays usable (its module may hold it) and is
  // its module's to delete.
  tlsdk::ProgressBar* second = ui.beginProgress();
  EXPECT_NE(second, progress);
  ui.endProgress();
  EXPECT_TRUE(shown->isHidden());
  // Even after the end of the progress, the replaced handle still writes to the one bar in the
  // status bar, which stays hidden.
  progress->setValue(30);
  EXPECT_EQ(shown->value(), 30);
  delete progress;
}

// A settings page that counts nothing; only its identity matters to the list.
struct Page : tlsdk::ISettingsPanel {
  // Null is enough, because the test reads the list and does not open the dialog.
  QWidget* widget() override { return nullptr; }
  void load() override {}
  void releaseWidget() override {}
  bool apply() override { return true; }
  QString title() override { return "Page"; }
};

TEST(UIManager, SettingsPagesJoinTheDialogsList) {
  HostFrame frame;
  TLUIManager ui;
  Page page, other;
  ui.addSettingsPanel(&page);
  ui.addSettingsPanel(&other);
  // The list does not filter duplicates: page stands in it twice, and a single removal below takes
  // out both.
  ui.addSettingsPanel(&page);
  EXPECT_EQ(VTSettingsDlg::settingsPanels(), (QList<tlsdk::ISettingsPanel*>{&page, &other, &page}));
  ui.removeSettingsPanel(&page);
  EXPECT_EQ(VTSettingsDlg::settingsPanels(), QList<tlsdk::ISettingsPanel*>{&other});
  ui.removeSettingsPanel(&other);
  // Removing a page that is no longer listed changes nothing. The list is reached through a static
  // function and does not belong to this UI manager, so it has to be empty before the two local
  // pages are destroyed.
  ui.removeSettingsPanel(&other);
  EXPECT_TRUE(VTSettingsDlg::settingsPanels().isEmpty());
}

TEST(UIManager, FullScreenAndContactEditWidget) {
  HostFrame frame;
  TLUIManager ui;
  ui.enterFullScreen();
  EXPECT_TRUE(ui.isFullScreen());
  ui.exitFullScreen();
  EXPECT_FALSE(ui.isFullScreen());
  QLabel editor;
  EXPECT_EQ(ui.contactEditWidget(), nullptr);
  // The UI manager hands back the very pointer it was given; before that it has none.
  ui.setContactEditWidget(&editor);
  EXPECT_EQ(ui.contactEditWidget(), &editor);
}

}  // namespace
