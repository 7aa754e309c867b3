/*
 * Lists the raw recordings of a folder and shows what the chosen one and its chosen actor contain.
 * One click on a file runs the whole chain: FileList reads the header and announces it, FileDetail
 * fills its rows, ActorDetail collects the actor names, and the dialog lists them and clicks the
 * first one in code, which fills the labels and the bone view. Clicking another actor enters the
 * chain at that last stage. ActorDetail reads the header again there from a path it keeps, so it
 * must learn the path before the recording is announced.
 */
#include "review/vt_raw_file_info_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <vector>

#include "modelview/bone_node.h"
#include "modelview/sensor_list_view.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {

constexpr int kNoRawFile = 4;
// getError() leaves the file list as it is for this code and clears it for others.
constexpr int kKeepFileList = 3;

// Qt's local file name encoding turns the path into the byte string that RawFileInfo takes. A
// result may be null, so the receivers test IsNull() before using it.
tlcore::solver::RawFileInfo readInfo(const QString& path) {
  return tlcore::solver::RawFileInfo(QFile::encodeName(path).toStdString());
}

// Without an application or UI manager the message is dropped.
void warn(const QString& text) {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  if (tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr) {
    ui->showMessageBox(text, 2, nullptr);
  }
}

}  // namespace

// ---- FileList

FileList::FileList(QWidget* parent) : QListWidget(parent) {}

// Reads the folder afresh; a missing folder returns false and leaves entries_ as it was.
bool FileList::readEntries() {
  QDir dir(folder_);
  if (!dir.exists()) return false;
  entries_ = dir.entryInfoList({QStringLiteral("*.raw")}, QDir::Files | QDir::NoSymLinks,
                               QDir::Name | QDir::IgnoreCase);
  return true;
}

void FileList::setFilePath(const QString& folder) {
  if (folder.isEmpty()) return;
  folder_ = folder;
  if (!readEntries()) return;
  // With no recordings here, the error signal makes the dialog empty its lists, this one included.
  if (entries_.isEmpty()) {
    warn(tr("No File!"));
    emit error(kNoRawFile);
    return;
  }
  clear();
  // Rows are added in the order of entries_, since setFileName() uses the row number as the index
  // into it.
  for (const QFileInfo& entry : entries_) {
    auto* item = new QListWidgetItem(entry.fileName(), this);
    item->setToolTip(entry.fileName());
  }
  setCurrentRow(0);
  item(0)->setSelected(true);
  // Selecting a row in code does not emit itemClicked, so it is emitted by hand to load the first
  // recording as a click would.
  emit itemClicked(item(0));
}

void FileList::setFileName(QListWidgetItem* clicked) {
  if (clicked == nullptr || !readEntries()) return;
  const int index = row(clicked);
  if (index < 0 || index >= entries_.size()) return;
  // arg() with two strings fills both places in one pass, so a "%2" inside a folder name is not
  // taken for a placeholder.
  const QString path = tr("%1/%2").arg(folder_, entries_[index].fileName());
  const tlcore::solver::RawFileInfo info = readInfo(path);
  // The path goes first: the next signal runs down to ActorDetail::getActor(), which opens path_
  // and would otherwise read the previous recording.
  emit sig_filePathChanged(path);
  emit getFileName(info);
}

// ---- FileDetail

FileDetail::FileDetail(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::NoSelection);
}

void FileDetail::getFileName(const tlcore::solver::RawFileInfo& info) {
  clear();
  if (info.IsNull()) {
    addItem(tr("This Is An Invalid File!"));
    return;
  }
  emit setPeopleInfo(info);
  const tlcore::solver::RawFileInfo::CreationTime time = info.GetCreationTime();
  const std::uint16_t* version = info.GetLibVersion();
  const auto addRow = [this](const QString& text, bool tip) {
    auto* row = new QListWidgetItem(text, this);
    if (tip) row->setToolTip(text);
  };
  // Numbers are not padded, so minute 9 reads "9", not "09".
  addRow(tr("Create Time: %1")
             .arg(tr("%1-%2-%3 %4:%5:%6")
                      .arg(time.year)
                      .arg(time.month)
                      .arg(time.day)
                      .arg(time.hour)
                      .arg(time.minute)
                      .arg(time.second)),
         true);
  addRow(
      tr("Calculation Engine: %1")
          .arg(tr("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3])),
      false);
  addRow(tr("Frequency: %1").arg(tr("%1Hz").arg(info.GetFrequency())), true);
  addRow(tr("Total Frames: %1").arg(tr("%1").arg(info.GetFrameCount())), true);
  addRow(tr("Total Time: %1").arg(tr("%1s").arg(info.GetDuration())), true);
  addRow(tr("Character Count: %1").arg(tr("%1").arg(info.GetAvatarCount())), true);
}

// ---- ActorDetail

ActorDetail::ActorDetail(QWidget* parent) : QWidget(parent), view_(new SensorListView(this)) {
  view_->loadModelTemplate(
      QStringLiteral("://resource/modeltemplate/VerticalKinodeFullBodyWithProp.xml"));
}

void ActorDetail::onGetFilePath(const QString& path) { path_ = path; }

// Emits even when there are no names, so that the dialog can empty its actor list. The pointer
// leads to a member that the next recording refills, so receivers must copy the texts.
void ActorDetail::setPeopleInfo(const tlcore::solver::RawFileInfo& info) {
  names_.clear();
  if (!info.IsNull()) {
    for (int a = 0; a < info.GetAvatarCount(); ++a) {
      names_ << tr("%1").arg(QString::fromLocal8Bit(info.GetAvatarInfo(a).GetName().c_str()));
    }
  }
  emit getActorName(&names_);
}

void ActorDetail::getActor(QListWidgetItem* item) {
  const tlcore::solver::RawFileInfo info = readInfo(path_);
  // Sent before the checks below, so the dialog clears its labels even when there is no valid
  // recording.
  emit getPeopleInfo(info);
  if (info.IsNull() || item == nullptr || item->listWidget() == nullptr) return;
  const int index = item->listWidget()->row(item);
  if (index < 0 || index >= info.GetAvatarCount()) return;
  // Hides the nodes first so that none stays visible from the previous actor.
  for (BoneNode* node : view_->boneNodes()) node->hide();
  std::vector<int> bones;
  info.GetAvatarInfo(index).GetBoundBones(bones);
  for (int bone : bones) {
    // The view numbers its nodes one higher than the file numbers bones: bone 0 is node 1. A bone
    // for which the view has no node is skipped.
    if (BoneNode* node = view_->boneNode(bone + 1)) node->show();
  }
}

void ActorDetail::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The view sits in no layout, so it has to be fitted by hand.
  view_->setGeometry(rect());
}

// ---- VTRawFileInfoDlg

VTRawFileInfoDlg::VTRawFileInfoDlg(QWidget* parent) : QDialog(parent) {
  setWindowIcon(QIcon(QStringLiteral(":/icon/AppInfo/KinodePro.ico")));
  setupUI();
  connect(actorView_, &ActorDetail::getActorName, this, &VTRawFileInfoDlg::setActorName);
  connect(this, &VTRawFileInfoDlg::getFilePath, files_, &FileList::setFilePath);
  connect(files_, &QListWidget::itemClicked, files_, &FileList::setFileName);
  connect(files_, &FileList::sig_filePathChanged, actorView_, &ActorDetail::onGetFilePath);
  connect(files_, &FileList::getFileName, details_, &FileDetail::getFileName);
  connect(details_, &FileDetail::setPeopleInfo, actorView_, &ActorDetail::setPeopleInfo);
  connect(actors_, &QListWidget::itemClicked, actorView_, &ActorDetail::getActor);
  connect(actorView_, &ActorDetail::getPeopleInfo, this, &VTRawFileInfoDlg::setPeopleInfo);
  connect(files_, &FileList::error, this, &VTRawFileInfoDlg::getError);
}

// Meant to run once, from the constructor: a second call would create another set of widgets and
// overwrite the pointers to the first.
void VTRawFileInfoDlg::setupUI() {
  resize(800, 600);
  auto* vertical = new QVBoxLayout(this);
  vertical->setObjectName(QStringLiteral("verticalLayout"));
  vertical->setSpacing(6);
  vertical->setContentsMargins(11, 11, 11, 11);

  auto* top = new QHBoxLayout;
  top->setObjectName(QStringLiteral("horizontalLayout"));
  top->setSpacing(6);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("filePath"));
  folder_->setReadOnly(true);
  browser_ = new QPushButton(tr("Browser..."), this);
  browser_->setObjectName(QStringLiteral("browser"));
  browser_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  top->addWidget(folder_);
  top->addWidget(browser_);
  vertical->addLayout(top);

  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout_2"));
  row->setSpacing(6);
  files_ = new FileList(this);
  files_->setObjectName(QStringLiteral("ShowFile"));
  files_->setMaximumWidth(300);
  row->addWidget(files_);
  auto* middle = new QVBoxLayout;
  middle->setObjectName(QStringLiteral("verticalLayout_1"));
  middle->setSpacing(6);
  details_ = new FileDetail(this);
  details_->setObjectName(QStringLiteral("FileDetail"));
  details_->setMaximumWidth(220);
  actors_ = new QListWidget(this);
  actors_->setObjectName(QStringLiteral("actorShow"));
  actors_->setMaximumWidth(220);
  middle->addWidget(details_);
  middle->addWidget(actors_);
  row->addLayout(middle);
  auto* right = new QVBoxLayout;
  right->setObjectName(QStringLiteral("verticalLayout_2"));
  right->setSpacing(0);
  right->setContentsMargins(0, 0, 0, 0);
  actorView_ = new ActorDetail(this);
  actorView_->setObjectName(QStringLiteral("PeopleDetail"));
  actorView_->adjustSize();
  right->addWidget(actorView_, 1);
  mode_ = new QLabel(this);
  mode_->setMaximumHeight(13);
  right->addWidget(mode_);
  front_ = new QLabel(this);
  front_->setMaximumHeight(24);
  right->addWidget(front_);
  // Taking the pointer by reference stores each label in sizes_; their order has to match
  // kTemplates in setPeopleInfo().
  for (QLabel*& size : sizes_) {
    size = new QLabel(this);
    size->setMaximumHeight(13);
    right->addWidget(size);
  }
  row->addLayout(right, 1);
  vertical->addLayout(row);

  setWindowTitle(tr("Raw File Property"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QMetaObject::connectSlotsByName(this);
}

// Runs the whole chain before show(), so the dialog is filled when it appears. An empty dir keeps
// the earlier contents.
void VTRawFileInfoDlg::showForDirectory(const QString& dir) {
  if (!dir.isEmpty()) {
    files_->setFilePath(dir);
    folder_->setText(dir);
  }
  show();
}

void VTRawFileInfoDlg::on_browser_clicked() {
  const QString dir = QFileDialog::getExistingDirectory(this, tr("File Explore"), folder_->text(),
                                                        QFileDialog::ShowDirsOnly);
  // A null string means that the user cancelled, so the current folder stays.
  if (dir.isNull()) return;
  folder_->setText(dir);
  emit getFilePath(dir);
}

void VTRawFileInfoDlg::setActorName(QList<QString>* names) {
  actors_->clear();
  if (names == nullptr || names->isEmpty()) return;
  for (int row = 0; row < names->size(); ++row) {
    const QString& name = names->at(row);
    // An actor with an empty or one-space name is named by its row: row 0 gives "Avatar00", row 10
    // "Avatar010".
    actors_->addItem(name.isEmpty() || name == QStringLiteral(" ") ? tr("Avatar0%1").arg(row)
                                                                   : tr("%1").arg(name));
  }
  // The row becomes current before the click is emitted, because setPeopleInfo() picks the actor
  // by currentRow().
  actors_->setCurrentRow(0);
  actors_->item(0)->setSelected(true);
  emit actors_->itemClicked(actors_->item(0));
}

void VTRawFileInfoDlg::clearLabels() {
  mode_->clear();
  front_->clear();
  for (QLabel* size : sizes_) size->clear();
}

// Clears first, so a null recording or a row outside its actors leaves the labels blank, not with
// the previous actor's values.
void VTRawFileInfoDlg::setPeopleInfo(const tlcore::solver::RawFileInfo& info) {
  clearLabels();
  const int current = actors_->currentRow();
  if (info.IsNull() || current < 0 || current >= info.GetAvatarCount()) return;
  const tlcore::solver::RawFileInfo::AvatarInfo actor = info.GetAvatarInfo(current);
  QString mode;
  // Modes 0 and 4 share a name; a value outside 0 to 5 leaves the text after the colon empty.
  switch (actor.GetSensorCombinationMode()) {
    case 0:
    case 4:
      mode = tr("ArmOnly");
      break;
    case 1:
      mode = tr("UpperBody");
      break;
    case 2:
      mode = tr("FullBody");
      break;
    case 3:
      mode = tr("LowerBody");
      break;
    case 5:
      mode = tr("Unknown");
      break;
    default:
      break;
  }
  mode_->setText(tr("SensorCombinationModes:%1").arg(mode));
  const float* front = actor.GetFrontDirection();
  front_->setText(tr("FrontDirection :x=%1 y=%2 z=%3\n-------------------------------")
                      .arg(static_cast<double>(front[0]))
                      .arg(static_cast<double>(front[1]))
                      .arg(static_cast<double>(front[2])));
  static const char* const kTemplates[kBodySizeCount] = {
      QT_TR_NOOP("Head(cm):---------------%1"), QT_TR_NOOP("Neck(cm):---------------%1"),
      QT_TR_NOOP("Body(cm):---------------%1"), QT_TR_NOOP("ShoulderWidth(cm):------%1"),
      QT_TR_NOOP("UpperArm(cm):-----------%1"), QT_TR_NOOP("ForeArm(cm):------------%1"),
      QT_TR_NOOP("Palm(cm):---------------%1"), QT_TR_NOOP("HipWidth(cm):-----------%1"),
      QT_TR_NOOP("UpperLeg(cm):-----------%1"), QT_TR_NOOP("LowerLeg(cm):-----------%1"),
      QT_TR_NOOP("HeelHeight(cm):---------%1"), QT_TR_NOOP("FootLength(cm):---------%1")};
  const float* sizes = actor.GetBodyDimensions();
  for (int i = 0; i < kBodySizeCount; ++i) {
    // The factor turns metres into the centimetres that the labels promise: 0.25 becomes 25.
    const float centimetres = sizes[i] * 100.0f;
    sizes_[i]->setText(tr(kTemplates[i]).arg(static_cast<double>(centimetres)));
  }
}

void VTRawFileInfoDlg::getError(int code) {
  actors_->clear();
  details_->clear();
  clearLabels();
  if (code != kKeepFileList) files_->clear();
}

// Gives 14 texts, two plus the twelve sizes; cleared labels add empty strings, so the positions
// stay fixed.
QStringList VTRawFileInfoDlg::labelTexts() const {
  QStringList texts{mode_->text(), front_->text()};
  for (QLabel* size : sizes_) texts << size->text();
  return texts;
}
