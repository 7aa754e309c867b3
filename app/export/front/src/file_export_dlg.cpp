/*
 * Lets the user export the loaded characters: frame range, folder, file type and one file name per
 * character. ShowForCurrentFile refills the form and shows it; SlotOnExport checks the input and
 * hands targets and range to the registry, which starts the export and reports progress by signal.
 * Meanwhile the main window is disabled and its Close events are swallowed, until a progress of
 * 1.0 or more leads to SlotOnEndExport. The registry owns the settings widgets, so one has to
 * leave the scroll area before another goes in or the dialog is destroyed.
 */
#include "export/file_export_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "export/actor_item_delegate.h"
#include "export/config_widget_mgr.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/progress_bar.h"
#include "tlsdk/ui_manager.h"

namespace ts = tlcore::solver;

namespace {

// The twenty symbols that no file name may hold, besides the characters the file system refuses.
const char16_t kSymbols[] =
    u"\u25B3\u00A7\u2116\u2606\u2605\u25CB\u25CF\u25CE\u25C7\u25C6\u25A1"
    u"\u3013\u2193\u2191\u2190\u2192\u203B\u25B2\u25A0\uFF3F";

// Null without an application object, so each caller tests the result; the dialog then works
// without status messages or a progress bar.
tlsdk::TLUIManager* uiManager() {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  return app != nullptr ? app->uiManager() : nullptr;
}

bool matchesWhole(const QString& pattern, const QString& text) {
  // Without the anchors a bad name would pass on its good part: "a:b" contains "a", which matches
  // by itself.
  const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
  return expression.match(text).hasMatch();
}

}  // namespace

QString exportNamePattern() {
  // "<" is allowed.
  return QString(R"([^\\/:*?">|%1]+)").arg(QString::fromUtf16(kSymbols));
}

// SlotOnExport applies this to the name with its extension. It lets "|" through, but the name
// without the extension still has to match exportNamePattern, so an FBX name with "|" is refused
// there.
QString exportFbxNamePattern() {
  return QString(R"([^\\/:*?">%1]+)").arg(QString::fromUtf16(kSymbols));
}

FileExportDlg::FileExportDlg(QWidget* parent)
    : FileExportDlg(parent, ExportObjects::processWide(), ts::ActorsManager::GetInstance()) {}

FileExportDlg::FileExportDlg(QWidget* parent, const ExportObjects& objects,
                             ts::ActorsManager* actors)
    : QDialog(parent),
      objects_(objects),
      actors_(actors),
      registry(ConfigWidgetMgr::GetInstance()) {
  BuildForm();
  FrameFrom->setValidator(new QIntValidator(0, 2147483647, FrameFrom));
  FrameTo->setValidator(new QIntValidator(0, 2147483647, FrameTo));
  // The optional group makes an empty field acceptable, which the "+" of the name pattern alone
  // would not.
  FileName->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QString("(%1)?").arg(exportNamePattern())), FileName));
  FileDir->setReadOnly(true);
  ActorsTable->setItemDelegate(new ActorItemDelegate(ActorsTable));

  connect(Export, &QPushButton::clicked, this, &FileExportDlg::SlotOnExport);
  connect(Cancel, &QPushButton::clicked, this, &FileExportDlg::SlotOnCancel);
  connect(ExploreFileDir, &QPushButton::clicked, this, &FileExportDlg::SlotOnExploreFileDir);
  // textEdited fires for typing but not for setText, so refilling FileName in InitDirectoryAndName
  // doesn't rewrite the table.
  connect(FileName, &QLineEdit::textEdited, this, &FileExportDlg::SlotOnRefreshFileName);
  connect(fileType, &QComboBox::currentTextChanged, this, &FileExportDlg::SlotOnRefreshConfig);
  connect(registry, &ConfigWidgetMgr::SigToNoitifyProcess, this, &FileExportDlg::SlotOnExporting);
  connect(this, &FileExportDlg::SigToStartExport, this, &FileExportDlg::SlotOnStartExport);
  connect(this, &FileExportDlg::SigToEndExport, this, &FileExportDlg::SlotOnEndExport);
  // Keeps a number in the field: clearing it gives "0", and typing 5 after that gives "05", which
  // is cut to "5". The setText inside fires textChanged again, but a one-character text meets
  // neither condition, so it ends there.
  for (QLineEdit* edit : {FrameFrom, FrameTo}) {
    connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
      if (text.isEmpty()) {
        edit->setText("0");
      } else if (text.size() == 2 && text[0] == '0') {
        edit->setText(text.mid(1));
      }
    });
  }
  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->addDelegate(this);
  RegisterFormats();
  // Adding the first item changes the current text; with signals blocked, that doesn't select a
  // configuration before the dialog is shown.
  const QSignalBlocker quiet(fileType);
  fileType->addItems(formatNames);
}

FileExportDlg::~FileExportDlg() {
  if (tlsdk::TLApplication* app = tlsdk::TLApplication::instance()) app->removeDelegate(this);
  // The configuration widget shown is the registry's; it deletes it.
  if (ExportConfig != nullptr) ExportConfig->takeWidget();
  ConfigWidgetMgr::Release();
}

void FileExportDlg::BuildForm() {
  setObjectName("VTExportDlg");
  setWindowModality(Qt::ApplicationModal);
  resize(705, 428);
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  column->addLayout(grid);

  frameLabel = new QLabel(this);
  FrameFrom = new QLineEdit(this);
  FrameFrom->setObjectName("FrameFrom");
  dashLabel = new QLabel(this);
  FrameTo = new QLineEdit(this);
  FrameTo->setObjectName("FrameTo");
  auto* frames = new QHBoxLayout;
  frames->addWidget(FrameFrom);
  frames->addWidget(dashLabel);
  frames->addWidget(FrameTo);
  frames->addStretch(1);
  grid->addWidget(frameLabel, 0, 0);
  grid->addLayout(frames, 0, 1);

  dirLabel = new QLabel(this);
  FileDir = new QLineEdit(this);
  FileDir->setObjectName("FileDir");
  ExploreFileDir = new QPushButton(this);
  ExploreFileDir->setObjectName("ExploreFileDir");
  auto* dir = new QHBoxLayout;
  dir->addWidget(FileDir, 1);
  dir->addWidget(ExploreFileDir);
  grid->addWidget(dirLabel, 1, 0);
  grid->addLayout(dir, 1, 1);

  nameLabel = new QLabel(this);
  FileName = new QLineEdit(this);
  FileName->setObjectName("FileName");
  grid->addWidget(nameLabel, 2, 0);
  grid->addWidget(FileName, 2, 1);

  auto* middle = new QHBoxLayout;
  ActorsTable = new QTableWidget(this);
  ActorsTable->setObjectName("ActorsTable");
  ActorsTable->setColumnCount(3);
  ActorsTable->horizontalHeader()->setVisible(true);
  ActorsTable->horizontalHeader()->setStretchLastSection(true);
  ActorsTable->verticalHeader()->setVisible(false);
  middle->addWidget(ActorsTable, 3);
  auto* right = new QVBoxLayout;
  auto* typeRow = new QHBoxLayout;
  typeLabel = new QLabel(this);
  fileType = new QComboBox(this);
  fileType->setObjectName("fileType");
  typeRow->addWidget(typeLabel);
  typeRow->addWidget(fileType, 1);
  right->addLayout(typeRow);
  ExportConfig = new QScrollArea(this);
  ExportConfig->setObjectName("ExportConfig");
  ExportConfig->setWidgetResizable(true);
  right->addWidget(ExportConfig, 1);
  middle->addLayout(right, 2);
  column->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Export = new QPushButton(this);
  Export->setObjectName("Export");
  Export->setDefault(true);
  Cancel = new QPushButton(this);
  Cancel->setObjectName("Cancel");
  buttons->addWidget(Export);
  buttons->addWidget(Cancel);
  column->addLayout(buttons);
  Retranslate();
}

void FileExportDlg::Retranslate() {
  setWindowTitle(tr("Export Settings"));
  frameLabel->setText(tr("Frame:"));
  dashLabel->setText(tr("-"));
  dirLabel->setText(tr("Directory:"));
  ExploreFileDir->setText(tr("..."));
  nameLabel->setText(tr("File Name:"));
  typeLabel->setText(tr("File Type:"));
  Export->setText(tr("Export"));
  Cancel->setText(tr("Cancel"));
}

void FileExportDlg::SetHeaders() {
  ActorsTable->setHorizontalHeaderLabels({QString(), tr("Character"), tr("File Name")});
}

void FileExportDlg::RegisterFormats() { formatNames = registerExportFormats(*registry, objects_); }

QWidget* FileExportDlg::MainWindow() const {
  if (tlsdk::TLUIManager* ui = uiManager()) {
    if (QMainWindow* window = ui->mainWindow()) return window;
  }
  return parentWidget();
}

void FileExportDlg::Warn(const QString& text) {
  QMessageBox box(QMessageBox::Warning, tr("Export Files"), text, QMessageBox::Ok, this);
  if (tlsdk::TLUIManager* ui = uiManager()) {
    ui->execModal(box);
  } else {
    box.exec();
  }
}

// Opens the dialog only with at least one actor, a play state other than -1 and no actor of
// another kind than file actor. The loop stops at the first one that differs.
void FileExportDlg::ShowForCurrentFile() {
  const int count = actors_->GetActorCount();
  bool fileActors = count >= 1 && objects_.controller->GetPlayState() != -1;
  for (int i = 0; fileActors && i < count; ++i) {
    fileActors = actors_->GetActor(i)->GetKind() == ts::Actor::kFileActor;
  }
  if (fileActors) {
    // Changing the flags of a window hides it in Qt; the show at the end of ResetAndShow brings it
    // back.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ResetAndShow();
    return;
  }
  if (tlsdk::TLUIManager* ui = uiManager()) {
    ui->showMessageBox(tr("Please select a RAW file for data export."), 2, nullptr);
  }
}

void FileExportDlg::ResetAndShow() {
  InitFrameRange();
  // The file name has to be set before the table is filled, because the rows build their names
  // from it.
  InitDirectoryAndName();
  InitActorsTable();
  // Selected directly, since setCurrentIndex(0) gives no signal when the first type is already
  // current. The blocker below keeps it from selecting twice when it isn't.
  PutConfig(registry->Select(exportFormatNames().at(0)));
  {
    const QSignalBlocker quiet(fileType);
    fileType->setCurrentIndex(0);
  }
  show();
}

void FileExportDlg::InitFrameRange() {
  int start = 0;
  int end = 0;
  objects_.controller->GetPlayRange(start, end);
  FrameFrom->setText(QString::number(start));
  FrameTo->setText(QString::number(end));
}

void FileExportDlg::InitDirectoryAndName() {
  std::string path;
  objects_.controller->GetFilePath(path);
  const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  FileDir->setText(info.path());
  FileName->setText(info.fileName().remove(".raw"));
}

void FileExportDlg::InitActorsTable() {
  // The map is keyed by the name items, which clearContents deletes, so the keys go first.
  // SlotOnExport uses it to get from a row to its actor.
  rowActors.clear();
  ActorsTable->clearContents();
  ActorsTable->setColumnCount(3);
  const int count = actors_->GetActorCount();
  ActorsTable->setRowCount(count);
  SetHeaders();
  ActorsTable->horizontalHeader()->setMinimumSectionSize(20);
  ActorsTable->setColumnWidth(0, 20);
  for (int row = 0; row < count; ++row) {
    ts::Actor* actor = actors_->GetActor(row);
    auto* check = new QCheckBox(ActorsTable);
    check->setChecked(true);
    ActorsTable->setCellWidget(row, 0, check);
    auto* name = new QTableWidgetItem(QString::fromLocal8Bit(actor->GetName().c_str()));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    ActorsTable->setItem(row, 1, name);
    rowActors[name] = actor;
    ActorsTable->setItem(row, 2, new QTableWidgetItem(FileName->text() + name->text()));
  }
}

void FileExportDlg::PutConfig(QWidget* widget) {
  // QScrollArea deletes the widget it holds when given a new one, but these belong to the registry
  // and may be shown again, so the old one is taken out first. A null widget leaves the area
  // empty.
  ExportConfig->takeWidget();
  if (widget != nullptr) {
    ExportConfig->setWidget(widget);
    widget->show();
  }
}

// Rewrites each row from the common name, such as "walk_Actor1" from "walk" and "Actor1", so names
// typed into single rows before are replaced.
void FileExportDlg::SlotOnRefreshFileName(const QString& text) {
  for (int row = 0; row < ActorsTable->rowCount(); ++row) {
    QTableWidgetItem* name = ActorsTable->item(row, 1);
    QTableWidgetItem* file = ActorsTable->item(row, 2);
    if (name != nullptr && file != nullptr) file->setText(text + "_" + name->text());
  }
}

void FileExportDlg::SlotOnRefreshConfig(const QString& name) { PutConfig(registry->Select(name)); }

void FileExportDlg::SlotOnExploreFileDir() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, tr("Get Directory"), FileDir->text(), QFileDialog::ShowDirsOnly);
  if (!chosen.isNull()) FileDir->setText(chosen);
}

// The checks run in order, and the first failure returns with the dialog still open. The registry
// is not asked to start until the folder, the checked rows, the frame range and the format have
// passed.
void FileExportDlg::SlotOnExport() {
  const QDir dir(FileDir->text());
  {
    // A temporary file of a name of its own proves the folder writable and never touches a
    // user's file.
    QTemporaryFile probe(dir.absolutePath() + "/QTellurTestFile.XXXXXX");
    // An empty text needs its own test because QDir takes it as the working directory, which
    // exists. The probe is removed again at the end of this block.
    if (FileDir->text().isEmpty() || !dir.exists() || !probe.open()) {
      if (tlsdk::TLUIManager* ui = uiManager()) {
        ui->showMessageBox(tr("The directory is invalid!"), 2, nullptr);
      }
      return;
    }
  }
  const QString format = fileType->currentText();
  ts::BaseExporter::Targets targets;
  for (int row = 0; row < ActorsTable->rowCount(); ++row) {
    auto* check = qobject_cast<QCheckBox*>(ActorsTable->cellWidget(row, 0));
    if (check == nullptr || !check->isChecked()) continue;
    QTableWidgetItem* nameItem = ActorsTable->item(row, 1);
    QTableWidgetItem* fileItem = ActorsTable->item(row, 2);
    const QString name = fileItem != nullptr ? fileItem->text() : QString();
    const QString full = exportFileName(name, format);
    if (dir.exists(full)) {
      Warn(tr("%1 already exists.").arg(full));
      return;
    }
    QString fault;
    if (format.endsWith("(*.fbx)") && !matchesWhole(exportFbxNamePattern(), full)) {
      fault = tr("The file name contains invalid characters or Chinese!");
    } else if (!matchesWhole(exportNamePattern(), name)) {
      fault = tr("The file name contains invalid characters!");
    } else if (name.trimmed().isEmpty()) {
      // A name made of blanks matches the pattern, so it is caught here.
      fault = tr("The actor's file name is not allowed to be empty");
    } else {
      // Compares with the checked rows above, so of two equal names the lower one is reported and
      // opened for editing.
      for (int earlier = 0; earlier < row && fault.isEmpty(); ++earlier) {
        auto* earlierCheck = qobject_cast<QCheckBox*>(ActorsTable->cellWidget(earlier, 0));
        QTableWidgetItem* earlierFile = ActorsTable->item(earlier, 2);
        if (earlierCheck != nullptr && earlierCheck->isChecked() && earlierFile != nullptr &&
            earlierFile->text() == name) {
          fault = tr("The actor's file name is repeated!");
        }
      }
    }
    if (!fault.isEmpty()) {
      Warn(fault);
      if (fileItem != nullptr) ActorsTable->editItem(fileItem);
      return;
    }
    targets[rowActors[nameItem]] = dir.absoluteFilePath(full).toLocal8Bit().toStdString();
  }
  if (targets.empty()) {
    Warn(tr("No character selected."));
    return;
  }
  int start = FrameFrom->text().toInt();
  int end = FrameTo->text().toInt();
  // A reversed range is accepted: 200 to 50 exports 50 to 200.
  if (start > end) std::swap(start, end);
  const int total = objects_.controller->GetTotalFrames();
  // Frames count from 0: with 500 frames, 499 passes and 500 doesn't. With no frames no range
  // passes.
  if (!(start >= 0 && start < total && end >= 0 && end < total)) {
    Warn(tr("Frames you want to export is out of range, the max range is from %1 to %2.")
             .arg(0)
             .arg(total - 1));
    return;
  }
  if (!ConfigWidgetMgr::IsAvailable(format)) {
    Warn(tr("The file type %1 is not available.").arg(format));
    return;
  }
  if (!registry->StartExport(targets, format, start, end)) {
    Warn(tr("The export could not be started."));
    return;
  }
  close();
  // Sent after a successful start, so a refused export leaves the main window enabled.
  emit SigToStartExport();
}

void FileExportDlg::SlotOnCancel() { hide(); }

void FileExportDlg::SlotOnStartExport() {
  disabledWindow = MainWindow();
  if (disabledWindow != nullptr) {
    // Disabling blocks mouse and keys but not a Close event; the filter stops that.
    disabledWindow->installEventFilter(this);
    disabledWindow->setEnabled(false);
  }
  if (tlsdk::TLUIManager* ui = uiManager()) {
    ui->showStatusMessage(tr("Exporting..."), 0, true, true);
    progress = ui->beginProgress();
  }
}

void FileExportDlg::SlotOnExporting(double value) {
  // The report is a fraction, so 0.5 sets the bar to 50. From 1.0 on the export counts as ended.
  if (progress != nullptr) progress->setValue(static_cast<int>(value * 100));
  if (value >= 1.0) emit SigToEndExport();
}

void FileExportDlg::SlotOnEndExport() {
  qDebug() << "SlotOnEndExport";
  // Null when nothing was disabled or the end was already handled, so a second call skips this
  // part.
  if (disabledWindow != nullptr) {
    disabledWindow->removeEventFilter(this);
    disabledWindow->setEnabled(true);
    disabledWindow = nullptr;
  }
  tlsdk::TLUIManager* ui = uiManager();
  const QStringList missing = registry->MissingFiles();
  if (ui != nullptr) {
    if (missing.isEmpty()) {
      ui->showStatusMessage(tr("Done."), 0, true, true);
    } else {
      ui->showStatusMessage(tr("Export failed, not written: %1").arg(missing.join(", ")), 2, true,
                            true);
    }
  }
  if (progress != nullptr && ui != nullptr) ui->endProgress();
  progress = nullptr;
}

bool FileExportDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the event here, so the window can't close under a running export. Once
  // disabledWindow is null nothing matches.
  if (watched == disabledWindow && event->type() == QEvent::Close) {
    event->ignore();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FileExportDlg::closeEvent(QCloseEvent* event) { event->accept(); }

void FileExportDlg::ReleaseExport() {
  // The progress display ends first, so a report that comes during Cancel finds no bar to set.
  if (progress != nullptr) {
    if (tlsdk::TLUIManager* ui = uiManager()) ui->endProgress();
    progress = nullptr;
  }
  registry->Cancel();
}

void FileExportDlg::OnLanguageChanged() {
  emit sig_onTranslate();
  // Only the widget on show is translated here; a BVH or calculation widget out of sight catches
  // up in its next Prepare.
  if (ConfigWidgetMgr::BaseConfigWidget* widget = registry->CurrentWidget()) widget->Retranslate();
  SetHeaders();
  Retranslate();
}
