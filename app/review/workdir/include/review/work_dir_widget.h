// The working-directory browser: a tool bar above a two-column tree (base name, type) of the raw
// recordings of the work directory, and of their frame-state files when the user switches them
// on. It watches the folder and lists again on each event, follows the work directory, selects a
// recording as it appears or as its recording ends, and opens, renames, deletes and locates
// recordings. A recording is a set: .raw, .xml, .fcd and .avi of one base name; renaming and
// deleting act on the whole set, and never on the recording the play controller has open.
//
// GUI thread only: the folder watcher, the click timer, the tree's signals and the calls of the
// application and the play controller all come there.
#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "tlcore/solver/play_controller.h"
#include "tlsdk/tl_application.h"

class FileManagerLauncher;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

class WorkDirWidget : public QWidget,
                      public tlsdk::TLApplication::IDelegate,
                      public tlcore::solver::PlayController::IDelegate {
  Q_OBJECT

 public:
  // The settings key (outside "Modules/"): any value but 0 asks before deleting.
  static constexpr const char* kAskBeforeDeleteKey =
      "DirModule/{E7443E63-EC8D-4047-A6AA-7A3307968402}";
  static constexpr int kClickIntervalMs = 1000;

  // Over the process-wide play controller and the desktop's file manager.
  explicit WorkDirWidget(QWidget* parent = nullptr);
  // Over these; the controller outlives the widget, the launcher is owned (null: the desktop's).
  WorkDirWidget(QWidget* parent, tlcore::solver::PlayController* controller,
                std::unique_ptr<FileManagerLauncher> launcher);
  ~WorkDirWidget() override;

  // Selects the row of the file at that path (base name and extension, ignoring case).
  void selectFile(const QString& path);
  // The entries of the context menu for the current row; null without a current row.
  QMenu* buildContextMenu();

  // Application events.
  void onEndRecord(const QString& rawFilePath) override;
  void onLanguageChanged() override;
  void onWorkDirectoryChanged(const QString& absolutePath) override;
  // Play controller events.
  void OnFileOpening(const std::string& path, int kind, tlcore::solver::PlayController*) override;
  void OnFileOpened(const std::string& path, int kind, tlcore::solver::PlayController*) override;
  void OnFileOpenFailed(const std::string& path, int kind,
                        tlcore::solver::PlayController*) override;
  void OnFileClosing(int reason, tlcore::solver::PlayController*) override;

  QTreeWidget* tree() const { return tree_; }
  QToolBar* toolBar() const { return toolBar_; }
  QAction* fcdFilterAction() const { return fcdAction_; }
  QAction* rawFilterAction() const { return rawAction_; }
  QString openName() const { return openName_; }
  bool isClickTimerRunning() const { return clickTimer_.isActive(); }
  QStringList watchedDirectories() const { return watcher_.directories(); }

 signals:
  void sig_onTranslate();

 public slots:
  void onUpdateList();
  void onCheckRaw(bool checked);
  void onCheckFcd(bool checked);
  void onOpenFolder();
  void onOpenRawFilePropertyDlg();
  void onOpenFile();
  void onOpen();
  void onRename();
  void onDelete();
  void onOpenContainingFolder();
  void onDirFileChanged(const QString& path);
  void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);
  void on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
  void onIntervalClicked();
  void onItemChanged(QTreeWidgetItem* item, int column);
  void onItemEndEdit();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildToolBar();
  void prepareTree();
  void retranslate();
  QString workDirectory() const;
  // The rename and delete guard: the browser's own open name, or the play controller's open file.
  bool isOpenRecording(const QString& baseName) const;
  void warn(const QString& text);
  bool renameSet(const QString& oldName, const QString& newName);

  tlcore::solver::PlayController* controller_;
  std::unique_ptr<FileManagerLauncher> launcher_;
  QTreeWidget* tree_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  QAction* rawAction_ = nullptr;
  QAction* fcdAction_ = nullptr;
  QAction* openFileAction_ = nullptr;
  QAction* openFolderAction_ = nullptr;
  QAction* propertyAction_ = nullptr;
  QString openName_;
  bool rawFilter_ = true;
  bool fcdFilter_ = false;
  QTimer clickTimer_;
  bool doubleClicked_ = false;
  QTreeWidgetItem* editItem_ = nullptr;
  int editColumn_ = -1;
  QString changedText_;
  QString clickedName_;
  bool firstClick_ = true;
  QFileSystemWatcher watcher_;
  QStringList previousNames_;
  QString newName_;
};
