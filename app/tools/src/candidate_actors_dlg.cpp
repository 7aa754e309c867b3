/*
 * Shows the discovered equipments in a modal dialog around a device list that follows the holder's
 * notices while the dialog lives. The constructor makes the list the holder's delegate and keeps
 * the one it replaces; the destructor puts that one back. OK hides the loading overlay and
 * accepts.
 */
#include "tools/candidate_actors_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "tools/vt_candidate_actor_list.h"
#include "tools_ui.h"

CandidateActorsDlg::CandidateActorsDlg(QWidget* parent, std::map<int, int> familyFilter,
                                       tlcore::EquipmentsManagerExt* holder,
                                       tlcore::comm::EquipmentsManager* manager)
    : QDialog(parent),
      filter_(std::move(familyFilter)),
      holder_(holder ? holder : tlcore::EquipmentsManagerExt::GetInstance()) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setObjectName("CandidateActorsDlg");
  setFixedSize(370, 235);

  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("OK");
  ok_->setGeometry(270, 190, 75, 23);
  label_ = new QLabel(this);
  label_->setObjectName("label");
  label_->setGeometry(9, 180, 45, 45);
  layoutWidget_ = new QWidget(this);
  layoutWidget_->setObjectName("layoutWidget");
  layoutWidget_->setGeometry(9, 9, 351, 161);
  gridLayout_ = new QGridLayout(layoutWidget_);
  gridLayout_->setObjectName("gridLayout_2");
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  // Finds on_OK_clicked through the button's object name "OK", so the names must be set before
  // this call.
  QMetaObject::connectSlotsByName(this);

  label_->setStyleSheet("background-color: transparent;");
  movie_ = new QMovie(":/movie/resources/movie/search.gif", QByteArray(), this);
  label_->setMovie(movie_);
  movie_->start();

  list_ = new vtCandidateActorList(this);
  list_->SetListMode(vtCandidateActorList::kEquipmentsMode);
  // Managers and filter must be in place before Refresh, which builds the rows from them. An empty
  // filter leaves the list's own default.
  list_->SetEquipmentsManagers(holder_, manager);
  if (!filter_.empty()) list_->SetFamilyFilter(filter_);
  if (holder_ != nullptr) previous_ = holder_->SetDelegate(list_);
  list_->Refresh();
  gridLayout_->addWidget(list_, 0, 0);
  // Connected after the first Refresh, whose ListChange is therefore not received here; the
  // constructor sets the first title itself.
  connect(list_, &vtCandidateActorList::ListChange, this, &CandidateActorsDlg::onListChange);
  list_->setFocus(Qt::OtherFocusReason);
  setWindowTitle(tr("Equipment list"));
}

CandidateActorsDlg::~CandidateActorsDlg() {
  // Runs before QObject deletes the child list, so the holder is not left pointing at a destroyed
  // delegate.
  if (holder_ != nullptr) holder_->SetDelegate(previous_);
}

int CandidateActorsDlg::Exec() { return tools::execToolsModal(*this); }

void CandidateActorsDlg::onListChange(quint32 mode) {
  if (mode == 0)
    setWindowTitle(tr("Equipment list"));
  else if (mode == 1)
    setWindowTitle(tr("Wifi routers"));
}

void CandidateActorsDlg::on_OK_clicked() {
  if (tlsdk::TLUIManager* ui = tools::toolsUi()) ui->hideLoading();
  accept();
}
