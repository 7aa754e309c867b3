// The main window wires every menu, dock and toolbar to its part; the wiring is long but flat,
// and each part's own behaviour lives in its own class.
#include "host/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalMapper>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

#include "appcomm/app_comm_channel.h"
#include "dock_fitting.h"
#include "host/float_label.h"
#include "host/language_manager.h"
#include "host/tellur_application.h"
#include "host/vt_about_dialog.h"
#include "host/vt_app_comm_msg_handler.h"
#include "host/vt_gui_manager.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_settings_dlg.h"
#include "host/vt_shortcut_manager.h"
#include "host/vt_status_bar.h"
#include "host/welcome_dialog.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"
#include "widgets/vt_dock_widget.h"

namespace {

TellurApplication* app() { return TellurApplication::instance(); }

// Null while there is no application object or no GUI manager; callers test it before use.
VTGuiManager* guiManager() { return app() ? app()->guiManager() : nullptr; }

// The built-in layouts' stored names and the entry texts they are shown with.
struct BuiltInLayoutText {
  const char* name;
  const char* entry;
};
// The left text is compared with the stored name and must stay as it is; the right one is marked
// for translation here and translated when it is shown.
const BuiltInLayoutText kBuiltInLayoutTexts[] = {
    {"Full Function", QT_TRANSLATE_NOOP("MainWindow", "F&ull Function")},
    {"Editing", QT_TRANSLATE_NOOP("MainWindow", "&Editing")},
    {"Capture", QT_TRANSLATE_NOOP("MainWindow", "&Capture")},
    {"Replay and Demo", QT_TRANSLATE_NOOP("MainWindow", "&Replay and Demo")},
};

void openFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

// The capture form's tool bars; null without a form.
QToolBar* sceneToolBarOf(const tlsdk::ICaptureForm* form) {
  return form ? form->sceneToolBar() : nullptr;
}

QToolBar* captureToolBarOf(const tlsdk::ICaptureForm* form) {
  return form ? form->captureToolBar() : nullptr;
}

// The dialogs of the layout menu have a title bar with a close button and nothing else.
const Qt::WindowFlags kLayoutDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// How the delete dialog lists a layout entry: without its mnemonics and parenthesised parts.
QString plainEntryText(QString text) {
  // Turns "F&ull Function" into "Full Function", and a translated entry such as "Name(&N)" into
  // "Name".
  static const QRegularExpression decoration("\\([^)]*\\)|&");
  return text.remove(decoration);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // Builds the layout manager, the capture form and the menus, which the steps below rely on.
  initUi();
  registerShortcuts();
  OnTranslate();
  setAcceptDrops(true);
  // The window filters its own events, which is how eventFilter sees them with watched equal to
  // this.
  installEventFilter(this);
  if (app()) {
    // Style 0 is the entry that createWindowMenu checks at first.
    app()->SetStyleSheet(0);
    if (LanguageManager* languages = app()->languageManager()) {
      connect(languages, &LanguageManager::LanguageChanged, this, &MainWindow::OnTranslate);
    }
  }
}

// The guide's handler is not created as a child of this window, so it is deleted by hand.
MainWindow::~MainWindow() { forgetQuickStartGuide(); }

void MainWindow::initUi() {
  // Needed before createMenuBar, since the window menu lists the manager's layouts.
  if (!layoutManager_) {
    layoutManager_ = new VTLayoutManager(this);
    layoutManager_->initialize();
  }
  setObjectName("TellurMainWindow");
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size();
    // Two thirds of the screen: 1920 by 1080 gives 1280 by 720. A layout with a geometry of its
    // own replaces this size.
    resize(static_cast<int>(size.width() * 0.6666667f),
           static_cast<int>(size.height() * 0.6666667f));
  }
  // The corners go to the left and right areas, so side docks reach the full height and top and
  // bottom docks lie between them.
  setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

  const tlsdk::CaptureWorkflow* capture = app() ? &app()->captureWorkflow() : nullptr;
  // The form is optional. captureForm_ stays null without a workflow or a factory, and code that
  // uses it has to test for that.
  if (capture && capture->createForm) captureForm_ = capture->createForm(this);
  if (captureForm_) {
    captureForm_->setObjectName("BvhSceneWidget");
    setCentralWidget(captureForm_);
  }

  createMenuBar();

  statusBar_ = new VTStatusBar(this);
  setStatusBar(statusBar_);

  applyCurrentUserLayoutLater();
}

// Runs the setter at once, so the text is there from the start, and keeps it for OnTranslate to
// run again after a language change.
void MainWindow::addTextSetter(std::function<void()> setter) {
  setter();
  textSetters_.push_back(std::move(setter));
}

// The setter keeps the pointer and not a copy of the text, so sourceText must live as long as the
// window; string literals marked with QT_TR_NOOP do.
QAction* MainWindow::addTextAction(QMenu* menu, const char* sourceText) {
  QAction* action = menu->addAction(QString());
  addTextSetter([action, sourceText] { action->setText(MainWindow::tr(sourceText)); });
  return action;
}

QMenu* MainWindow::addTextMenu(QMenu* menu, const char* sourceText, const QString& objectName) {
  QMenu* sub = menu->addMenu(QString());
  // The name lets other code find the submenu with findChild; an empty one leaves it unnamed.
  if (!objectName.isEmpty()) sub->setObjectName(objectName);
  addTextSetter([sub, sourceText] { sub->setTitle(MainWindow::tr(sourceText)); });
  return sub;
}

void MainWindow::createMenuBar() {
  // Has to exist before the three calls below, which add their menus to it.
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName("MainMenuBar");
  createFileMenu();
  createWindowMenu();
  createHelpMenu();
  setMenuBar(menuBar_);
}

void MainWindow::createFileMenu() {
  fileMenu_ = menuBar_->addMenu(QString());
  fileMenu_->setObjectName("File");
  addTextSetter([this] { fileMenu_->setTitle(tr("&File")); });
  connect(addTextAction(fileMenu_, QT_TR_NOOP("&Open File...")), &QAction::triggered, this,
          &MainWindow::OnFileOpen);
  connect(addTextAction(fileMenu_, QT_TR_NOOP("Open &Directory...")), &QAction::triggered, this,
          &MainWindow::OnOpenDirectory);

  recentFileMenu_ = addTextMenu(fileMenu_, QT_TR_NOOP("Re&cent File"));
  // A mapper turns the click on an entry into the path set for that entry, so one slot serves the
  // whole menu.
  recentFileMapper_ = new QSignalMapper(this);
  connect(recentFileMapper_, &QSignalMapper::mappedString, this, &MainWindow::OnOpenRecentFile);
  recentDirectoryMenu_ = addTextMenu(fileMenu_, QT_TR_NOOP("Recent Di&rectory"));
  recentDirectoryMapper_ = new QSignalMapper(this);
  connect(recentDirectoryMapper_, &QSignalMapper::mappedString, this,
          &MainWindow::OnOpenRecentWorkDirectory);
  if (app() && app()->recentRecorder()) {
    connect(app()->recentRecorder(), &VTRecentRecorder::UpdateRecentFileMenu, this,
            &MainWindow::OnUpdateRecentFileMenu);
    connect(app()->recentRecorder(), &VTRecentRecorder::UpdateRecentWorkDirectoryMenu, this,
            &MainWindow::OnUpdateRecentWorkDirectoryMenu);
  }
  // The signals report later changes only, so both menus are filled once here from what the
  // recorder already holds.
  OnUpdateRecentFileMenu();
  OnUpdateRecentWorkDirectoryMenu();

  fileMenu_->addSeparator();
  connect(addTextAction(fileMenu_, QT_TR_NOOP("Se&ttings...")), &QAction::triggered, this,
          &MainWindow::OnSettings);
}

void MainWindow::createWindowMenu() {
  windowMenu_ = menuBar_->addMenu(QString());
  addTextSetter([this] { windowMenu_->setTitle(tr("Wi&ndow")); });

  // The style sheets are the expert's choice.
  if (app() && app()->isExpertMode()) {
    QMenu* styleMenu = addTextMenu(windowMenu_, QT_TR_NOOP("&Style"));
    auto* styleGroup = new QActionGroup(styleMenu);
    styleGroup->setExclusive(true);
    styleMapper_ = new QSignalMapper(this);
    connect(styleMapper_, &QSignalMapper::mappedInt, this, &MainWindow::OnStyle);
    const char* styles[] = {QT_TR_NOOP("&Dark"), QT_TR_NOOP("L&ight"), QT_TR_NOOP("&Simple")};
    // The index is the number handed to SetStyleSheet, so the order of the texts above decides
    // which style an entry selects.
    for (int style = 0; style < 3; ++style) {
      QAction* action = addTextAction(styleMenu, styles[style]);
      action->setCheckable(true);
      action->setChecked(style == 0);
      styleGroup->addAction(action);
      styleMapper_->setMapping(action, style);
      // The overload without arguments finds the action through sender(); the checked flag of
      // triggered is dropped.
      connect(action, &QAction::triggered, styleMapper_, qOverload<>(&QSignalMapper::map));
    }
  }

  layoutMenu_ = addTextMenu(windowMenu_, QT_TR_NOOP("&Layout"), "LayoutMenu");
  layoutGroup_ = new QActionGroup(layoutMenu_);
  layoutGroup_->setObjectName("LayoutActionGroup");
  layoutGroup_->setExclusive(true);
  layoutMapper_ = new QSignalMapper(this);
  connect(layoutMapper_, &QSignalMapper::mappedInt, this, &MainWindow::OnLayout);
  // This separator is the anchor for the layout entries: addLayoutAction inserts before it, so a
  // layout added later still lands below the existing ones and above the commands.
  layoutBeforeAction_ = layoutMenu_->addSeparator();
  layoutBeforeAction_->setObjectName("LayoutBeforeAction");
  for (const QVariant& id : layoutManager_->layoutIds()) {
    addLayoutAction(id.toInt(), id.toInt() == layoutManager_->currentLayoutId());
  }
  connect(addTextAction(layoutMenu_, QT_TR_NOOP("Re&set Current Layout")), &QAction::triggered,
          this, &MainWindow::OnResetCurrentLayout);
  connect(addTextAction(layoutMenu_, QT_TR_NOOP("&New Layout")), &QAction::triggered, this,
          &MainWindow::OnNewLayout);
  connect(addTextAction(layoutMenu_, QT_TR_NOOP("Dele&te Layout")), &QAction::triggered, this,
          &MainWindow::OnDeleteLayout);

  windowMenu_->addSeparator();
  addTextMenu(windowMenu_, QT_TR_NOOP("&Panels"), "dockPanels");
  windowMenu_->addSeparator();
  if (QToolBar* captureBar = captureToolBarOf(captureForm_)) {
    // The tool bar's own action follows its visibility, so no slot is needed to keep the check
    // mark right.
    windowMenu_->addAction(captureBar->toggleViewAction());
  }
  QAction* statusBarAction = addTextAction(windowMenu_, QT_TR_NOOP("Status &Bar"));
  statusBarAction->setObjectName("statusBarAction");
  statusBarAction->setCheckable(true);
  statusBarAction->setChecked(true);
  // Connected after setChecked, because the status bar is set later than the menus and statusBar()
  // would create a plain one if called now. As toggled also fires for setChecked, applyLayoutState
  // reaches OnStatusBar too, with the visibility the bar already has.
  connect(statusBarAction, &QAction::toggled, this, &MainWindow::OnStatusBar);
  windowMenu_->addSeparator();
  connect(addTextAction(windowMenu_, QT_TR_NOOP("Welco&me...")), &QAction::triggered, this,
          &MainWindow::ShowWelcome);
}

void MainWindow::createHelpMenu() {
  helpMenu_ = menuBar_->addMenu(QString());
  helpMenu_->setObjectName("Help");
  addTextSetter([this] { helpMenu_->setTitle(tr("&Help")); });
  QMenu* folders = addTextMenu(helpMenu_, QT_TR_NOOP("Open &Folder"));
  connect(addTextAction(folders, QT_TR_NOOP("Body &Size")), &QAction::triggered, this,
          &MainWindow::OnOpenBodies);
  connect(addTextAction(folders, QT_TR_NOOP("&Demo Files")), &QAction::triggered, this,
          &MainWindow::OnOpenDemoFile);
  QMenu* reset = addTextMenu(helpMenu_, QT_TR_NOOP("&Reset"));
  QAction* resetSettings = addTextAction(reset, QT_TR_NOOP("&Settings"));
  resetSettings->setObjectName("resetSettingsAction");
  connect(resetSettings, &QAction::triggered, this, &MainWindow::OnResetSettings);
  // The settings stay as they are while a recording runs.
  if (captureForm_) {
    // The action is the context object, so the connection ends with it.
    connect(captureForm_, &tlsdk::ICaptureForm::OnBeginRecord, resetSettings,
            [resetSettings] { resetSettings->setEnabled(false); });
    connect(captureForm_, &tlsdk::ICaptureForm::OnEndRecord, resetSettings,
            [resetSettings] { resetSettings->setEnabled(true); });
  }
  connect(addTextAction(reset, QT_TR_NOOP("&Layout")), &QAction::triggered, this,
          &MainWindow::OnResetLayout);
}

void MainWindow::registerShortcuts() {
  VTShortCutManager* shortcuts = app() ? app()->shortcutManager() : nullptr;
  // Without a manager the window has no layout shortcuts; the menu entries still work.
  if (!shortcuts) return;
  // The names are given as functions, so that they can be translated anew when asked for. The
  // slots are the ones the layout menu uses or build on them, which keeps both ways of switching
  // alike.
  shortcuts->addShortcut(
      this, [] { return tr("Next layout"); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
      this, SLOT(OnNextLayout()));
  shortcuts->addShortcut(
      this, [] { return tr("Previous layout"); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
      this, SLOT(OnPreviousLayout()));
  shortcuts->addShortcut(
      this, [] { return tr("Reset Current Layout"); },
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this, SLOT(OnResetCurrentLayout()));
}

void MainWindow::addLayoutAction(int id, bool checked) {
  auto* action = new QAction(layoutMenu_);
  action->setCheckable(true);
  // The id is kept twice: as the action's data for layoutAction and deleteLayoutEntry, and in the
  // mapper below for clicks.
  action->setData(id);
  setLayoutActionText(layoutManager_->layoutName(id), action);
  layoutGroup_->addAction(action);
  layoutMenu_->insertAction(layoutBeforeAction_, action);
  layoutMapper_->setMapping(action, id);
  connect(action, &QAction::triggered, layoutMapper_, qOverload<>(&QSignalMapper::map));
  // Comes after the action has joined the exclusive group, so checking it unchecks the former
  // entry. setChecked does not emit triggered, so no layout is switched here.
  action->setChecked(checked);
}

// A built-in layout, known by its exact stored name, gets a translated text that follows the
// language. Any other name was typed by the user and is shown as it is.
void MainWindow::setLayoutActionText(const QString& layoutName, QAction* action) {
  for (const BuiltInLayoutText& builtIn : kBuiltInLayoutTexts) {
    if (layoutName == builtIn.name) {
      const char* entry = builtIn.entry;
      addTextSetter([action, entry] { action->setText(MainWindow::tr(entry)); });
      return;
    }
  }
  action->setText(layoutName);
}

// Adds the entries that close the File and Help menus, so it has to be called after everything
// else has put its entries there.
void MainWindow::finishSetup() {
  fileMenu_->addSeparator();
  connect(addTextAction(fileMenu_, QT_TR_NOOP("&Exit")), &QAction::triggered, this,
          &MainWindow::OnExit);
  helpMenu_->addSeparator();
  connect(addTextAction(helpMenu_, QT_TR_NOOP("Working &Mode Reference Diagram...")),
          &QAction::triggered, this, &MainWindow::OnShowModeDiagram);
  connect(addTextAction(helpMenu_, QT_TR_NOOP("&Quick Start Guide...")), &QAction::triggered, this,
          &MainWindow::ShowQuickStartGuide);
  connect(addTextAction(helpMenu_, QT_TR_NOOP("&About...")), &QAction::triggered, this,
          &MainWindow::OnAbout);
  // Docks added since the window was built were not there for an earlier application, and
  // restoreState places only docks that exist.
  applyCurrentUserLayoutLater();
}

void MainWindow::reapplyLayout() { applyCurrentUserLayoutLater(); }

void MainWindow::applyCurrentUserLayoutLater() {
  // A delay of zero waits for the event loop, so the code now running can finish adding docks
  // first. The timer is bound to this window and is dropped if the window goes.
  QTimer::singleShot(0, this, [this] { applyCurrentUserLayout(); });
}

void MainWindow::applyCurrentUserLayout() {
  LayoutContent content;
  layoutManager_->loadCurrentUser(content);
  applyLayoutState(content);
}

// The entry in the window menu is made even without a capture form; only the placing of the bar
// needs one.
void MainWindow::addToolBar(QToolBar* toolBar) {
  windowMenu_->addAction(toolBar->toggleViewAction());
  if (captureForm_) captureForm_->SetSceneToolBar(toolBar);
}

void MainWindow::setFullScreen(bool on) {
  // Hiding, showing and the signal below can lead back here; a nested call returns without
  // touching the saved state.
  if (switchingFullScreen_) return;
  switchingFullScreen_ = true;
  fullScreen_ = on;
  if (on) {
    // Must come before anything is hidden: the captured state records what is visible, and it is
    // what leaving full screen brings back.
    captureLayoutState(fullScreenLayout_);
    menuBar()->hide();
    // Searches at all depths, so floating docks and docks inside other widgets go as well.
    for (QDockWidget* dock : findChildren<QDockWidget*>()) dock->hide();
    statusBar()->hide();
    if (QToolBar* bar = captureToolBarOf(captureForm_); bar && !bar->isHidden()) bar->hide();
    if (QToolBar* bar = sceneToolBarOf(captureForm_); bar && !bar->isHidden()) bar->hide();
    showFullScreen();
    // Created at the first use and then kept; showing it again restarts its timer.
    if (!floatLabel_) floatLabel_ = new FloatLabel(this);
    floatLabel_->show();
  } else {
    if (floatLabel_) floatLabel_->hide();
    // Back to a normal window first, so that the stored geometry applies to it; applyLayoutState
    // maximises it again if it was maximised before.
    showNormal();
    applyLayoutState(fullScreenLayout_);
  }
  // Sent while the guard is still set, so a receiver that calls setFullScreen directly has no
  // effect.
  emit OnFullScreen(on);
  switchingFullScreen_ = false;
}

void MainWindow::captureLayoutState(LayoutContent& content) {
  // isVisibleTo asks whether the bar would show with its window, so the answer holds even while
  // the window itself is hidden.
  content.bShowStatusBar = statusBar()->isVisibleTo(this);
  content.bShowMenu = menuBar()->isVisibleTo(this);
  QToolBar* sceneBar = sceneToolBarOf(captureForm_);
  content.bShowSceneViewToolbar = sceneBar && sceneBar->isVisibleTo(this);
  QToolBar* captureBar = captureToolBarOf(captureForm_);
  content.bShowCaptureToolbar = captureBar && captureBar->isVisibleTo(this);
  // A maximised window's rectangle is not its normal one; the content then keeps the geometry it
  // came with, and an empty one is skipped when applied.
  if (!isMaximized()) content.geometry = geometry();
  // Without the minimised bit, since a layout applied later would otherwise put the window away.
  content.windowState = static_cast<int>(windowState() & ~Qt::WindowMinimized);
  // The version 0 has to match the one in applyLayoutState, or restoreState refuses the data.
  content.mainWindowStatus = saveState(0);
  content.arrangedSize = QSize();  // arranged in this very window
}

// Puts the window into a stored state. The order matters: bars and geometry first, then the docks,
// then the sizes that depend on both, and the window state last. The menu bar is shown whatever
// bShowMenu holds.
void MainWindow::applyLayoutState(const LayoutContent& content) {
  statusBar()->setVisible(content.bShowStatusBar);
  if (menuBar()->isHidden()) menuBar()->show();
  if (QToolBar* bar = sceneToolBarOf(captureForm_)) bar->setVisible(content.bShowSceneViewToolbar);
  if (QToolBar* bar = captureToolBarOf(captureForm_)) bar->setVisible(content.bShowCaptureToolbar);
  // A content without a geometry leaves the window where it is.
  if (content.geometry.width() > 0 && content.geometry.height() > 0) {
    setGeometry(content.geometry);
  }
  // While the state is restored the docks' signals reach no one; every connection stays.
  const QList<VTDockWidget*> docks =
      findChildren<VTDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (VTDockWidget* dock : docks) dock->blockSignals(true);
  restoreState(content.mainWindowStatus, 0);
  for (VTDockWidget* dock : docks) {
    dock->blockSignals(false);
    // The change between floating and docked went unheard during the restore, so each dock is told
    // its present state by hand.
    dock->slotTopLevelChanged(dock->isFloating());
  }
  // Docks the modules placed side by side before any layout may have widened the window past its
  // screen; arranged as the layout says, it fits the screen again where its docks allow.
  if (const QScreen* screen = this->screen()) {
    // On a screen with 1920 by 1040 available, a window of 2100 by 900 becomes 1920 by 900. The
    // minimum size hint is applied last and so wins over the screen.
    const QSize bounded =
        size().boundedTo(screen->availableGeometry().size()).expandedTo(minimumSizeHint());
    if (bounded != size()) resize(bounded);
  }
  // A state arranged for another window size keeps its proportions in this window, and again
  // when a requested maximisation arrives later from the window system.
  fitDocksToSize(*this, content.arrangedSize, size());
  // Evaluated before the state is requested, because the request may take effect at once or only
  // later; resizeEvent does the second fit and clears the flag.
  maximizeFitPending_ = content.arrangedSize.isValid() &&
                        (content.windowState & Qt::WindowMaximized) && !isMaximized();
  setWindowState(Qt::WindowStates(content.windowState));
  if (auto* action = findChild<QAction*>("statusBarAction")) {
    // Brings the menu's check mark in line with the bar.
    action->setChecked(statusBar()->isVisibleTo(this));
  }
}

void MainWindow::saveCurrentLayout() {
  // In full screen the bars and docks are hidden, so the state captured on entering is stored in
  // place of the present one.
  if (fullScreen_) {
    layoutManager_->saveCurrentUser(fullScreenLayout_);
    return;
  }
  // Full screen reached by a way other than setFullScreen has no captured state; the window
  // returns to normal before it is measured.
  if (QWidget::isFullScreen()) showNormal();
  LayoutContent content;
  captureLayoutState(content);
  layoutManager_->saveCurrentUser(content);
}

void MainWindow::rebuildRecentMenu(QMenu* menu, QSignalMapper* mapper, const QStringList& entries) {
  // The mappings go first, while the actions still exist: clear() deletes the actions that belong
  // to the menu.
  for (QAction* action : menu->actions()) mapper->removeMappings(action);
  menu->clear();
  for (const QString& entry : entries) {
    QAction* action = menu->addAction(entry);
    mapper->setMapping(action, entry);
    connect(action, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
  }
}

void MainWindow::OnUpdateRecentFileMenu() {
  // Also called straight from createFileMenu, where there may be no recorder; the menu then stays
  // empty.
  if (!recentFileMenu_ || !recentFileMapper_ || !app() || !app()->recentRecorder()) return;
  rebuildRecentMenu(recentFileMenu_, recentFileMapper_, app()->recentRecorder()->recentFiles());
}

void MainWindow::OnUpdateRecentWorkDirectoryMenu() {
  if (!recentDirectoryMenu_ || !recentDirectoryMapper_ || !app() || !app()->recentRecorder()) {
    return;
  }
  rebuildRecentMenu(recentDirectoryMenu_, recentDirectoryMapper_,
                    app()->recentRecorder()->recentWorkDirectories());
}

void MainWindow::OnTranslate() {
  // Repeats the setters in the order they were added; entries named by the user have none and keep
  // their text.
  for (const auto& setter : textSetters_) setter();
}

void MainWindow::ShowWelcome() {
  auto* welcome = new WelcomeDialog(this);
  // The dialog is shown without waiting, so it cannot live on the stack; it deletes itself when
  // closed.
  welcome->setAttribute(Qt::WA_DeleteOnClose);
  welcome->show();
}

void MainWindow::OnFileOpen() {
  if (app()) app()->OpenFile(QString());
}

void MainWindow::OnOpenDirectory() {
  if (app()) app()->OpenDirectory();
}

void MainWindow::OnSettings() {
  VTSettingsDlg dialog(this);
  if (guiManager()) guiManager()->execModal(dialog);
}

// Goes through closeEvent, so leaving by the menu asks the same questions and saves the layout
// too.
void MainWindow::OnExit() { close(); }

void MainWindow::OnOpenRecentFile(const QString& path) {
  if (!app() || !app()->recentRecorder()) return;
  app()->recentRecorder()->recordOpenedFile(path, true);
  if (QFile::exists(path)) {
    app()->OpenFile(path);
  } else if (guiManager()) {
    guiManager()->messageBox(tr("This file does not exist."), 2);
  }
}

void MainWindow::OnOpenRecentWorkDirectory(const QString& dir) {
  if (app() && app()->recentRecorder()) app()->recentRecorder()->openWorkDirectory(dir, QString());
}

void MainWindow::OnStyle(int style) {
  if (app()) app()->SetStyleSheet(style);
}

// Stores the present arrangement under the layout being left, then loads and applies the chosen
// one. saveCurrentUser takes no id and goes by the manager's current layout, so the current id
// must change after it; changed earlier, the old arrangement would overwrite the new layout.
void MainWindow::OnLayout(int id) {
  LayoutContent current;
  captureLayoutState(current);
  layoutManager_->saveCurrentUser(current);
  LayoutContent target;
  layoutManager_->loadUser(id, target);
  applyLayoutState(target);
  layoutManager_->setCurrentLayoutId(id);
}

void MainWindow::OnResetSettings() {
  if (app()) app()->ResetSettings();
}

// Applies the default arrangement without storing it; it becomes the user's version at the next
// switch of layout or when the window closes.
void MainWindow::OnResetCurrentLayout() {
  LayoutContent content;
  layoutManager_->loadCurrentDefault(content);
  applyLayoutState(content);
}

QAction* MainWindow::layoutAction(int id) const {
  for (QAction* action : layoutGroup_->actions()) {
    if (action->data().toInt() == id) return action;
  }
  return nullptr;
}

void MainWindow::OnNextLayout() { switchLayoutBy(1); }

void MainWindow::OnPreviousLayout() { switchLayoutBy(-1); }

// Moves to the neighbouring layout in the manager's order and wraps at both ends. The sign of step
// alone counts; an unknown current layout leaves everything as it is.
void MainWindow::switchLayoutBy(int step) {
  const QList<QVariant> ids = layoutManager_->layoutIds();
  int position = -1;
  for (int i = 0; i < ids.size(); ++i) {
    if (ids[i].toInt() == layoutManager_->currentLayoutId()) position = i;
  }
  if (position < 0) return;
  const int count = ids.size();
  // Adding count - 1 steps back without a negative remainder: with four layouts, going back from
  // position 0 gives (0 + 3) % 4 = 3.
  const int id = ids[(position + (step > 0 ? 1 : count - 1)) % count].toInt();
  OnLayout(id);
  // A click checks its entry by itself; a switch by shortcut has to do it here.
  if (QAction* action = layoutAction(id)) action->setChecked(true);
}

void MainWindow::OnNewLayout() {
  QDialog dialog(this, kLayoutDialogFlags);
  dialog.setObjectName("NewLayoutDialog");
  dialog.setWindowTitle(tr("New Layout"));
  auto* row = new QHBoxLayout(&dialog);
  row->addWidget(new QLabel(tr("Name:"), &dialog));
  auto* name = new QLineEdit(&dialog);
  row->addWidget(name);
  auto* save = new QPushButton(tr("Save"), &dialog);
  save->setDefault(true);
  row->addWidget(save);
  connect(save, &QPushButton::clicked, &dialog, [&dialog, name] {
    // Spaces alone do not count as a name; the dialog then stays open for another try.
    if (name->text().trimmed().isEmpty()) {
      if (guiManager()) guiManager()->messageBox(tr("Please input a name."), 2, QString(), &dialog);
      return;
    }
    dialog.accept();
  });
  if (!guiManager() || guiManager()->execModal(dialog) != QDialog::Accepted) return;
  // The line edit belongs to the dialog, which is still alive here although it has closed.
  const QString layoutName = name->text().trimmed();
  if (layoutName.isEmpty()) return;
  LayoutContent content;
  // The new layout starts as a copy of what is on the screen, taken after the dialog has closed.
  captureLayoutState(content);
  const int id = layoutManager_->addLayout(layoutName, content);
  addLayoutAction(id, true);
}

void MainWindow::fillLayoutCombo(QComboBox* combo) const {
  combo->clear();
  for (QAction* action : layoutGroup_->actions()) {
    // The plain text is for reading; the full text travels as the item's data, because
    // deleteLayoutEntry compares with the action's own text.
    if (action->isVisible()) combo->addItem(plainEntryText(action->text()), action->text());
  }
}

void MainWindow::OnDeleteLayout() {
  QDialog dialog(this, kLayoutDialogFlags);
  dialog.setObjectName("DeleteLayoutDialog");
  dialog.setWindowTitle(tr("Delete Layout"));
  auto* column = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout();
  column->addLayout(row);
  row->addWidget(new QLabel(tr("Layouts:"), &dialog));
  auto* layouts = new QComboBox(&dialog);
  row->addWidget(layouts, 1);
  auto* remove = new QPushButton(tr("Delete"), &dialog);
  remove->setMinimumWidth(60);
  row->addWidget(remove);
  auto* ok = new QPushButton(tr("OK"), &dialog);
  ok->setMinimumWidth(60);
  column->addWidget(ok, 0, Qt::AlignRight);
  fillLayoutCombo(layouts);
  connect(remove, &QPushButton::clicked, &dialog, [this, &dialog, layouts] {
    // Deletes at once, not on OK, which merely closes the dialog. The list is then refilled, since
    // the chosen entry may be gone.
    deleteLayoutEntry(dialog, layouts->currentData().toString());
    fillLayoutCombo(layouts);
  });
  connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (guiManager()) guiManager()->execModal(dialog);
}

// Removes the layout whose entry has this text, both from the menu and from the manager. If it was
// the current one, the layout the manager now calls current is applied and checked.
void MainWindow::deleteLayoutEntry(QDialog& dialog, const QString& entryText) {
  QList<QAction*> visible;
  for (QAction* action : layoutGroup_->actions()) {
    if (action->isVisible()) visible.append(action);
  }
  // The last layout stays, so there is one to fall back on.
  if (visible.size() < 2) {
    if (guiManager()) {
      guiManager()->messageBox(tr("At least one layout is needed."), 2, QString(), &dialog);
    }
    return;
  }
  QAction* entry = nullptr;
  for (QAction* action : visible) {
    // If two entries share a text, the first in the group is taken.
    if (action->text() == entryText) {
      entry = action;
      break;
    }
  }
  if (!entry) return;
  // Read before the action is deleted; both values are needed afterwards.
  const bool wasCurrent = entry->isChecked();
  const int id = entry->data().toInt();
  layoutGroup_->removeAction(entry);
  layoutMapper_->removeMappings(entry);
  delete entry;
  layoutManager_->removeLayout(id);
  if (wasCurrent) {
    applyCurrentUserLayout();
    if (QAction* current = layoutAction(layoutManager_->currentLayoutId())) {
      current->setChecked(true);
    }
  }
}

void MainWindow::OnResetLayout() {
  // The stored layouts are removed before the manager is set up again and its current layout
  // applied.
  if (VTSettings* settings = VTSettings::application()) settings->remove("TELLUR_PRO_UILayout");
  if (!layoutManager_) layoutManager_ = new VTLayoutManager(this);
  layoutManager_->initialize();
  applyCurrentUserLayout();
  // actions() returns a list of its own, so entries can leave the group during the loop.
  for (QAction* action : layoutGroup_->actions()) {
    layoutGroup_->removeAction(action);
    layoutMapper_->removeMappings(action);
    delete action;
  }
  // Rebuilds the entries from the manager, which may hold other layouts than the menu did.
  for (const QVariant& id : layoutManager_->layoutIds()) {
    addLayoutAction(id.toInt(), id.toInt() == layoutManager_->currentLayoutId());
  }
}

void MainWindow::ShowQuickStartGuide() {
  // One guide at a time: while a handler exists, asking again does nothing.
  if (quickStartHandler_) return;
  AppCommChannel* channel = app() ? app()->appCommChannel() : nullptr;
  // No channel and a child that does not start both end in a null connection and the same message.
  AppCommChannel::Connection* connection = channel ? channel->StartChild("wizard") : nullptr;
  if (!connection) {
    if (guiManager()) guiManager()->messageBox(tr("Can't start quick start guide dialog."), 0);
    return;
  }
  auto* handler = new VtAppCommMsgHandler(connection);
  quickStartHandler_ = handler;
  // Closed comes from inside the handler's own message handling, and may come twice (the close
  // notice, then the disconnection): the handler goes with the next event loop, once.
  connect(handler, &BaseAppCommMsgHandler::Closed, this, [this, handler] {
    // A late notice from an earlier handler compares unequal and leaves a newly started guide
    // alone.
    if (quickStartHandler_ != handler) return;
    handler->deleteLater();
    quickStartHandler_ = nullptr;
  });
}

// Deletes at once, unlike the Closed handling, so it must not be called from inside the handler's
// own messages. Calling it without a guide is harmless.
void MainWindow::forgetQuickStartGuide() {
  delete quickStartHandler_;
  quickStartHandler_ = nullptr;
}

void MainWindow::OnOpenDemoFile() { openFolder(motionFilesDirectory()); }

void MainWindow::OnOpenBodies() { openFolder(bodiesDirectory()); }

void MainWindow::OnOpenBoneMapGenerator() {
  const tlsdk::CaptureWorkflow* capture = app() ? &app()->captureWorkflow() : nullptr;
  if (!guiManager() || !capture || !capture->createBoneMapGenerator) return;
  // The factory hands over the dialog, which is destroyed here once it has closed.
  const std::unique_ptr<QDialog> dialog = capture->createBoneMapGenerator();
  guiManager()->execModal(*dialog);
}

void MainWindow::OnShowModeDiagram() {
  if (!guiManager()) return;
  // app() needs no test of its own: a GUI manager was found through it just above.
  LanguageManager* languages = app()->languageManager();
  const bool chinese = languages && languages->currentLanguageCode() == "zh_cn";
  guiManager()->imageBox(
      chinese ? ":/pic/resources/pic/modeHint_zh_cn.jpg" : ":/pic/resources/pic/modeHint.png",
      tr("Working Mode Reference Diagram"));
}

void MainWindow::OnAbout() {
  VTAboutDialog dialog(this);
  if (guiManager()) guiManager()->execModal(dialog);
}

void MainWindow::OnStatusBar(bool visible) { statusBar()->setVisible(visible); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The signal is sent when Control is let go with no other modifier reported; with Shift still
    // down it is not. The event itself goes on to its usual handling.
    if (key->key() == Qt::Key_Control && key->modifiers() == Qt::NoModifier) emit sigCtrlKeyUp();
  }
  return QMainWindow::eventFilter(watched, event);
}

FloatLabel* MainWindow::fullScreenHint() const { return floatLabel_; }

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape comes here from the window itself or as the copy that FloatLabel posts. Outside full
  // screen it is left to the base class.
  if (event->key() == Qt::Key_Escape && fullScreen_ && !switchingFullScreen_) {
    setFullScreen(false);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// Asks before closing while a device is present, then says goodbye to the guide, stores the layout
// and accepts. Refusing leaves before anything is changed. A running recording gets its own
// question in place of the one about devices, and agreeing to it ends the recording first.
void MainWindow::closeEvent(QCloseEvent* event) {
  HostBackend* backend = app() ? app()->backend() : nullptr;
  if (backend && backend->hasDeviceActor() && guiManager()) {
    if (captureForm_ && captureForm_->IsRecording()) {
      if (guiManager()->messageBox(tr("Tellur is recording, will you save record and close?"), 1) ==
          QMessageBox::No) {
        event->ignore();
        return;
      }
      captureForm_->EndRecord();
    } else if (guiManager()->messageBox(tr("There are devices connected, close anyway?"), 1) ==
               QMessageBox::No) {
      event->ignore();
      return;
    }
  }
  // The close message needs the handler, so it is sent before the handler is deleted.
  if (quickStartHandler_) quickStartHandler_->SendClose();
  forgetQuickStartGuide();
  // Done once the close is certain, since it may take the window out of full screen.
  saveCurrentLayout();
  closing_ = 1;
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls() || data->urls().isEmpty()) return;
  // The first item decides. An address that is not a local file gives an empty path, which does
  // not exist and is refused; "walk.RAW" is accepted, as case does not count.
  const QFileInfo file(data->urls().first().toLocalFile());
  if (file.exists() && file.suffix().compare("raw", Qt::CaseInsensitive) == 0) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls() || data->urls().isEmpty() || !app()) return;
  app()->OpenFile(data->urls().first().toLocalFile());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Completes the fit that applyLayoutState left open when the window system maximised the window
  // later. The docks are scaled from the size before to the size now, so 200 becomes 300 when the
  // width grows from 1280 to 1920. The flag is cleared so that later resizing by the user is not
  // scaled as well.
  if (maximizeFitPending_ && isMaximized() && event->oldSize().isValid()) {
    maximizeFitPending_ = false;
    fitDocksToSize(*this, event->oldSize(), event->size());
  }
}

void MainWindow::changeEvent(QEvent* event) {
  // The hint's text is not among the text setters, so it is renewed here when Qt reports a new
  // language.
  if (event->type() == QEvent::LanguageChange && floatLabel_) floatLabel_->retranslateUi();
  QMainWindow::changeEvent(event);
}
