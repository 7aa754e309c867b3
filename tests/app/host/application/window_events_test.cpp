// The main window's events and menus as the user meets them: closing, Escape and
// the full-screen hint, the layout keys, the language change, the recording lock of the settings
// reset and the expert's style menu; and the layout manager's store.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include "host/float_label.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_layout_manager.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/application_host.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/tl_application.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;

// A capture form whose recordings need nothing but the stand-in backend's device actor, so that
// the window's own handling of a running recording can be driven: the real form asks the solver
// layer, which these tests do not run.
class StandInForm : public tlsdk::ICaptureForm {
 public:
  using tlsdk::ICaptureForm::ICaptureForm;
  void SetSceneToolBar(QToolBar*) override {}
  void InsertCentralWidget(QWidget*) override {}
  // Refuses while a recording runs or the backend has no device actor. The flag and path are set
  // before the record state changes and the signal goes out, so a slot that asks IsRecording() in
  // answer already gets true.
  bool BeginRecord(const QString& path) override {
    tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
    if (recording_ || !framework->host()->backend()->hasDeviceActor()) return false;
    recording_ = true;
    path_ = path;
    framework->setRecordState(1);
    emit OnBeginRecord(path);
    return true;
  }
  // Does nothing without a running recording, so OnEndRecord comes once for each OnBeginRecord. As
  // in BeginRecord, the flag changes first; path_ keeps its value, so the closing signal carries
  // the path the recording began with.
  void EndRecord() override {
    if (!recording_) return;
    recording_ = false;
    tlsdk::TLApplication::instance()->setRecordState(0);
    emit OnEndRecord(path_);
  }
  bool IsRecording() const override { return recording_; }
  void ReconnectActor(tlcore::DeviceActor*) override {}
  void ZeroOutActor(tlcore::DeviceActor*) override {}
  QToolBar* sceneToolBar() const override { return nullptr; }
  QToolBar* captureToolBar() const override { return nullptr; }

 private:
  bool recording_ = false;
  QString path_;
};

// Installs the stand-in form's workflow while it lives; the program's comes back after.
struct StandInWorkflow {
  StandInWorkflow() : saved(TellurApplication::instance()->captureWorkflow()) {
    tlsdk::CaptureWorkflow workflow = saved;
    workflow.createForm = [](QWidget* parent) -> tlsdk::ICaptureForm* {
      return new StandInForm(parent);
    };
    TellurApplication::instance()->setCaptureWorkflow(workflow);
  }
  ~StandInWorkflow() { TellurApplication::instance()->setCaptureWorkflow(saved); }
  tlsdk::CaptureWorkflow saved;
};

// A catalogue that writes the texts of one context (every context when none is named) in
// capitals: a language the test can read.
class Shouting : public QTranslator {
 public:
  explicit Shouting(const char* context = nullptr) : context_(context) {}
  // A QTranslator with no catalogue loaded counts as empty, and Qt announces no language change
  // when an empty one is installed.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    // A null string means "not translated here": Qt goes on to the next translator and at last to
    // the source text. The context is compared by content, since equal literals need not share an
    // address.
    if (context_ != nullptr && QByteArray(context) != context_) return QString();
    // Mark-up and mnemonics pass through as well: "<h1>" becomes "<H1>", and "Wi&ndow" becomes
    // "WI&NDOW" with its ampersand in place.
    return QString(source).toUpper();
  }

 private:
  // Not owned and not copied: the string must outlive the translator, as the tests' literals do.
  const char* context_;
};

// The recording rows also have a device actor, yet expect one question: the recording question
// takes the place of the one about devices. A refused close leaves the window visible and a
// running recording untouched.
TEST(WindowEvents, Closing) {
  const QString devices = "There are devices connected, close anyway?";
  const QString recording = "Tellur is recording, will you save record and close?";
  const struct {
    const char* name;
    bool deviceActor;
    bool recordingRuns;
    int answer;  // 0: none asked
    QStringList asked;
    bool closes;
    bool recordingEnds;
  } cases[] = {
      {"no device actor", false, false, 0, {}, true, false},
      {"a device actor, No", true, false, QMessageBox::No, {devices}, false, false},
      {"a device actor, Yes", true, false, QMessageBox::Yes, {devices}, true, false},
      {"recording, No", true, true, QMessageBox::No, {recording}, false, false},
      {"recording, Yes", true, true, QMessageBox::Yes, {recording}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInWorkflow standIn;
    HostFrame frame;
    // Set before BeginRecord, which returns false without a device actor.
    frame.backend().deviceActor = c.deviceActor;
    tlsdk::ICaptureForm* form = frame.window()->captureForm();
    if (c.recordingRuns) {
      ASSERT_TRUE(form->BeginRecord(frame.scratch().filePath("take.raw")));
      ASSERT_TRUE(form->IsRecording());
    }
    if (c.answer != 0) frame.answer(c.answer);
    // Boxes are compared from this count on, so one shown before close() cannot be mistaken for
    // its question.
    const int before = frame.boxTexts().size();
    EXPECT_EQ(frame.window()->close(), c.closes);
    EXPECT_EQ(frame.boxTexts().mid(before), c.asked);
    EXPECT_EQ(frame.window()->isClosing(), c.closes ? 1 : 0);
    EXPECT_EQ(frame.window()->isVisible(), !c.closes);
    if (c.recordingRuns) {
      // The form is still read after an accepted close: closing hides the window but does not
      // delete it or its form.
      EXPECT_EQ(!form->IsRecording(), c.recordingEnds);
    }
    // Needed for the "recording, No" row. The record state lives in the application-wide
    // TLApplication instance and would otherwise still be set when the next row builds its frame.
    if (form->IsRecording()) form->EndRecord();
  }
}

// Delivers the key press straight to the receiver, before returning, whichever widget has the
// focus.
void pressEscape(QObject* receiver) {
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(receiver, &escape);
}

TEST(WindowEvents, EscapeLeavesFullScreenOnly) {
  HostFrame frame;
  MainWindow* window = frame.window();
  pressEscape(window);
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->menuBar()->isHidden()) << "outside full screen nothing special";

  window->setFullScreen(true);
  ASSERT_TRUE(window->isFullScreen());
  pressEscape(window);
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->menuBar()->isHidden());
  EXPECT_FALSE(window->statusBar()->isHidden());
  EXPECT_FALSE(window->captureForm()->captureToolBar()->isHidden());

  // With the hint focused: the hint passes the key on to the window.
  window->setFullScreen(true);
  FloatLabel* hint = window->fullScreenHint();
  ASSERT_NE(hint, nullptr);
  pressEscape(hint);
  EXPECT_TRUE(window->isFullScreen()) << "posted, not yet delivered";
  // Delivers just the key presses waiting for the window, so the change seen next comes from the
  // key the hint posted.
  QCoreApplication::sendPostedEvents(window, QEvent::KeyPress);
  EXPECT_FALSE(window->isFullScreen());
}

TEST(WindowEvents, ClosingInFullScreenStoresTheLayoutFromBefore) {
  HostFrame frame;
  MainWindow* window = frame.window();
  // Two bars are hidden and the menu bar is left visible, so the stored values can tell the
  // earlier layout from the full-screen one, where the menu bar is hidden.
  window->statusBar()->hide();
  window->captureForm()->captureToolBar()->hide();
  QApplication::processEvents();
  window->setFullScreen(true);
  ASSERT_TRUE(window->close());
  LayoutContent stored;
  window->layoutManager()->loadCurrentUser(stored);
  EXPECT_FALSE(stored.bShowStatusBar);
  EXPECT_FALSE(stored.bShowCaptureToolbar);
  EXPECT_TRUE(stored.bShowMenu) << "the menu bar as it was before, not hidden by full screen";
  // Tests the one bit, so the other window state flags may have any value.
  EXPECT_NE(stored.windowState & Qt::WindowFullScreen, Qt::WindowFullScreen);
}

TEST(WindowEvents, TheFullScreenHint) {
  HostFrame frame;
  MainWindow* window = frame.window();
  window->setFullScreen(true);
  FloatLabel* hint = window->fullScreenHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), "<h1>Press \"ESC\" to exit full screen.</h1>");
  EXPECT_TRUE(hint->windowFlags() & Qt::Tool);
  EXPECT_TRUE(hint->windowFlags() & Qt::FramelessWindowHint);
  const int first = hint->hideTimerId();
  EXPECT_NE(first, 0);

  // Leaving and coming back within the two seconds: hidden, then shown with a fresh timer.
  window->setFullScreen(false);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(hint->hideTimerId(), 0);
  window->setFullScreen(true);
  EXPECT_EQ(window->fullScreenHint(), hint) << "made once";
  EXPECT_TRUE(hint->isVisible());
  // Checked only for being set, not for differing from the first id, because Qt may hand out a
  // released timer id again.
  EXPECT_NE(hint->hideTimerId(), 0);
  // Timer events are sent by hand, so the test need not wait. An id 1000 above the running one
  // stands for a foreign timer, which the hint has to tell apart from its own.
  QTimerEvent other(hint->hideTimerId() + 1000);
  QApplication::sendEvent(hint, &other);
  EXPECT_TRUE(hint->isVisible()) << "another timer hides nothing";
  QTimerEvent due(hint->hideTimerId());
  QApplication::sendEvent(hint, &due);
  EXPECT_FALSE(hint->isVisible()) << "two seconds after it showed";
  EXPECT_EQ(hint->hideTimerId(), 0);
  EXPECT_TRUE(window->isFullScreen()) << "the window stays in full screen";

  // A new language: the new text, at the old place.
  hint->show();
  const QPoint place = hint->pos();
  Shouting shouting("FloatLabel");
  QCoreApplication::installTranslator(&shouting);
  // Qt posts the language change to the top-level widgets, so the hint keeps its old text until
  // the posted events are delivered. The same holds after the translator is removed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  EXPECT_EQ(hint->text(), "<H1>PRESS \"ESC\" TO EXIT FULL SCREEN.</H1>");
  EXPECT_EQ(hint->pos(), place);
  // The label is resized to fit the new text while its position stays.
  EXPECT_EQ(hint->size(), hint->sizeHint());
  QCoreApplication::removeTranslator(&shouting);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  window->setFullScreen(false);
}

QActionGroup* layoutGroup(MainWindow* window) {
  return window->findChild<QActionGroup*>("LayoutActionGroup");
}

// Gives the id held in the checked action's data, or -1 when no action is checked; 0 cannot mean
// "none", as it is a layout's id.
int checkedLayout(MainWindow* window) {
  QAction* checked = layoutGroup(window)->checkedAction();
  return checked ? checked->data().toInt() : -1;
}

// Removing 4 leaves the ids 0, 1, 2, 3 and 5. From 3, next goes to 5 over the gap and then wraps
// to 0; previous wraps back to 5, then goes to 3 and 2. Each step starts from the layout the one
// before it selected, so the order of the rows matters.
TEST(WindowEvents, TheLayoutKeysWrapAroundTheIdsThatAreLeft) {
  HostFrame frame;
  MainWindow* window = frame.window();
  VTLayoutManager* layouts = window->layoutManager();
  LayoutContent content;
  window->captureLayoutState(content);
  ASSERT_EQ(layouts->addLayout("Four", content), 4);
  ASSERT_EQ(layouts->addLayout("Five", content), 5);
  layouts->removeLayout(4);
  // Sets the starting point explicitly, since adding a layout also makes it the current one.
  layouts->setCurrentLayoutId(3);
  const struct {
    bool next;
    int layout;
  } steps[] = {{true, 5}, {true, 0}, {false, 5}, {false, 3}, {false, 2}};
  for (const auto& s : steps) {
    if (s.next) {
      window->OnNextLayout();
    } else {
      window->OnPreviousLayout();
    }
    EXPECT_EQ(layouts->currentLayoutId(), s.layout);
  }
  // An id that is no longer listed: nothing happens.
  layouts->setCurrentLayoutId(4);
  window->OnNextLayout();
  EXPECT_EQ(layouts->currentLayoutId(), 4);
  EXPECT_NE(checkedLayout(window), -1);
}

TEST(WindowEvents, ANewLanguageRetitlesAllButTheUsersLayoutNames) {
  HostFrame frame;
  MainWindow* window = frame.window();
  Shouting shouting("MainWindow");
  QCoreApplication::installTranslator(&shouting);
  // Called directly, so the new titles are there at once, without delivering posted events.
  window->OnTranslate();
  QStringList titles;
  for (QAction* action : window->menuBar()->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"&FILE", "WI&NDOW", "&HELP"}));
  QStringList layouts;
  for (QAction* action : layoutGroup(window)->actions()) layouts << action->text();
  // Only the first four entries are compared, the built-in layouts; what follows them in the group
  // is not part of this check.
  EXPECT_EQ(layouts.mid(0, 4),
            (QStringList{"F&ULL FUNCTION", "&EDITING", "&CAPTURE", "&REPLAY AND DEMO"}));
  QMenu* file = window->findChild<QMenu*>("File");
  EXPECT_EQ(file->actions().first()->text(), "&OPEN FILE...");
  EXPECT_EQ(file->actions().last()->text(), "&EXIT");
  QCoreApplication::removeTranslator(&shouting);
  // Retitling has to start from the source texts, not from those on show, or the capitals would
  // stay once the translator is gone.
  window->OnTranslate();
  EXPECT_EQ(file->actions().first()->text(), "&Open File...");
}

TEST(WindowEvents, AUsersLayoutNameIsNotTranslated) {
  HostFrame frame;
  MainWindow* window = frame.window();
  auto* action = new QAction(window);
  window->setLayoutActionText("my layout", action);
  // Without a context it capitalises whatever is looked up, so a user's name sent through
  // translation would come back as "MY LAYOUT".
  Shouting shouting;
  QCoreApplication::installTranslator(&shouting);
  window->OnTranslate();
  EXPECT_EQ(action->text(), "my layout");
  QCoreApplication::removeTranslator(&shouting);
  window->OnTranslate();
}

TEST(WindowEvents, TheSettingsResetIsGreyedWhileRecording) {
  StandInWorkflow standIn;
  HostFrame frame;
  auto* reset = frame.window()->findChild<QAction*>("resetSettingsAction");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->text(), "&Settings");
  EXPECT_TRUE(reset->isEnabled());
  tlsdk::ICaptureForm* form = frame.window()->captureForm();
  frame.backend().deviceActor = true;
  ASSERT_TRUE(form->BeginRecord(frame.scratch().filePath("take.raw")));
  // Checked right after BeginRecord, with no event processing between: the action has to follow
  // the recording within the call itself.
  EXPECT_FALSE(reset->isEnabled());
  form->EndRecord();
  EXPECT_TRUE(reset->isEnabled());
}

// Searches by the untranslated title, so it finds the menu only while no translator changes that
// text. Returns null when there is no such menu.
QMenu* styleMenu(MainWindow* window) {
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    if (menu->title() == "&Style") return menu;
  }
  return nullptr;
}

TEST(WindowEvents, TheStyleMenuIsTheExperts) {
  TellurApplication* app = TellurApplication::instance();
  {
    HostFrame frame;
    EXPECT_EQ(styleMenu(frame.window()), nullptr) << "outside expert mode";
  }
  // Has to precede the frame, whose start reads the command line; the frame above has its own
  // scope so that it is gone by then.
  app->setCommandLine({"prog", QString("-") + TellurApplication::kExpertOption});
  {
    HostFrame frame;
    QMenu* menu = styleMenu(frame.window());
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) {
      entries << action->text();
      EXPECT_TRUE(action->isCheckable());
    }
    EXPECT_EQ(entries, (QStringList{"&Dark", "L&ight", "&Simple"}));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // Kept for comparison, so that switching back must restore exactly this sheet.
    const QString dark = app->styleSheet();
    menu->actions()[1]->trigger();
    EXPECT_NE(app->styleSheet(), dark);
    EXPECT_FALSE(app->styleSheet().isEmpty());
    EXPECT_FALSE(menu->actions()[0]->isChecked()) << "one style at a time";
    menu->actions()[2]->trigger();
    EXPECT_TRUE(app->styleSheet().isEmpty()) << "simple: no style sheet";
    menu->actions()[0]->trigger();
    EXPECT_EQ(app->styleSheet(), dark);
  }
  // The application object outlives the test, so the expert option is taken back for the tests
  // that follow.
  app->setCommandLine({});
}

// The layout manager's store, from a fresh store on.
TEST(LayoutStore, PropertiesIdsAndCopies) {
  HostFrame frame;
  VTSettings* store = frame.app()->settings();
  const QString properties = "TELLUR_PRO_UILayout/layoutProperty/";
  VTLayoutManager layouts;
  layouts.initialize();
  EXPECT_EQ(layouts.layoutIds(), (QList<QVariant>{0, 1, 2, 3})) << "a store holding the frame's";

  // Removes the whole group, so the next manager finds no list, ids or contents and has to build
  // the four layouts itself.
  store->remove("TELLUR_PRO_UILayout");
  VTLayoutManager fresh;
  fresh.initialize();
  EXPECT_EQ(fresh.layoutIds(), (QList<QVariant>{0, 1, 2, 3}));
  EXPECT_EQ(fresh.currentLayoutId(), 0);
  EXPECT_EQ(fresh.nextLayoutId(), 4);
  EXPECT_FALSE(store->contains(properties + "allLayouts")) << "written at a switch or the end";
  for (int id = 0; id < 4; ++id) {
    LayoutContent byDefault, user;
    fresh.loadDefault(id, byDefault);
    fresh.loadUser(id, user);
    EXPECT_EQ(byDefault.mainWindowStatus, user.mainWindowStatus);
    EXPECT_EQ(byDefault.windowState, user.windowState);
  }

  LayoutContent content;
  // The steps build on each other. An added layout becomes the current one; removing 2 leaves 5
  // current, while removing 5, the current one, falls back to 0.
  const struct {
    const char* step;
    int added;    // -1: none
    int removed;  // -1: none
    int current;
    QList<QVariant> ids;
  } steps[] = {
      {"add to a fresh store", 4, -1, 4, {0, 1, 2, 3, 4}},
      {"add again", 5, -1, 5, {0, 1, 2, 3, 4, 5}},
      {"remove another", -1, 2, 5, {0, 1, 3, 4, 5}},
      {"remove the current", -1, 5, 0, {0, 1, 3, 4}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.added >= 0) {
      EXPECT_EQ(fresh.addLayout("Mine", content), s.added);
    }
    if (s.removed >= 0) fresh.removeLayout(s.removed);
    EXPECT_EQ(fresh.currentLayoutId(), s.current);
    EXPECT_EQ(fresh.layoutIds(), s.ids);
    // Adding and removing change the manager's list in memory only; the stored list is still
    // absent after each step.
    EXPECT_FALSE(store->contains(properties + "allLayouts"));
  }
  EXPECT_EQ(fresh.layoutName(5), "Mine") << "a removed layout's content stays in the store";

  // The user copy changes, the default copy never; saving the user copy writes the properties.
  LayoutContent changed;
  changed.bShowStatusBar = false;
  changed.geometry = QRect(10, 20, 300, 200);
  // Layout 0 is current after the last step, so this writes the user copy of 0, the one read back
  // below.
  fresh.saveCurrentUser(changed);
  LayoutContent user, byDefault;
  fresh.loadUser(0, user);
  fresh.loadDefault(0, byDefault);
  EXPECT_FALSE(user.bShowStatusBar);
  EXPECT_EQ(user.geometry, QRect(10, 20, 300, 200));
  EXPECT_TRUE(byDefault.bShowStatusBar);
  EXPECT_EQ(byDefault.geometry, QRect(0, 0, 0, 0));
  // Ids are not reused: 4 and 5 were given out, so the next is 6 although 4 is now the highest
  // listed.
  EXPECT_EQ(store->value(properties + "nextId").toInt(), 6);
  EXPECT_EQ(store->value(properties + "currentId").toInt(), 0);

  // What a missing field reads: all bars shown, maximised, no dock state, no name.
  LayoutContent missing;
  // No layout was ever given the id 42, so each field read here comes from its fallback.
  fresh.loadUser(42, missing);
  EXPECT_TRUE(missing.bShowMenu && missing.bShowStatusBar && missing.bShowCaptureToolbar &&
              missing.bShowSceneViewToolbar);
  // Qt::WindowMaximized has the value 2.
  EXPECT_EQ(missing.windowState, 2);
  EXPECT_TRUE(missing.mainWindowStatus.isEmpty());
  EXPECT_EQ(fresh.layoutName(42), "Invalid");
}

}  // namespace
