/*
 * Walks the user through the Wi-Fi set-up of the hub in one device-list row: page 1 checks and
 * shows this computer's network address, page 2 lists the routers the hub sees. Next and Back
 * change page_, and ShowPage derives the visible widgets from that number. On page 2 a router is
 * picked in the list or typed by hand, while Skip sends only this computer's address. The hub's
 * results go to the wizard's own list, which the constructor makes the equipment's delegate. The
 * source row must outlive the wizard, because its equipment is read from it anew at each step.
 */
#include "tools/candidatewizard.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidgetItem>

#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tools/otherssidlg.h"
#include "tools/router_step.h"
#include "tools/vt_candidate_actor_list.h"
#include "tools_ui.h"

namespace {

constexpr int kInformationBox = 0;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

// The EquipmentExt a device-list row carries; null when it carries none (any more).
tlcore::EquipmentExt* extOf(QTreeWidgetItem* row) {
  // The cast holds only if the row stored an EquipmentExt pointer as void*; a role without data
  // gives null.
  return row ? static_cast<tlcore::EquipmentExt*>(
                   row->data(vtCandidateActorList::kTextColumn, Qt::UserRole).value<void*>())
             : nullptr;
}

}  // namespace

candidatewizard::candidatewizard(vtCandidateActorList* sourceList, QTreeWidgetItem* sourceRow,
                                 QWidget* parent)
    : QDialog(parent), sourceRow_(sourceRow), sourceList_(sourceList) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setObjectName("candidatewizard");
  setFixedSize(470, 336);
  setWindowTitle(tr("Wizard"));

  previous_ = makeButton(this, "Previous", tr("Back"), QRect(296, 300, 75, 23));
  next_ = makeButton(this, "Next", tr("Next"), QRect(386, 300, 75, 23));
  // Shares its place with Next, so ShowPage shows one of the two and hides the other.
  skip_ = makeButton(this, "Skip", tr("Skip"), QRect(386, 300, 75, 23));
  choose_ = makeButton(this, "choose_bt", tr("Manual input"), QRect(140, 300, 141, 23));
  picture_ = new QLabel(this);
  picture_->setObjectName("piclabel");
  picture_->setGeometry(10, 10, 450, 266);
  info_ = new QLabel(this);
  info_->setObjectName("label_info");
  note_ = new QLabel(this);
  note_->setObjectName("label_info_note");
  note_->setGeometry(33, 152, 418, 101);
  QFont noteFont = note_->font();
  noteFont.setPointSize(12);
  noteFont.setWeight(QFont::Normal);
  note_->setFont(noteFont);
  // Binds the on_..._clicked slots by object name: renaming "choose_bt", for example, would
  // silently cut off on_choose_bt_clicked.
  QMetaObject::connectSlotsByName(this);

  list_ = new vtCandidateActorList(this);
  list_->SetListMode(vtCandidateActorList::kRoutersMode);
  if (sourceList_ != nullptr)
    list_->SetEquipmentsManagers(sourceList_->GetEquipmentsHolder(),
                                 sourceList_->GetEquipmentsManager());
  auto* ext = extOf(sourceRow_);
  // From here the hub's answers reach the wizard's list instead of the list the row belongs to.
  if (ext != nullptr) ext->SetDelegate(list_);

  list_->setGeometry(10, 10, 450, 266);
  list_->hide();
  previous_->setEnabled(false);
  picture_->setPixmap(QPixmap(":/pic/resources/pic/wizard1.png"));
  choose_->hide();
  info_->setGeometry(49, 122, 200, 60);
  info_->hide();
  note_->hide();
  // Needs every widget and the list's managers, and may open a message box before the constructor
  // returns.
  ShowPage(1);
}

// Leaves Next out, as it is hidden on the router page.
void candidatewizard::SetButtonsEnabled(bool enabled) {
  previous_->setEnabled(enabled);
  choose_->setEnabled(enabled);
  skip_->setEnabled(enabled);
}

void candidatewizard::Cleanup() {
  list_->ClosePasswordDialog();
  if (manual_ != nullptr) {
    otherssidlg* dialog = manual_;
    // Cleared before the dialog closes, so that on_choose_bt_clicked, resuming after its modal
    // run, sees the mismatch and sends nothing.
    manual_ = nullptr;
    dialog->CloseMessage();
    dialog->close();
    // Deleted later: its modal run may still be on the stack below this call.
    dialog->deleteLater();
  }
}

void candidatewizard::ShowPage(int page) {
  // Everything page-dependent is hidden first; each branch then shows only what its page needs.
  list_->hide();
  picture_->hide();
  choose_->hide();
  info_->hide();
  note_->hide();
  if (page == 1) {
    previous_->setEnabled(false);
    previous_->hide();
    next_->setEnabled(true);
    next_->show();
    picture_->show();
    tlcore::comm::EquipmentsManager* manager = sourceList_
                                                   ? sourceList_->GetEquipmentsManager()
                                                   : tlcore::comm::EquipmentsManager::GetInstance();
    const NetAddress address = manager ? manager->GetNetAddress() : NetAddress();
    // An address must be both present and available; otherwise the matching message appears and
    // stopped_ is set, while the page itself stays up.
    if (!address.IsEmpty() && address.IsAvailable()) {
      info_->setText(QString("%1:%2")
                         .arg(QString::fromStdString(address.GetAddress()))
                         .arg(address.GetPort()));
      info_->show();
      note_->setText(
          tr("Link your computer with the WiFi router.\nUsing a network cable for "
             "computer/router connection is suggested.\nIt's also suggested to use a dedicated "
             "WiFi router with\nCadrel Kinode."));
      note_->show();
    } else {
      tools::showToolsMessage(
          address.IsEmpty()
              ? tr("There's no available net address!")
              : tr("Invalid net address!Please go to settings make sure net address is correct."),
          kInformationBox);
      stopped_ = true;
    }
    skip_->hide();
  } else if (page == 2) {
    choose_->show();
    choose_->setEnabled(false);
    previous_->show();
    // Back, Manual input and Skip start disabled because the routers are still being requested;
    // SetButtonsEnabled releases them.
    previous_->setEnabled(false);
    list_->show();
    next_->setEnabled(false);
    next_->hide();
    skip_->show();
    skip_->setEnabled(false);
    ShowSourceRouters();
  }
}

void candidatewizard::ShowSourceRouters() {
  auto* ext = extOf(sourceRow_);
  if (ext != nullptr) list_->ShowWifiRouters(ext->GetEquipment());
}

void candidatewizard::on_Next_clicked() {
  ++page_;
  ShowPage(page_);
}

void candidatewizard::on_Previous_clicked() {
  --page_;
  // Keeps page_ from going below 0; from page 2, Back gives 1 and shows the address page again.
  if (page_ < 0) {
    page_ = 0;
    return;
  }
  ShowPage(page_);
  auto* ext = extOf(sourceRow_);
  // Makes the wizard's list the result listener again, in case another one took over meanwhile.
  if (ext != nullptr) ext->SetDelegate(list_);
}

void candidatewizard::on_refresh_bt_clicked() {
  choose_->show();
  choose_->setEnabled(false);
  list_->show();
  previous_->setEnabled(false);
  next_->setEnabled(false);
  skip_->setEnabled(false);
  ShowSourceRouters();
}

void candidatewizard::on_choose_bt_clicked() {
  // A dialog from an earlier press is still held here, since a finished run does not delete it.
  if (manual_ != nullptr) {
    manual_->deleteLater();
    manual_ = nullptr;
  }
  auto* dialog = new otherssidlg(this);
  manual_ = dialog;
  // The modal run processes events, so Cleanup may drop the dialog before it returns; the guarded
  // pointer tells whether it still exists.
  QPointer<otherssidlg> alive(dialog);
  const int answer = tools::execToolsModal(*dialog);
  // Cleaned up meanwhile (the hub was lost): nothing is sent.
  if (alive.isNull() || manual_ != dialog || answer != QDialog::Accepted) return;
  const QString ssid = dialog->ssid;
  QString password = dialog->password;
  // The dialog's password is emptied as soon as it is copied; runRouterStep clears the local copy
  // before it returns.
  dialog->password.fill(QChar(0));
  dialog->password.clear();
  if (ssid.isEmpty()) return;
  tools::runRouterStep(list_->Hub(), ssid, password, tools::RouterStepPath::ManualInput);
}

void candidatewizard::on_Skip_clicked() {
  skip_->setEnabled(false);
  // Marks the router as applied although none was sent, which leaves only the host address to set.
  list_->SetRouterApplied(true);
  auto* ext = extOf(sourceRow_);
  tlcore::comm::Equipment* hub = ext ? ext->GetEquipment() : nullptr;
  // Null when the row has no equipment or its helper is of another kind; then no address is sent.
  auto* tamber = hub ? dynamic_cast<tlcore::comm::TamberHelper*>(hub->GetHelper()) : nullptr;
  if (tamber != nullptr) tamber->SetHostAddressToThisComputer();
}
