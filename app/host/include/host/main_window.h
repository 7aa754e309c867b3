// The main window every module docks into: the capture form in the centre (made by the capture
// workflow the program installs on the application object), the menu bar with its File, Window
// and Help menus, the status bar, and the window layouts. The framework reaches it
// through the UI manager; the application object drives its set-up and start.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <vector>

#include "host/vt_layout_manager.h"
#include "tlsdk/capture_form.h"

class FloatLabel;
class QActionGroup;
class QComboBox;
class QDialog;
class QMenu;
class QSignalMapper;
class QToolBar;
class VTStatusBar;
class VtAppCommMsgHandler;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Called by the application object once the modules are loaded: the last File and Help entries,
  // then (from the event loop) the current layout's user state.
  void finishSetup();
  // From the event loop: applies the current layout's user state again, so that docks created
  // during start-up take their saved places.
  void reapplyLayout();

  // The tool bar's toggle goes into the Window menu and the tool bar to the top of the capture
  // form.
  void addToolBar(QToolBar* toolBar);
  // Hides the bars and docks and shows the window full screen with its hint (gone after two
  // seconds), or brings back the state saved on entering. Ignored while a switch is in progress.
  void setFullScreen(bool on);
  bool isFullScreen() const { return fullScreen_; }
  int isClosing() const { return closing_; }

  void captureLayoutState(LayoutContent& content);
  void applyLayoutState(const LayoutContent& content);
  // Stores the window as the current layout's user state (the state before full screen while in
  // it).
  void saveCurrentLayout();
  // The built-in layouts' names get their translated entry texts; any other name shows as stored.
  void setLayoutActionText(const QString& layoutName, QAction* action);

  // The capture workflow's form at the centre; null when the program installed none.
  tlsdk::ICaptureForm* captureForm() const { return captureForm_; }
  VTLayoutManager* layoutManager() const { return layoutManager_; }
  // The hint shown on entering full screen; null before the first time.
  FloatLabel* fullScreenHint() const;
  // The running quick-start guide's handler; null when none runs.
  VtAppCommMsgHandler* quickStartHandler() const { return quickStartHandler_; }

 signals:
  void OnFullScreen(bool entered);
  void sigCtrlKeyUp();

 public slots:
  void OnUpdateRecentFileMenu();
  void OnUpdateRecentWorkDirectoryMenu();
  void OnTranslate();
  // Starts the quick-start guide "wizard" from the program's folder, unless it runs already.
  void ShowQuickStartGuide();
  void ShowWelcome();
  void OnFileOpen();
  void OnOpenDirectory();
  void OnSettings();
  void OnExit();
  void OnOpenRecentFile(const QString& path);
  void OnOpenRecentWorkDirectory(const QString& dir);
  void OnStyle(int style);
  void OnLayout(int id);
  // Asks for a name and adds the window as it is now as a new layout, made current.
  void OnNewLayout();
  // Lets the user delete layouts, all but the last.
  void OnDeleteLayout();
  void OnResetSettings();
  // Forgets every layout and brings back the four built-in ones.
  void OnResetLayout();
  void OnOpenDemoFile();
  void OnOpenBodies();
  void OnOpenBoneMapGenerator();
  void OnShowModeDiagram();
  void OnAbout();
  void OnStatusBar(bool visible);
  // The layout after or before the current one in the layout list, wrapping around.
  void OnNextLayout();
  void OnPreviousLayout();
  // The current layout's built-in state.
  void OnResetCurrentLayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape leaves full screen.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Completes the fitting of a restored layout once a maximisation it asked for arrives.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void initUi();
  void createMenuBar();
  void createFileMenu();
  void createWindowMenu();
  void createHelpMenu();
  void addLayoutAction(int id, bool checked);
  void registerShortcuts();
  void switchLayoutBy(int step);
  // The layout entry of an id among the entries of the layout group; null when none.
  QAction* layoutAction(int id) const;
  void applyCurrentUserLayout();
  // The visible layout entries as the delete dialog lists them.
  void fillLayoutCombo(QComboBox* combo) const;
  void deleteLayoutEntry(QDialog& dialog, const QString& entryText);
  void forgetQuickStartGuide();
  void applyCurrentUserLayoutLater();
  // Creates a menu entry whose text is set, now and on every language change, by retranslate.
  QAction* addTextAction(QMenu* menu, const char* sourceText);
  QMenu* addTextMenu(QMenu* menu, const char* sourceText, const QString& objectName = QString());
  void addTextSetter(std::function<void()> setter);
  void rebuildRecentMenu(QMenu* menu, QSignalMapper* mapper, const QStringList& entries);

  tlsdk::ICaptureForm* captureForm_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentFileMenu_ = nullptr;
  QMenu* recentDirectoryMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QMenu* layoutMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QActionGroup* layoutGroup_ = nullptr;
  QAction* layoutBeforeAction_ = nullptr;
  QSignalMapper* recentFileMapper_ = nullptr;
  QSignalMapper* recentDirectoryMapper_ = nullptr;
  QSignalMapper* styleMapper_ = nullptr;
  QSignalMapper* layoutMapper_ = nullptr;
  VTStatusBar* statusBar_ = nullptr;
  VTLayoutManager* layoutManager_ = nullptr;
  LayoutContent fullScreenLayout_;
  bool switchingFullScreen_ = false;
  bool fullScreen_ = false;
  // A restored layout arranged for another size asked for a maximised window that has not come yet.
  bool maximizeFitPending_ = false;
  std::vector<std::function<void()>> textSetters_;
  int closing_ = 0;
  QPointer<FloatLabel> floatLabel_;                   // deletes itself when closed
  VtAppCommMsgHandler* quickStartHandler_ = nullptr;  // owned; no parent
};
