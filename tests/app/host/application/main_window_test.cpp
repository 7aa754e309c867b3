/*
 * Checks the main window and its layout manager: menus, stored layouts, capturing and applying a
 * window state, dropped files, the Ctrl key, closing and full screen. The tests act through Qt's
 * own routes, such as triggered actions and events sent to the window, and read the outcome from
 * widgets, the layout store or the calls the frame's backend records. The answer to a message box
 * is set with frame.answer before the action that asks. Where docking or geometry counts, pending
 * events are processed first so that the window has settled.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_layout_manager.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/dock_panel.h"
#include "widgets/vt_dock_widget.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;

// The entries of a menu as "text" lines, a separator as "-", a submenu's entries indented.
QStringList entries(const QMenu* menu, const QString& indent = QString()) {
  QStringList lines;
  for (QAction* action : menu->actions()) {
    // Skipping before the recursion drops a hidden action together with its whole submenu.
    if (!action->isVisible()) continue;
    lines << indent + (action->isSeparator() ? QString("-") : action->text());
    // Each level adds two blanks, so "&Dark" inside "&Style" becomes "  &Dark". A submenu without
    // visible actions adds nothing below its title.
    if (action->menu()) lines += entries(action->menu(), indent + "  ");
  }
  return lines;
}

// Looks only at the menu bar's own actions and compares titles with their "&", so the file menu is
// found as "&File".
QMenu* menuTitled(QMainWindow* window, const QString& title) {
  for (QAction* action : window->menuBar()->actions()) {
    if (action->text() == title) return action->menu();
  }
  return nullptr;
}

TEST(MainWindow, ObjectNamesAndMenus) {
  HostFrame frame;
  MainWindow* window = frame.window();
  EXPECT_EQ(window->objectName(), "TellurMainWindow");
  EXPECT_EQ(window->centralWidget()->objectName(), "BvhSceneWidget");
  EXPECT_EQ(window->menuBar()->objectName(), "MainMenuBar");
  for (const char* name : {"File", "Help", "LayoutMenu", "dockPanels"}) {
    EXPECT_NE(window->findChild<QMenu*>(name), nullptr) << name;
  }
  EXPECT_NE(window->findChild<QActionGroup*>("LayoutActionGroup"), nullptr);
  EXPECT_NE(window->findChild<QAction*>("LayoutBeforeAction"), nullptr);
  auto* statusBarAction = window->findChild<QAction*>("statusBarAction");
  ASSERT_NE(statusBarAction, nullptr);
  EXPECT_TRUE(statusBarAction->isCheckable());

  QStringList titles;
  for (QAction* action : window->menuBar()->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"&File", "Wi&ndow", "&Help"}));

  // The whole list is compared in order, so adding, moving or renaming an entry, or changing its
  // mnemonic, has to be matched here.
  EXPECT_EQ(entries(menuTitled(window, "&File")),
            (QStringList{"&Open File...", "Open &Directory...", "Re&cent File", "Recent Di&rectory",
                         "-", "Se&ttings...", "-", "&Exit"}));
  // The four entries below "&Layout", up to the indented separator, come from the stored layouts,
  // so this list holds only for a store with just the built-in ones.
  EXPECT_EQ(entries(menuTitled(window, "Wi&ndow")),
            (QStringList{"&Style", "  &Dark", "  L&ight", "&Layout", "  F&ull Function",
                         "  &Editing", "  &Capture", "  &Replay and Demo", "  -",
                         "  Re&set Current Layout", "  &New Layout", "  Dele&te Layout", "-",
                         "&Panels", "-", "Status &Bar", "-", "Welco&me..."}));
  EXPECT_EQ(entries(menuTitled(window, "&Help")),
            (QStringList{"Open &Folder", "  Body &Size", "  &Demo Files", "&Reset", "  &Settings",
                         "  &Layout", "-", "Working &Mode Reference Diagram...",
                         "&Quick Start Guide...", "&About..."}));
}

TEST(MainWindow, LayoutEntriesFollowTheLayoutManager) {
  HostFrame frame;
  auto* group = frame.window()->findChild<QActionGroup*>("LayoutActionGroup");
  // The size is asserted because the lines below index into the list.
  ASSERT_EQ(group->actions().size(), 4);
  EXPECT_TRUE(group->isExclusive());
  EXPECT_TRUE(group->actions()[0]->isChecked()) << "layout 0 is current on a fresh store";
  // trigger() takes the same path as a click. Position 2 stands for id 2 only because a fresh
  // store numbers its layouts 0 to 3 without gaps.
  group->actions()[2]->trigger();
  EXPECT_EQ(frame.window()->layoutManager()->currentLayoutId(), 2);
}

TEST(LayoutManager, FirstStartCreatesTheFourBuiltInLayouts) {
  HostFrame frame;
  VTSettings* store = frame.app()->settings();
  VTLayoutManager* layouts = frame.window()->layoutManager();
  EXPECT_EQ(layouts->layoutIds(), (QList<QVariant>{0, 1, 2, 3}));
  EXPECT_EQ(layouts->currentLayoutId(), 0);
  EXPECT_EQ(layouts->nextLayoutId(), 4);
  const char* names[] = {"Full Function", "Editing", "Capture", "Replay and Demo"};
  for (int id = 0; id < 4; ++id) {
    // Each layout has three branches in the store: property for its name, default for the state it
    // was made with, and user for the state as last saved.
    const QString group = QString("TELLUR_PRO_UILayout/layoutContent/%1/").arg(id);
    EXPECT_EQ(store->value(group + "property/layoutName").toString(), names[id]);
    for (const char* field : {"bShowCaptureToolbar", "bShowSceneViewToolbar", "bShowStatusBar",
                              "bShowMenu", "geometry", "windowState", "mainWindowStatus"}) {
      EXPECT_TRUE(store->contains(group + "default/" + field)) << id << field;
      EXPECT_TRUE(store->contains(group + "user/" + field)) << id << field;
    }
    LayoutContent state;
    layouts->loadDefault(id, state);
    // 2 is the value of Qt::WindowMaximized, so the built-in layouts open maximised.
    EXPECT_EQ(state.windowState, 2);
    EXPECT_FALSE(state.mainWindowStatus.isEmpty());
    // A bare window is enough for this check: restoreState verifies the format and the version,
    // here 0, and does not need the docks named in the state to exist.
    QMainWindow probe;
    EXPECT_TRUE(probe.restoreState(state.mainWindowStatus, 0)) << "a valid saved state " << id;
  }
}

TEST(LayoutManager, IdsAndCopies) {
  HostFrame frame;
  VTLayoutManager* layouts = frame.window()->layoutManager();
  LayoutContent content;
  // Turning the status bar off marks this content, so that the default copy made from it can be
  // recognised at the end of the test.
  content.bShowStatusBar = false;
  EXPECT_EQ(layouts->addLayout("Mine", content), 4);
  EXPECT_EQ(layouts->currentLayoutId(), 4);
  EXPECT_EQ(layouts->addLayout("Mine too", content), 5);
  EXPECT_EQ(layouts->layoutName(5), "Mine too");
  // An unknown id gives the text "Invalid" instead of an empty name.
  EXPECT_EQ(layouts->layoutName(17), "Invalid");

  // The list now holds 0 to 5. Removing 3 leaves 1 current; removing 1 itself hands over to 0, the
  // first in the list.
  layouts->setCurrentLayoutId(1);
  layouts->removeLayout(3);
  EXPECT_EQ(layouts->currentLayoutId(), 1) << "removing another id keeps the current one";
  layouts->removeLayout(1);
  EXPECT_EQ(layouts->currentLayoutId(), 0) << "removing the current id makes the first current";
  EXPECT_EQ(layouts->layoutIds(), (QList<QVariant>{0, 2, 4, 5}));

  layouts->setCurrentLayoutId(4);
  LayoutContent changed;
  changed.bShowMenu = false;
  // Writes only the user copy of the current id, 4. Loading both copies afterwards tells them
  // apart: the menu is off in the user copy, the status bar in the default one.
  layouts->saveCurrentUser(changed);
  LayoutContent user, byDefault;
  layouts->loadUser(4, user);
  layouts->loadDefault(4, byDefault);
  EXPECT_FALSE(user.bShowMenu);
  EXPECT_TRUE(byDefault.bShowMenu) << "the default copy is never touched";
  EXPECT_FALSE(byDefault.bShowStatusBar);

  // The properties written by saveCurrentUser come back in a new manager.
  VTLayoutManager reloaded;
  // The second manager reads the same store, so it must find the ids, the current one and the next
  // one as the first manager left them.
  reloaded.loadProperties();
  EXPECT_EQ(reloaded.layoutIds(), (QList<QVariant>{0, 2, 4, 5}));
  EXPECT_EQ(reloaded.currentLayoutId(), 4);
  // The freed ids 1 and 3 are not handed out again; the next id follows 5, the highest given so
  // far.
  EXPECT_EQ(reloaded.nextLayoutId(), 6);
}

TEST(MainWindow, LayoutSurvivesCaptureAndApply) {
  HostFrame frame;
  MainWindow* window = frame.window();
  // Qt finds a dock in a saved state by its object name, which the panel takes from this text.
  // Declared after the frame, the panel is destroyed before the window.
  tlsdk::DockPanel panel("SensorsManagerPanel");
  panel.setWidget(new QLabel("sensors"));
  window->addDockWidget(Qt::RightDockWidgetArea, panel.dockWidget());
  window->statusBar()->hide();
  QApplication::processEvents();
  LayoutContent saved;
  window->captureLayoutState(saved);
  EXPECT_FALSE(saved.bShowStatusBar);
  EXPECT_TRUE(saved.bShowMenu);
  EXPECT_TRUE(saved.bShowCaptureToolbar);

  // Area, visibility and status bar are all moved away from what was captured, so the checks below
  // pass only if applyLayoutState brings each one back.
  window->addDockWidget(Qt::LeftDockWidgetArea, panel.dockWidget());
  panel.dockWidget()->hide();
  window->statusBar()->show();
  window->applyLayoutState(saved);
  EXPECT_EQ(window->dockWidgetArea(panel.dockWidget()), Qt::RightDockWidgetArea);
  EXPECT_FALSE(panel.dockWidget()->isHidden());
  EXPECT_TRUE(window->statusBar()->isHidden());
  // The bar was hidden and shown directly, not through the menu, so the action's check mark has to
  // be brought in line when the state is applied.
  EXPECT_FALSE(window->findChild<QAction*>("statusBarAction")->isChecked());

  // The panel's listeners still hear the dock after the state was restored.
  struct Listener : tlsdk::DockPanel::IDelegate {
    int hidden = 0;
    void onPanelHidden(tlsdk::DockPanel*) override { ++hidden; }
  } listener;
  // Attached only after the restore, so that hides during it are not counted and exactly one is
  // expected.
  panel.addDelegate(&listener);
  panel.dockWidget()->hide();
  EXPECT_EQ(listener.hidden, 1);
  // The listener is destroyed before the panel, so it is taken off first to keep the panel from
  // calling a dead object.
  panel.removeDelegate(&listener);
}

TEST(MainWindow, DragAcceptsExistingRawFilesOnly) {
  HostFrame frame;
  const QDir dir = frame.scratch();
  // The suffix counts in either case, as "take.RAW" and "take.raw" show, but a raw path is refused
  // when no file exists there.
  const struct {
    QString path;
    bool accepted;
  } cases[] = {
      {makeFile(dir, "take.RAW"), true},
      {makeFile(dir, "take.raw"), true},
      {makeFile(dir, "take.bvh"), false},
      {dir.filePath("missing.raw"), false},
  };
  for (const auto& c : cases) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(c.path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event can only mean that the window accepted it.
    enter.setAccepted(false);
    QApplication::sendEvent(frame.window(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.path.toStdString();
  }
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(cases[0].path)});
  // Sent without a drag enter before it; the drop alone must hand the path to the backend.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.window(), &drop);
  EXPECT_EQ(frame.backend().calls.back(), "openRecording " + cases[0].path.toStdString());
}

TEST(MainWindow, ReleasingCtrlAloneSignalsOnce) {
  HostFrame frame;
  QSignalSpy spy(frame.window(), &MainWindow::sigCtrlKeyUp);
  // The modifiers as the platform reports them: held while the key went up, the key's own
  // included (QKeyEvent::modifiers leaves that one out again).
  const struct {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    int emitted;
  } cases[] = {
      {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 1},
      {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0},
      {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) {
    // The spy keeps collecting across cases, so it is emptied to count this event alone.
    spy.clear();
    // With Ctrl and Shift reported, Shift is still left once the key's own modifier is taken out,
    // so nothing is emitted. With Ctrl alone nothing is left and the signal goes out once.
    QKeyEvent event(c.type, c.key, c.modifiers);
    QApplication::sendEvent(frame.window(), &event);
    EXPECT_EQ(spy.count(), c.emitted) << c.key << " " << c.type;
  }
}

TEST(MainWindow, ClosingWithADeviceActorAsks) {
  HostFrame frame;
  frame.backend().deviceActor = true;
  frame.answer(QMessageBox::No);
  EXPECT_FALSE(frame.window()->close());
  EXPECT_EQ(frame.boxTexts(), QStringList{"There are devices connected, close anyway?"});
  // A refused close must leave the window as it was, with the flag at 0, so that a later attempt
  // starts afresh.
  EXPECT_EQ(frame.window()->isClosing(), 0);
  EXPECT_TRUE(frame.window()->isVisible());

  frame.answer(QMessageBox::Yes);
  EXPECT_TRUE(frame.window()->close());
  EXPECT_EQ(frame.window()->isClosing(), 1);
}

TEST(MainWindow, ClosingStoresTheLayout) {
  HostFrame frame;
  frame.window()->statusBar()->hide();
  EXPECT_TRUE(frame.window()->close());
  EXPECT_TRUE(frame.boxes().empty()) << "no device actor, no question";
  LayoutContent stored;
  // Reads the user copy of the current layout back from the manager. The bar was hidden directly,
  // so the value shows that closing captures the window's actual state.
  frame.window()->layoutManager()->loadCurrentUser(stored);
  EXPECT_FALSE(stored.bShowStatusBar);
}

// A dock panel of that name, docked in the area.
VTDockWidget* addPanel(MainWindow* window, const QString& name, Qt::DockWidgetArea area) {
  // The window is the dock's parent and deletes it, so tests may keep the returned pointer but
  // must not free it.
  auto* dock = new VTDockWidget(name, window);
  dock->setObjectName(name);
  window->addDockWidget(area, dock);
  return dock;
}

TEST(MainWindow, FullScreenHidesTheBarsAndBringsThemBack) {
  HostFrame frame;
  MainWindow* window = frame.window();
  VTDockWidget* dock = addPanel(window, "Panel", Qt::RightDockWidgetArea);
  QApplication::processEvents();
  // OnFullScreen is a signal and carries the new state as its first argument. The spy is set up
  // before the first switch so that it holds true, then false.
  QSignalSpy spy(window, &MainWindow::OnFullScreen);

  window->setFullScreen(true);
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_TRUE(window->menuBar()->isHidden());
  EXPECT_TRUE(window->statusBar()->isHidden());
  EXPECT_TRUE(dock->isHidden());
  EXPECT_TRUE(window->captureForm()->captureToolBar()->isHidden());

  window->setFullScreen(false);
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->menuBar()->isHidden());
  EXPECT_FALSE(window->statusBar()->isHidden());
  EXPECT_FALSE(dock->isHidden());
  EXPECT_FALSE(window->captureForm()->captureToolBar()->isHidden());
  // Asserted because the next lines index both recorded emissions.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_TRUE(spy[0][0].toBool());
  EXPECT_FALSE(spy[1][0].toBool());
}

TEST(MainWindow, LeavingFullScreenRestoresTheWindowAsItWas) {
  HostFrame frame;
  MainWindow* window = frame.window();
  VTDockWidget* shown = addPanel(window, "Shown", Qt::RightDockWidgetArea);
  VTDockWidget* hidden = addPanel(window, "Hidden", Qt::LeftDockWidgetArea);
  // One dock, the status bar and the capture toolbar are hidden beforehand, so that simply showing
  // everything on leaving full screen would fail.
  hidden->hide();
  window->statusBar()->hide();
  window->captureForm()->captureToolBar()->hide();
  const QRect geometry(40, 50, 700, 500);
  window->setGeometry(geometry);
  // Lets the new geometry take effect before the switch, since this is the state that has to come
  // back.
  QApplication::processEvents();

  window->setFullScreen(true);
  window->setFullScreen(false);
  // The window's return to its old geometry can depend on pending events, so they are handled
  // before the checks.
  QApplication::processEvents();
  EXPECT_FALSE(window->menuBar()->isHidden());
  EXPECT_FALSE(shown->isHidden());
  EXPECT_TRUE(hidden->isHidden()) << "a panel hidden before stays hidden";
  EXPECT_TRUE(window->statusBar()->isHidden()) << "so does the status bar";
  EXPECT_TRUE(window->captureForm()->captureToolBar()->isHidden());
  EXPECT_EQ(window->geometry(), geometry);
}

}  // namespace
