/*
 * Puts the framework on a hand-written application host, so that its traffic with the application
 * can be read directly. Requests go from the facade and its UI manager to StandInHost or
 * StandInForm, which log them or keep a state and give fixed answers. Events come back through the
 * callbacks that the facade leaves in connectEvents, and recording events through the form's own
 * signals. Where there is a host, it is declared before the facade, so the facade is destroyed
 * first and its host pointer stays valid.
 */
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlsdk/application_host.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/progress_bar.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "widgets/vt_dock_widget.h"

namespace {

using Calls = std::vector<std::string>;

// The framework's body sizes and device parameters live in the user's data folder: here one of the
// test's own, removed with it.
class TemporaryDataFolder : public ::testing::Environment {
 public:
  // Googletest runs this before the first test, so the variable is set before any facade exists.
  // Qt takes the user's data folder from XDG_DATA_HOME on Linux. The object is owned and deleted
  // by googletest after its registration below.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    qputenv("XDG_DATA_HOME", folder_.path().toLocal8Bit());
  }

 private:
  QTemporaryDir folder_;
};
::testing::Environment* const temporaryDataFolder =
    ::testing::AddGlobalTestEnvironment(new TemporaryDataFolder);

// A capture form that keeps its central widgets in a row and records the rest.
class StandInForm : public tlsdk::ICaptureForm {
 public:
  // A layout built on the form becomes the form's layout and its child, so it is not deleted here.
  StandInForm() : row_(new QHBoxLayout(this)) {}

  void SetSceneToolBar(QToolBar* toolBar) override { sceneBar_ = toolBar; }
  // Index 0 puts each new widget in front of the earlier ones.
  void InsertCentralWidget(QWidget* widget) override { row_->insertWidget(0, widget); }
  // Logs the request but raises no signal, so a test that wants the recording event must emit
  // OnBeginRecord itself.
  bool BeginRecord(const QString& path) override {
    calls.push_back("BeginRecord " + path.toStdString());
    return true;
  }
  void EndRecord() override { calls.push_back("EndRecord"); }
  bool IsRecording() const override { return false; }
  void ReconnectActor(tlcore::DeviceActor*) override { calls.push_back("ReconnectActor"); }
  void ZeroOutActor(tlcore::DeviceActor*) override { calls.push_back("ZeroOutActor"); }
  QToolBar* sceneToolBar() const override { return sceneBar_; }
  QToolBar* captureToolBar() const override { return nullptr; }

  QHBoxLayout* row() const { return row_; }
  Calls calls;

 private:
  QHBoxLayout* row_;
  QToolBar* sceneBar_ = nullptr;
};

// The application as the framework sees it: a main window with the stand-in form, and a log of
// every operation asked of it. The events it was given fire while their context lives.
class StandInHost : public tlsdk::IApplicationHost {
 public:
  // The window takes the form over here. The member initialisers have already run, so both exist
  // by this point.
  StandInHost() { window.setCentralWidget(form); }

  QMainWindow* mainWindow() override { return &window; }
  tlsdk::ICaptureForm* captureForm() override { return form; }
  HostBackend* backend() override { return &backend_; }
  void connectEvents(QObject* context, const tlsdk::ApplicationEvents& given) override {
    // One context and one set of callbacks are kept; a second call would replace them.
    eventContext = context;
    events = given;
  }
  void calibrate(tlcore::DeviceActor* actor) override {
    // A null actor is a valid request and means all of them.
    calls.push_back(actor ? "calibrate one" : "calibrate all");
  }
  QString openFile(const QString& path) override {
    calls.push_back("openFile " + path.toStdString());
    // An empty path stands for asking the user, and the fixed path plays the user's choice.
    return path.isEmpty() ? QString("/takes/asked.raw") : path;
  }
  QString workDirectory() override { return "/takes"; }
  void openWorkDirectory(const QString&, const QString&) override {}
  QString currentLanguage() override { return "English UnitedStates"; }
  QString currentLanguageCode() override { return "en_us"; }
  void addToolBar(QToolBar* toolBar) override {
    calls.push_back("addToolBar " + toolBar->objectName().toStdString());
  }
  void setFullScreen(bool on) override { fullScreen = on; }
  bool isFullScreen() override { return fullScreen; }
  QShortcut* addShortcut(QWidget* widget, std::function<QString()> description,
                         const QKeySequence& key) override {
    // The description is asked for at once, as the log needs its text now.
    calls.push_back("addShortcut " + description().toStdString() + " " +
                    key.toString().toStdString());
    // The shortcut is a child of the widget, which therefore owns it and lets a test find it with
    // findChild.
    return new QShortcut(key, widget);
  }
  int messageBox(const QString& text, int type, QWidget*) override {
    calls.push_back("messageBox " + std::to_string(type) + " " + text.toStdString());
    return 0x400;
  }
  void showStatusMessage(const QString& text, int level, bool, bool) override {
    calls.push_back("status " + std::to_string(level) + " " + text.toStdString());
  }
  void beginProgress() override { calls.push_back("beginProgress"); }
  void endProgress() override { calls.push_back("endProgress"); }
  void setProgressValue(int percent) override {
    calls.push_back("progress " + std::to_string(percent));
  }
  // Plays the user: answers every modal dialog with 7.
  int execModal(QDialog& dialog) override {
    calls.push_back("execModal " + dialog.objectName().toStdString());
    // The dialog is not shown and no event loop runs, so the call returns at once.
    return 7;
  }

  // Fires one of the events, as the application would, while its context lives.
  void raise(const std::function<void(const tlsdk::ApplicationEvents&)>& fire) const {
    // Works like a Qt connection with a context object: once the context is destroyed, the
    // callbacks, which may point into it, are left alone.
    if (eventContext) fire(events);
  }

  QMainWindow window;
  StandInForm* form = new StandInForm();  // owned by the window
  Calls calls;
  bool fullScreen = false;
  // A QPointer turns null by itself when the context is destroyed, which is what raise relies on.
  QPointer<QObject> eventContext;
  tlsdk::ApplicationEvents events;

 private:
  HostBackend backend_;
};

TEST(FrameworkOverAHost, TheUiManagerPlacesAndShowsThroughTheHost) {
  StandInHost host;
  tlsdk::TLApplication facade(tlsdk::standardModuleTable(), &host);
  // Constructing the facade is enough to make it the current instance, before initialize.
  ASSERT_EQ(tlsdk::TLApplication::instance(), &facade);
  ASSERT_EQ(facade.host(), &host);
  // Has to come before uiManager() is used.
  facade.initialize();
  tlsdk::TLUIManager* ui = facade.uiManager();
  ASSERT_NE(ui, nullptr);

  EXPECT_EQ(ui->mainWindow(), &host.window);
  EXPECT_EQ(ui->centralWidget(), host.form);
  auto* scene = new QLabel("scene");
  ui->addCentralWidget(scene);
  EXPECT_EQ(host.form->row()->itemAt(0)->widget(), scene);
  // May live on the stack, because this host just notes the name of a tool bar and does not take
  // it over.
  QToolBar bar;
  bar.setObjectName("SceneViewToolBar");
  ui->addToolBar(&bar);
  ui->enterFullScreen();
  EXPECT_TRUE(ui->isFullScreen());
  ui->exitFullScreen();
  EXPECT_FALSE(ui->isFullScreen());
  EXPECT_EQ(ui->showMessageBox("Saved.", 0), 0x400);
  ui->showStatusMessage("Reconnecting", 1, true, true);
  tlsdk::ProgressBar* progress = ui->beginProgress();
  // Reaches the host as 52, so the rounding happens in the framework, before a status bar is
  // involved.
  progress->setValue(53);
  ui->endProgress();
  int pressed = 0;
  ui->registerShortcut(tlsdk::Shortcut([&pressed] { ++pressed; }, host.form,
                                       [] { return QString("Full Screen"); },
                                       Qt::CTRL | Qt::Key_F));
  auto* shortcut = host.form->findChild<QShortcut*>();
  ASSERT_NE(shortcut, nullptr);
  // Emitted directly in place of a key press, so the test needs no active window.
  emit shortcut->activated();
  EXPECT_EQ(pressed, 1);

  tlsdk::DockPanel panel("Actors");
  // There is no addDockPanel here: setWidget alone creates the dock and gives it the host's window
  // as parent.
  panel.setWidget(new QLabel("actors"));
  EXPECT_EQ(panel.dockWidget()->parentWidget(), &host.window) << "docks belong to the window";

  EXPECT_EQ(host.calls, (Calls{"addToolBar SceneViewToolBar", "messageBox 0 Saved.",
                               "status 1 Reconnecting", "beginProgress", "progress 52",
                               "endProgress", "addShortcut Full Screen Ctrl+F"}));
}

TEST(FrameworkOverAHost, TheApplicationsOperationsAndEventsGoThroughTheHost) {
  StandInHost host;
  tlsdk::TLApplication facade(tlsdk::standardModuleTable(), &host);
  facade.initialize();
  EXPECT_EQ(facade.workDirectory(), "/takes");
  EXPECT_EQ(facade.currentLanguage(), "English UnitedStates");
  // The facade passes on an empty path, hence the log entry "openFile " with nothing behind the
  // space, and returns the path the host chose.
  EXPECT_EQ(facade.openFileWithDialog(), "/takes/asked.raw");
  EXPECT_TRUE(facade.openFile("/takes/a.raw"));
  facade.calibrate(nullptr);
  EXPECT_TRUE(facade.beginRecord("/takes/b.raw"));
  facade.endRecord();
  EXPECT_EQ(host.calls, (Calls{"openFile ", "openFile /takes/a.raw", "calibrate all"}));
  // Recording goes straight to the form, so it appears in the form's log and not in the host's.
  EXPECT_EQ(host.form->calls, (Calls{"BeginRecord /takes/b.raw", "EndRecord"}));

  struct Listener : tlsdk::TLApplication::IDelegate {
    void onFullScreenEntered() override { heard.push_back("fullScreenEntered"); }
    void onFullScreenExited() override { heard.push_back("fullScreenExited"); }
    void onBeginRecord(const QString& path) override {
      heard.push_back("beginRecord " + path.toStdString());
    }
    void onLanguageChanged() override { heard.push_back("languageChanged"); }
    void onWorkDirectoryChanged(const QString& path) override {
      heard.push_back("workDirectory " + path.toStdString());
    }
    Calls heard;
  } listener;
  facade.addDelegate(&listener);
  host.raise([](const tlsdk::ApplicationEvents& e) { e.fullScreen(true); });
  host.raise([](const tlsdk::ApplicationEvents& e) { e.fullScreen(false); });
  host.raise([](const tlsdk::ApplicationEvents& e) { e.languageChanged(); });
  // This event carries no path; the listener's "/takes" is what workDirectory() of the host
  // returns.
  host.raise([](const tlsdk::ApplicationEvents& e) { e.workDirectoriesChanged(); });
  // Recording is heard through the form's signal and not through the callbacks given to the host.
  emit host.form->OnBeginRecord("/takes/c.raw");
  EXPECT_EQ(listener.heard, (Calls{"fullScreenEntered", "fullScreenExited", "languageChanged",
                                   "workDirectory /takes", "beginRecord /takes/c.raw"}));

  // Unloaded, the facade hears the host no longer.
  facade.uninitialize();
  listener.heard.clear();
  // The context is gone after the unloading, so raise would fire nothing from here on. The form's
  // signal does not pass through it, hence the separate check below.
  EXPECT_EQ(host.eventContext, nullptr);
  emit host.form->OnBeginRecord("/takes/d.raw");
  EXPECT_TRUE(listener.heard.empty());
  // The listener is declared after the facade and dies first, so it must be off the list by then.
  facade.removeDelegate(&listener);
}

// A facade with no application behind it does nothing and says so.
TEST(FrameworkOverAHost, WithoutAHostNothingHappens) {
  tlsdk::TLApplication facade;
  facade.initialize();
  EXPECT_EQ(facade.host(), nullptr);
  EXPECT_TRUE(facade.workDirectory().isEmpty());
  EXPECT_FALSE(facade.openFile("/takes/a.raw"));
  EXPECT_FALSE(facade.beginRecord("/takes/a.raw"));
  EXPECT_EQ(facade.currentLanguage(), "");
  EXPECT_EQ(facade.currentLanguageCode(), "");
  tlsdk::TLUIManager* ui = facade.uiManager();
  // The UI manager exists even without a host, so a module may call it without a check; its
  // answers are then null, 0 or false.
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->mainWindow(), nullptr);
  EXPECT_EQ(ui->centralWidget(), nullptr);
  EXPECT_EQ(ui->showMessageBox("Saved.", 0), 0);
  EXPECT_FALSE(ui->isFullScreen());
}

// A module's dialog runs through the host's modal runner, and the language code is the host's.
TEST(FrameworkOverAHost, DialogsRunThroughTheHostsModalRunner) {
  StandInHost host;
  // A default-made table will do, since the dialog needs no module, but initialize must still run
  // to provide the UI manager.
  tlsdk::TLApplication facade(tlsdk::ModuleTable(), &host);
  facade.initialize();
  QDialog dialog;
  dialog.setObjectName("moduleDialog");
  // The dialog's result comes back from the host unchanged.
  EXPECT_EQ(facade.uiManager()->execModal(dialog), 7);
  EXPECT_EQ(host.calls, Calls{"execModal moduleDialog"});
  EXPECT_EQ(facade.currentLanguageCode(), "en_us");
}

}  // namespace
