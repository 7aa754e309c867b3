/*
 * Shows the recordings of the work directory as tree rows and turns clicks, menu entries and
 * folder events into file operations. onUpdateList rebuilds the rows from disk and notes a name
 * that was not listed before; folder events, filter changes, deletes and set renames all lead to
 * it. A rebuild deletes the rows, so no row pointer may be kept across it. A rename runs in steps:
 * onRename opens the editor, onItemChanged keeps the changed text, and onItemEndEdit checks it and
 * moves the files. isOpenRecording guards both renaming and deleting.
 */
#include "review/work_dir_widget.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "review/delete_tip_dialog.h"
#include "review/file_manager_launcher.h"
#include "review/vt_raw_file_info_dlg.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/ui_manager.h"
#include "widgets/qwidget_ex.h"

namespace ts = tlcore::solver;

namespace {

// The companion files of a recording, in the order a rename moves them.
const char* const kSetExtensions[] = {"fcd", "xml", "avi", "raw"};

tlsdk::TLUIManager* uiManager() {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  return app != nullptr ? app->uiManager() : nullptr;
}

// The application's store when there is one, else a store of the same name.
template <typename Use>
auto withSettings(Use use) {
  // The fallback store lives only for this call, so the callable must not hand out a reference or
  // pointer into it.
  if (VTSettings* store = VTSettings::application()) return use(*store);
  VTSettings store;
  return use(store);
}

}  // namespace

WorkDirWidget::WorkDirWidget(QWidget* parent)
    : WorkDirWidget(parent, ts::PlayController::GetInstance(), nullptr) {}

WorkDirWidget::WorkDirWidget(QWidget* parent, ts::PlayController* controller,
                             std::unique_ptr<FileManagerLauncher> launcher)
    : QWidget(parent), controller_(controller), launcher_(std::move(launcher)) {
  if (!launcher_) launcher_ = std::make_unique<DesktopFileManagerLauncher>();
  if (objectName().isEmpty()) setObjectName(QStringLiteral("WorkDirWidget"));
  auto* grid = new QGridLayout(this);
  grid->setObjectName(QStringLiteral("gridLayout"));
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* container = new QWidgetEx(this);
  container->setObjectName(QStringLiteral("widget"));
  grid->addWidget(container, 0, 0);
  tree_ = new QTreeWidget(container);
  // connectSlotsByName matches this object name against the on_treeWidget_ slots; with another
  // name the clicks would no longer arrive.
  tree_->setObjectName(QStringLiteral("treeWidget"));

  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->addDelegate(this);
  if (controller_ != nullptr) controller_->AddDelegate(this);

  clickTimer_.setSingleShot(false);
  clickTimer_.setInterval(kClickIntervalMs);
  buildToolBar();
  prepareTree();
  auto* column = new QVBoxLayout(container);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(toolBar_);
  column->addWidget(tree_);
  setStyleSheet(QStringLiteral("QTreeWidget::item{height:20px}"));
  // Needs the tool bar's actions and the tree, so it runs after buildToolBar and prepareTree.
  retranslate();

  onUpdateList();
  const QString dir = workDirectory();
  if (!dir.isEmpty() && QDir(dir).exists()) watcher_.addPath(dir);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &WorkDirWidget::onDirFileChanged);
  connect(&clickTimer_, &QTimer::timeout, this, &WorkDirWidget::onIntervalClicked);
  // The end of editing is taken from the delegate, since the tree's itemChanged tells only that a
  // text changed, not that the editor closed.
  connect(tree_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          &WorkDirWidget::onItemEndEdit);
  QMetaObject::connectSlotsByName(this);
}

WorkDirWidget::~WorkDirWidget() {
  // Both registrations are undone here, or a later event would call into a destroyed widget.
  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->removeDelegate(this);
  if (controller_ != nullptr) controller_->RemoveDelegate(this);
}

void WorkDirWidget::buildToolBar() {
  toolBar_ = new QToolBar(tr("Working Directory Tool Bar"), this);
  toolBar_->setObjectName(QStringLiteral("toolbar_WorkDirectory"));
  toolBar_->setIconSize(QSize(24, 24));
  filterButton_ = new QToolButton(toolBar_);
  filterButton_->setIcon(
      QIcon(QStringLiteral(":/toolbar/resources/toolbar/WorkDirectory/Filter.png")));
  filterButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  filterButton_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* filters = new QMenu(filterButton_);
  rawAction_ = filters->addAction(tr("raw"));
  rawAction_->setCheckable(true);
  rawAction_->setChecked(rawFilter_);
  // The entry is shown ticked but cannot be switched off by the user, so the .raw files stay
  // listed.
  rawAction_->setEnabled(false);
  // Connected after setChecked, so that setting the initial tick does not already trigger a
  // listing.
  connect(rawAction_, &QAction::toggled, this, &WorkDirWidget::onCheckRaw);
  fcdAction_ = filters->addAction(tr("fcd"));
  fcdAction_->setCheckable(true);
  fcdAction_->setChecked(fcdFilter_);
  connect(fcdAction_, &QAction::toggled, this, &WorkDirWidget::onCheckFcd);
  filterButton_->setMenu(filters);
  // With MenuButtonPopup the arrow opens the filter menu, while a click on the button itself lists
  // the folder again.
  connect(filterButton_, &QToolButton::clicked, this, &WorkDirWidget::onUpdateList);
  toolBar_->addWidget(filterButton_);
  openFileAction_ = toolBar_->addAction(
      QIcon(QStringLiteral(":/toolbar/resources/toolbar/WorkDirectory/OpenFile.png")),
      tr("Open File..."), this, &WorkDirWidget::onOpenFile);
  openFolderAction_ = toolBar_->addAction(
      QIcon(QStringLiteral(":/toolbar/resources/toolbar/WorkDirectory/OpenFolder.png")),
      tr("Open Folder..."), this, &WorkDirWidget::onOpenFolder);
  propertyAction_ = toolBar_->addAction(
      QIcon(QStringLiteral(":/toolbar/resources/toolbar/WorkDirectory/raw_file_detail.png")),
      tr("Open Raw File Property Dialog..."), this, &WorkDirWidget::onOpenRawFilePropertyDlg);
}

void WorkDirWidget::prepareTree() {
  // Sorting stays on while onUpdateList adds rows, so a row may move as soon as its name is set.
  // Code there must hold the row by pointer, not by index.
  tree_->setSortingEnabled(true);
  tree_->sortByColumn(0, Qt::AscendingOrder);
  tree_->setColumnCount(2);
  connect(tree_, &QTreeWidget::itemChanged, this, &WorkDirWidget::onItemChanged);
}

void WorkDirWidget::retranslate() {
  setWindowTitle(tr("Form"));
  tree_->setHeaderLabels({tr("File Name"), tr("Type")});
  openFileAction_->setText(tr("Open File..."));
  openFolderAction_->setText(tr("Open Folder..."));
  propertyAction_->setText(tr("Open Raw File Property Dialog..."));
}

QString WorkDirWidget::workDirectory() const {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  return app != nullptr ? app->workDirectory() : QString();
}

// Checks two sources, because openName_ is set only for recordings opened from this tree, while
// the controller also knows files opened another way.
bool WorkDirWidget::isOpenRecording(const QString& baseName) const {
  if (!openName_.isEmpty() && baseName == openName_) return true;
  if (controller_ == nullptr || controller_->GetFileKind() == ts::PlayController::kNoFile) {
    return false;
  }
  std::string open;
  controller_->GetFilePath(open);
  if (open.empty()) return false;
  const QFileInfo openFile(QFile::decodeName(open.c_str()));
  const QFileInfo here(QDir(workDirectory()).filePath(baseName + QStringLiteral(".raw")));
  // Plain absolute paths are compared first; canonical paths then catch the same file reached
  // through a symbolic link. Both files must exist for that second test, since canonicalFilePath
  // is empty for a missing file and two missing files would compare equal.
  return openFile.absoluteFilePath() == here.absoluteFilePath() ||
         (openFile.exists() && here.exists() &&
          openFile.canonicalFilePath() == here.canonicalFilePath());
}

void WorkDirWidget::warn(const QString& text) {
  // Without a UI manager the message is dropped, and callers carry on as if it had been shown.
  if (tlsdk::TLUIManager* ui = uiManager()) ui->showMessageBox(text, 2, nullptr);
}

void WorkDirWidget::onUpdateList() {
  const QString dir = workDirectory();
  // An empty path must be caught first, because QDir takes it as the process's current directory.
  // On either condition the rows already listed stay as they are.
  if (dir.isEmpty() || !QDir(dir).exists()) return;
  newName_.clear();
  previousNames_.clear();
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    previousNames_ << tree_->topLevelItem(i)->text(0);
  }
  // Cleared together with the rows, since clear() deletes the item editItem_ may point to. A click
  // or editor end that comes later then finds null instead of a dead row.
  editItem_ = nullptr;
  editColumn_ = -1;
  tree_->clear();
  QStringList filters;
  if (rawFilter_) filters << QStringLiteral("*.raw");
  if (fcdFilter_) filters << QStringLiteral("*.fcd");
  // An empty filter list would make QDir return every file, so with both filters off the result is
  // set to empty here.
  const QFileInfoList entries =
      filters.isEmpty() ? QFileInfoList()
                        : QDir(dir).entryInfoList(filters, QDir::Files | QDir::NoSymLinks);
  for (const QFileInfo& entry : entries) {
    const QString fileName = entry.fileName();
    // Splits at the last dot, so "a.b.raw" gives the base name "a.b" and the type "raw".
    const int dot = fileName.lastIndexOf('.');
    if (dot < 0) continue;
    const QString base = fileName.left(dot);
    // Filled once in the tree, so that every change reaches onItemChanged as the user's do.
    auto* row = new QTreeWidgetItem(tree_);
    row->setText(0, base);
    row->setText(1, fileName.mid(dot + 1).toLower());
    // Keeps the name as it is on disk. Editing changes only the shown text, and onItemEndEdit
    // reads the old name from here.
    row->setData(0, Qt::UserRole, base);
    row->setToolTip(0, base);
  }
  // Runs over the sorted tree, so with several new names the last row wins: if a and b were listed
  // and c and d appear, newName_ becomes d. It stays empty when nothing was added.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    const QString base = tree_->topLevelItem(i)->text(0);
    if (!previousNames_.contains(base)) newName_ = base;
  }
}

void WorkDirWidget::onCheckRaw(bool checked) {
  rawFilter_ = checked;
  onUpdateList();
}

void WorkDirWidget::onCheckFcd(bool checked) {
  fcdFilter_ = checked;
  onUpdateList();
}

void WorkDirWidget::onDirFileChanged(const QString& /*path*/) {
  onUpdateList();
  // Moves the selection only when a name appeared. The .raw is what gets selected, so a new name
  // that has only an .fcd file matches no row and selects nothing.
  if (!newName_.isEmpty()) {
    selectFile(QDir(workDirectory()).filePath(newName_ + QStringLiteral(".raw")));
  }
}

// Takes the name between the last slash and the last dot: "/data/Take.1.raw" has them at 5 and 12,
// so mid(6, 6) gives "Take.1" and the extension is "raw". A path without a slash or a dot is
// ignored, and so is one that matches no row.
void WorkDirWidget::selectFile(const QString& path) {
  const int slash = path.lastIndexOf('/');
  const int dot = path.lastIndexOf('.');
  if (path.isEmpty() || slash < 0 || dot < 0) return;
  const QString base = path.mid(slash + 1, dot - slash - 1);
  const QString extension = path.mid(dot + 1);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    if (row->text(0).compare(base, Qt::CaseInsensitive) == 0 &&
        row->text(1).compare(extension, Qt::CaseInsensitive) == 0) {
      tree_->setCurrentItem(row);
      row->setSelected(true);
      tree_->scrollToItem(row, QAbstractItemView::EnsureVisible);
      return;
    }
  }
}

// Opens nothing itself; it sets a flag that the next itemClicked consumes. Stopping the timer
// keeps the pending first click from timing out in between.
void WorkDirWidget::on_treeWidget_itemDoubleClicked(QTreeWidgetItem* /*item*/, int /*column*/) {
  clickTimer_.stop();
  doubleClicked_ = true;
}

// Tells opening from renaming by the clicks' timing. A first click stores the row, column and name
// and starts the timer; a second one on the same cell before the timeout starts a rename. Without
// a double click, clicks at 0 and 600 ms rename, while at 0 and 1200 ms the second counts as a
// first again.
void WorkDirWidget::on_treeWidget_itemClicked(QTreeWidgetItem* item, int column) {
  if (doubleClicked_) {
    doubleClicked_ = false;
    firstClick_ = true;
    onOpen();
    return;
  }
  if (firstClick_) {
    editItem_ = item;
    editColumn_ = column;
    clickTimer_.start(kClickIntervalMs);
    firstClick_ = false;
    clickedName_ = item != nullptr ? item->text(0) : QString();
    return;
  }
  clickTimer_.stop();
  firstClick_ = true;
  // If a listing ran between the two clicks, editItem_ is null and the comparison fails, so a
  // rebuilt row never starts a rename by accident.
  if (clickedName_ != openName_ && item == editItem_ && column == editColumn_ && item != nullptr &&
      !isOpenRecording(item->text(0))) {
    onRename();
  }
}

void WorkDirWidget::onIntervalClicked() {
  firstClick_ = true;
  // The timer repeats, so it has to be stopped here to fire once per first click.
  clickTimer_.stop();
}

// The menu is a child of this widget and is new on each call; a caller that wants it gone sooner
// must delete it. Open is offered for .raw rows only, and Rename and Delete are left out for the
// open recording.
QMenu* WorkDirWidget::buildContextMenu() {
  QTreeWidgetItem* row = tree_->currentItem();
  if (row == nullptr) return nullptr;
  auto* menu = new QMenu(this);
  if (row->text(1).compare(QStringLiteral("raw"), Qt::CaseInsensitive) == 0) {
    menu->addAction(tr("Open"), this, &WorkDirWidget::onOpen);
    menu->addSeparator();
  }
  if (!isOpenRecording(row->text(0))) {
    menu->addAction(tr("Rename"), this, &WorkDirWidget::onRename);
    menu->addAction(tr("Delete"), this, &WorkDirWidget::onDelete);
  }
  menu->addSeparator();
  menu->addAction(tr("Open containing folder..."), this, &WorkDirWidget::onOpenContainingFolder);
  return menu;
}

void WorkDirWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = buildContextMenu();
  if (menu == nullptr) return;
  // popup() returns at once, so the menu cannot live on the stack and deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void WorkDirWidget::onOpen() {
  QTreeWidgetItem* row = tree_->currentItem();
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  if (row == nullptr || app == nullptr || controller_ == nullptr) return;
  const QString base = row->text(0);
  const QString type = row->text(1);
  if (!controller_->IsSupportedFile(type.toStdString())) return;
  // openName_ is set only after a successful open. Setting it after the call also matters because
  // OnFileClosing clears it, and a closing event raised while openFile runs would otherwise wipe
  // the new name.
  if (app->openFile(QDir(workDirectory()).filePath(base + '.' + type))) {
    clickedName_ = base;
    openName_ = base;
  }
}

void WorkDirWidget::onOpenFile() {
  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->openFileWithDialog();
}

void WorkDirWidget::onOpenFolder() { launcher_->openUrl(QUrl::fromLocalFile(workDirectory())); }

void WorkDirWidget::onOpenContainingFolder() {
  QTreeWidgetItem* row = tree_->currentItem();
  if (row == nullptr) return;
  launcher_->showItem(QDir(workDirectory()).filePath(row->text(0) + QStringLiteral(".raw")));
}

void WorkDirWidget::onOpenRawFilePropertyDlg() {
  VTRawFileInfoDlg dialog(this);
  dialog.setModal(true);
  dialog.showForDirectory(workDirectory());
  if (tlsdk::TLUIManager* ui = uiManager()) {
    ui->execModal(dialog);
  } else {
    dialog.exec();
  }
}

void WorkDirWidget::onRename() {
  QTreeWidgetItem* row = tree_->currentItem();
  // Asked here as well as by the menu and the click handler, because this is a public slot that
  // can be reached without them.
  if (row == nullptr || isOpenRecording(row->text(0))) return;
  editItem_ = row;
  // Tree items are not editable by default, so editItem would refuse the row without this flag.
  // onItemEndEdit takes the flag off again once the text has passed its checks, so that rows are
  // edited only through this method.
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  tree_->editItem(row, 0);
}

void WorkDirWidget::onItemChanged(QTreeWidgetItem* item, int column) {
  if (item != nullptr) changedText_ = item->text(column);
}

bool WorkDirWidget::renameSet(const QString& oldName, const QString& newName) {
  const QDir dir(workDirectory());
  // Every target must be free, or nothing moves and the set stays whole.
  for (const char* extension : kSetExtensions) {
    const QString target = dir.filePath(newName + '.' + extension);
    if (QFileInfo::exists(target)) {
      warn(tr("%1 already exists.").arg(target));
      return false;
    }
  }
  QStringList moved;
  for (const char* extension : kSetExtensions) {
    const QString source = dir.filePath(oldName + '.' + extension);
    // A set need not be complete; files that are missing are passed over and do not count as
    // failures.
    if (!QFileInfo::exists(source)) continue;
    // QFile::rename does not overwrite, so a target that appeared after the check above makes the
    // move fail and leads to the put-back.
    if (!QFile::rename(source, dir.filePath(newName + '.' + extension))) {
      // Put back what moved, so that the set keeps one name.
      for (const QString& done : moved) {
        QFile::rename(dir.filePath(newName + '.' + done), dir.filePath(oldName + '.' + done));
      }
      return false;
    }
    moved << QString::fromLatin1(extension);
  }
  return true;
}

// Finishes a rename: checks the text, then the guard and the target, and only then touches the
// disk. Refusals put the listed name back into the row. A null editItem_ means that no rename is
// pending, for instance because a listing has replaced the rows.
void WorkDirWidget::onItemEndEdit() {
  QTreeWidgetItem* item = editItem_;
  if (item == nullptr) return;
  const QString listed = item->data(0, Qt::UserRole).toString();
  // True for an empty text as well as for one made of spaces only: 0 equals 0, and three spaces in
  // three characters equal 3.
  if (changedText_.count(' ') == changedText_.size()) {
    warn(tr("File name is not allowed to NULL"));
    item->setText(0, listed);
    return;
  }
  // A slash in the name would point the rename at another folder, so it is refused together with
  // the other characters.
  for (QChar bad : QStringLiteral("\\/:*?\"<>|")) {
    if (changedText_.contains(bad)) {
      warn(QStringLiteral("Invalid File Name"));
      item->setText(0, listed);
      return;
    }
  }
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  // Forgotten before the files move, so that another editor end finds no pending row.
  editItem_ = nullptr;
  editColumn_ = -1;
  // Removes spaces at both ends only, so "  take 1 " becomes "take 1".
  const QString newName = item->text(0).remove(QRegularExpression(QStringLiteral("^ +| +$")));
  const QString type = item->text(1);
  const QString oldName = listed;
  if (newName.isEmpty()) {
    item->setText(0, oldName);
    return;
  }
  if (newName.compare(oldName, Qt::CaseInsensitive) == 0) return;
  // Asked again because the recording may have been opened while the editor was up.
  if (isOpenRecording(oldName)) {
    item->setText(0, oldName);
    return;
  }
  const QDir dir(workDirectory());
  const QString newPath = dir.filePath(newName + '.' + type);
  if (QFileInfo::exists(newPath)) {
    warn(tr("%1 already exists.").arg(newPath));
    item->setText(0, oldName);
    return;
  }
  // A .raw or .fcd row stands for its whole set, so its companions take the new name too.
  if (type.compare(QStringLiteral("raw"), Qt::CaseInsensitive) == 0 ||
      type.compare(QStringLiteral("fcd"), Qt::CaseInsensitive) == 0) {
    if (!renameSet(oldName, newName)) {
      item->setText(0, oldName);
      return;
    }
    // Listed again once the view has finished closing its editor: the listing deletes the rows,
    // the edited one among them.
    QMetaObject::invokeMethod(
        this,
        [this, newPath] {
          // Listing comes first, as it replaces the rows and with them any selection. newPath is
          // captured by value because this runs after onItemEndEdit has returned.
          onUpdateList();
          selectFile(newPath);
        },
        Qt::QueuedConnection);
    return;
  }
  if (QFile::rename(dir.filePath(oldName + '.' + type), newPath)) {
    item->setData(0, Qt::UserRole, newName);
  } else {
    item->setText(0, oldName);
  }
}

void WorkDirWidget::onDelete() {
  QTreeWidgetItem* row = tree_->currentItem();
  if (row == nullptr) return;
  const QString base = row->text(0);
  const QString type = row->text(1);
  if (isOpenRecording(base)) return;
  // A key that was never stored reads as 1, so the question is asked until the user turns it off.
  const unsigned ask =
      withSettings([](VTSettings& store) { return store.uintValue(kAskBeforeDeleteKey, 1); });
  if (ask != 0) {
    DeleteTipDialog dialog(this);
    dialog.setWindowTitle(tr("Delete file"));
    dialog.setTip(tr("<p align='center'>Remove the file forever?</p>"));
    tlsdk::TLUIManager* ui = uiManager();
    const int result = ui != nullptr ? ui->execModal(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    // Reached only after the dialog was accepted; ticking the box and then cancelling stores
    // nothing.
    if (dialog.isDontShowAgainChecked()) {
      withSettings([](VTSettings& store) {
        store.setValue(QString::fromLatin1(kAskBeforeDeleteKey), 0u);
        store.sync();
        return 0;
      });
    }
  }
  const QDir dir(workDirectory());
  const QString path = dir.filePath(base + '.' + type);
  // A .raw row takes its companions along, while deleting an .fcd row removes just that file and
  // leaves the recording.
  if (type == QStringLiteral("raw")) {
    // The recording first: its companions go only once it is gone, so that a recording that
    // stays keeps its contact edits and device parameters.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
      warn(tr("%1 cannot be removed.").arg(path));
      return;
    }
    for (const char* extension : {"fcd", "xml", "avi"}) {
      const QString sibling = dir.filePath(base + '.' + extension);
      if (QFileInfo::exists(sibling)) QFile::remove(sibling);
    }
  } else if (QFileInfo::exists(path)) {
    QFile::remove(path);
  }
  onUpdateList();
}

// Does nothing when the file has no row yet; onDirFileChanged selects it if it appears later as a
// new name.
void WorkDirWidget::onEndRecord(const QString& rawFilePath) { selectFile(rawFilePath); }

void WorkDirWidget::onLanguageChanged() {
  retranslate();
  // The dock panel's title lies outside this widget; DirModule::onTranslate is connected to this
  // signal and sets it again.
  emit sig_onTranslate();
}

void WorkDirWidget::onWorkDirectoryChanged(const QString& absolutePath) {
  const QStringList watched = watcher_.directories();
  // removePaths warns about an empty list, hence the test. Dropping the old folders first keeps
  // the watcher on the current one only.
  if (!watched.isEmpty()) watcher_.removePaths(watched);
  if (!absolutePath.isEmpty() && QDir(absolutePath).exists()) watcher_.addPath(absolutePath);
  // The listing reads the folder from the application, not from absolutePath, so the application
  // must already report the new directory when this is called.
  onUpdateList();
}

// Blocks input while a file is being opened; OnFileOpened or OnFileOpenFailed must follow, or the
// window stays disabled. The browser is disabled separately because disabling a window does not
// reach children that are windows themselves.
void WorkDirWidget::OnFileOpening(const std::string& /*path*/, int /*kind*/, ts::PlayController*) {
  if (tlsdk::TLUIManager* ui = uiManager()) {
    if (QMainWindow* window = ui->mainWindow()) window->setEnabled(false);
  }
  setEnabled(false);
}

void WorkDirWidget::OnFileOpened(const std::string& /*path*/, int /*kind*/, ts::PlayController*) {
  if (tlsdk::TLUIManager* ui = uiManager()) {
    if (QMainWindow* window = ui->mainWindow()) window->setEnabled(true);
  }
  setEnabled(true);
}

void WorkDirWidget::OnFileOpenFailed(const std::string& path, int kind, ts::PlayController* c) {
  OnFileOpened(path, kind, c);
}

// From here on only the controller's own open file can make isOpenRecording true, until onOpen
// succeeds again.
void WorkDirWidget::OnFileClosing(int /*reason*/, ts::PlayController*) { openName_.clear(); }

void WorkDirWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = tree_->width();
  // Sizes follow the tree's width: at 800 pixels the name column gets 700 - 24 = 676 and the type
  // column 100, which leaves 24 unused.
  tree_->setColumnWidth(0, w * 7 / 8 - 24);
  tree_->setColumnWidth(1, w / 8);
}
