/*
 * Modal form that asks where a recording goes and under what name, and remembers the last name
 * used in each of a few folders. Construction builds the widgets, loads the remembered records
 * from the settings, then proposes a folder and a name with no existing .raw file. Confirming
 * reads the fields back, checks them, stores the record and only then closes the dialog. Each
 * record is one "folder/name" string, split at its last slash, and the settings hold them joined
 * as "<folder/name>" entries.
 */
#include "capture/vt_record_setting_dialog.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tlbase/vt_settings.h"
#include "tlsdk/application_host.h"
#include "tlsdk/tl_application.h"

namespace {

constexpr char kRecordsKey[] = "UserTrack/FileNameRecordset";
constexpr int kMaxRecords = 5;

// Null while no application framework exists, so callers test the result before using it.
tlsdk::IApplicationHost* host() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  return framework ? framework->host() : nullptr;
}

// Without a host the message is dropped silently; the caller's own early return still keeps the
// dialog open.
void warn(const QString& text) {
  if (tlsdk::IApplicationHost* application = host()) application->messageBox(text, 2, nullptr);
}

// The folder part of a record: up to its last "/".
QString folderOf(const QString& record) { return record.left(record.lastIndexOf('/')); }

QPushButton* fixedButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setMinimumSize(75, 23);
  return button;
}

}  // namespace

VTRecordSettingDialog::VTRecordSettingDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("VTRecordSettingDialog");
  resize(512, 154);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setWindowTitle(tr("Record Settings"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* column = new QVBoxLayout(this);
  column->setObjectName("verticalLayout");
  auto* folderBox = new QGroupBox(tr("File Folder"), this);
  folderBox->setObjectName("groupBox");
  auto* folderGrid = new QGridLayout(folderBox);
  folderGrid->setObjectName("gridLayout");
  folderEdit_ = new QLineEdit(folderBox);
  folderEdit_->setObjectName("lineEdit_Folder");
  folderGrid->addWidget(folderEdit_, 0, 0);
  auto* browse = new QPushButton(tr("..."), folderBox);
  browse->setObjectName("pushButton_Folder");
  folderGrid->addWidget(browse, 0, 1);
  column->addWidget(folderBox);

  auto* nameBox = new QGroupBox(tr("File Name"), this);
  nameBox->setObjectName("groupBox_2");
  auto* nameGrid = new QGridLayout(nameBox);
  nameGrid->setObjectName("gridLayout_2");
  nameEdit_ = new QLineEdit(nameBox);
  nameEdit_->setObjectName("lineEdit_Name");
  nameGrid->addWidget(nameEdit_, 0, 0);
  column->addWidget(nameBox);

  auto* buttons = new QHBoxLayout();
  buttons->setObjectName("horizontalLayout");
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  okButton_ = fixedButton("pushButton_OK", tr("OK"), this);
  auto* cancel = fixedButton("pushButton_Cancel", tr("Cancel"), this);
  buttons->addWidget(okButton_);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
  // Binds on_pushButton_Folder_clicked to the browse button by object name, so it must run after
  // the children exist and are named. Renaming that button breaks the link without a compile
  // error.
  QMetaObject::connectSlotsByName(this);

  // The records must be loaded first, because InitFields searches them for the proposed name.
  LoadRecords();
  InitFields();
  connect(okButton_, &QPushButton::clicked, this, &VTRecordSettingDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VTRecordSettingDialog::reject);
  // Takes the focus back from the name field, which InitFields had just given it.
  okButton_->setFocus();

  // These keys take the same path as the OK button, so the same checks apply.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_B),
                                  QKeySequence(Qt::Key_Tab), QKeySequence("ctrl+shift+B")}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, &VTRecordSettingDialog::OnDialgAccepted);
  }
}

// Rejecting "/" keeps a record splittable at its last slash, and rejecting "<" and ">" keeps the
// name from breaking the stored list. An empty name passes here; accept() tests for that
// separately.
bool VTRecordSettingDialog::IsValidFileName(const QString& name) {
  static const QString kForbidden = QStringLiteral("/\\\":*?<>|\t");
  for (const QChar c : name) {
    if (kForbidden.contains(c)) return false;
  }
  return true;
}

void VTRecordSettingDialog::LoadRecords() {
  records_.clear();
  VTSettings* settings = VTSettings::application();
  const QString text = settings ? settings->stringValue(kRecordsKey, QString()) : QString();
  int from = 0;
  for (;;) {
    const int open = text.indexOf('<', from);
    if (open < 0) break;
    const int close = text.indexOf('>', open + 1);
    if (close < 0) break;  // an unclosed entry ends the list; the entries before it stay
    const QString entry = text.mid(open + 1, close - open - 1);
    // For example, "<D:/a/Scene><><D:/b/Run>" yields two records, since the empty entry is
    // skipped.
    if (!entry.isEmpty()) records_ << entry;
    from = close + 1;
  }
}

void VTRecordSettingDialog::InitFields() {
  tlsdk::IApplicationHost* application = host();
  folder_ = application ? QDir(application->workDirectory()).path() : QDir::currentPath();
  // Depends on folder_ being set just above, both for finding the record and for testing which
  // files exist.
  fileName_ = DefaultFileName();
  folderEdit_->setText(folder_);
  nameEdit_->setText(fileName_);
  nameEdit_->setFocus();
}

QString VTRecordSettingDialog::DefaultFileName() {
  QString name;
  for (const QString& record : records_) {
    if (folderOf(record) == folder_) {
      name = record.mid(record.lastIndexOf('/') + 1);
      break;
    }
  }
  if (name.isEmpty()) name = QStringLiteral("Scene");
  // Numbering restarts for each proposal, as MakeUniqueName only ever counts upward.
  nameCounter_ = 1;
  return MakeUniqueName(name);
}

// Tries names until no .raw file matches. With Scene.raw and Scene_1.raw present, "Scene" becomes
// "Scene_1", then "Scene_2". The base ends at the first underscore, so a taken "Run_a_7" continues
// as "Run_1".
QString VTRecordSettingDialog::MakeUniqueName(const QString& name) {
  QString unique = name;
  while (QFileInfo::exists(QString("%1/%2.raw").arg(folder_, unique))) {
    const int underscore = unique.indexOf('_');
    const QString base = underscore < 0 ? unique : unique.left(underscore);
    if (underscore >= 0) qDebug() << base;
    unique = base + "_" + QString::number(nameCounter_);
    ++nameCounter_;
  }
  return unique;
}

void VTRecordSettingDialog::on_pushButton_Folder_clicked() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, tr("Select file folder"), folderEdit_->text(), QFileDialog::ShowDirsOnly);
  // An empty result means the user cancelled, so both fields stay as they were.
  if (chosen.isEmpty()) return;
  folder_ = chosen;
  folderEdit_->setText(chosen);
  // The proposal follows the new folder and replaces whatever name was typed.
  fileName_ = DefaultFileName();
  nameEdit_->setText(fileName_);
}

// Each failed check returns without calling QDialog::accept(), which leaves the dialog open for
// correction.
void VTRecordSettingDialog::accept() {
  folder_ = folderEdit_->text();
  fileName_ = nameEdit_->text().replace(QRegularExpression("^ +| +$"), QString());
  if (fileName_.isEmpty()) {
    warn(tr("Please input a valid file name."));
    return;
  }
  // Creates missing parent folders too, and succeeds when the folder already exists.
  if (!QDir().mkpath(folder_)) {
    warn(tr("Invalid file folder"));
    return;
  }
  if (!IsValidFileName(fileName_)) {
    warn(tr("Invalid file name"));
    return;
  }
  // Needed although the proposed name was unique, because the user may have edited either field
  // since.
  if (QFileInfo::exists(QString("%1/%2.raw").arg(folder_, fileName_))) {
    warn(tr("%1.raw already exists.").arg(QFileInfo(fileName_).fileName()));
    return;
  }
  SaveRecord();
  QDialog::accept();
}

void VTRecordSettingDialog::OnDialgAccepted() { accept(); }

// Keeps one record per folder. A known folder's record is overwritten in place and keeps its
// position; a new folder goes to the end. With five records for A to E, saving into F drops A.
void VTRecordSettingDialog::SaveRecord() {
  const QString entry = folder_ + "/" + fileName_;
  bool replaced = false;
  for (QString& record : records_) {
    if (folderOf(record) == folder_) {
      record = entry;
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    if (records_.size() >= kMaxRecords) records_.removeFirst();
    records_ << entry;
  }
  QString text;
  for (const QString& record : records_) text += "<" + record + ">";
  if (VTSettings* settings = VTSettings::application()) settings->setValue(kRecordsKey, text);
}

// Swallows Escape, which QDialog would otherwise treat as a rejection; the Cancel button still
// closes the dialog.
bool VTRecordSettingDialog::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    return true;
  }
  return QDialog::event(event);
}
