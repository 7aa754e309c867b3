/*
 * Lists hubs in a tree, or the Wi-Fi routers that one hub reports, and starts connecting and setup
 * from the rows. Refresh fills the equipment rows and makes the list the delegate of the
 * equipments shown, so that answers to its queries can reach OnRequireResult. In routers mode
 * ShowWifiRouters asks hub_ for a scan, BuildRouterRows shows it, a click sends the chosen router,
 * and CompleteRouterStep reports the end. Dialogs run nested event loops, so a row or a dialog can
 * go away while its handler waits.
 */
#include "tools/vt_candidate_actor_list.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QHostAddress>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaType>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

#include <memory>

#include "tlbase/vt_settings.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tools/candidatewizard.h"
#include "tools/capture_link.h"
#include "tools/router_step.h"
#include "tools/ssid_confirm_dialog.h"
#include "tools/ssid_password_dlg.h"
#include "tools_ui.h"

// Must stand at global scope, outside any namespace; the qRegisterMetaType call in the constructor
// depends on it.
Q_DECLARE_METATYPE(tlcore::EquipmentExt::IDelegate*)

using tlcore::EquipmentExt;
using tlcore::comm::DrivaraHelper;
using tlcore::comm::Equipment;
using tlcore::comm::LegacyHelper;
using tlcore::comm::RequireResult;
using tlcore::comm::TamberHelper;

namespace {

// Connection types are single bits, so a family's entry in filter_ can allow both: 1 | 2 = 3.
constexpr int kNetworkConnection = 1;
constexpr int kSerialConnection = 2;
constexpr int kPortTextLength = 19;
constexpr int kErrorBox = 3;

// Require codes of the results the list completes.
constexpr std::uint32_t kIdentityQuery = 5;
constexpr std::uint32_t kRouterInfoQuery = 9;
constexpr std::uint32_t kRouterScan = 10;
constexpr std::uint32_t kHostAddressSet = 12;
constexpr std::uint32_t kRouterSet = 13;

// Null for a null equipment and for a helper of another kind, so callers test the result instead
// of the family.
TamberHelper* tamberOf(Equipment* equipment) {
  return equipment ? dynamic_cast<TamberHelper*>(equipment->GetHelper()) : nullptr;
}
DrivaraHelper* drivaraOf(Equipment* equipment) {
  return equipment ? dynamic_cast<DrivaraHelper*>(equipment->GetHelper()) : nullptr;
}

QString portText(const QString& text) {
  return text.size() > kPortTextLength ? text.left(kPortTextLength) + "..." : text;
}

QString portName(Equipment* equipment) { return QString::fromStdString(equipment->GetPortName()); }

// Empty for other helpers and when the hub's number is not known; callers then fall back on the
// port name or the address.
QString serialNumber(Equipment* equipment) {
  if (TamberHelper* tamber = tamberOf(equipment))
    return QString::fromStdString(tamber->GetHubSerialNumber());
  if (DrivaraHelper* drivara = drivaraOf(equipment))
    return QString::fromStdString(drivara->GetHubSerialNumber());
  return QString();
}

// "address(port)" of a network hub.
QString networkText(Equipment* equipment) {
  // QHostAddress rewrites the address in its standard form; one it cannot parse leaves the part
  // before the bracket empty.
  const NetAddress address = equipment->GetNetAddress();
  return QString("%1(%2)")
      .arg(QHostAddress(QString::fromStdString(address.GetAddress())).toString())
      .arg(address.GetPort());
}

// A router's signal icon, by its level in dBm; none from 0 up.
QString signalIcon(int level, bool secured) {
  // The limits belong to the middle band: -90 gives 1, -85 and -61 give 2, -60 and -1 give 3. A
  // secured router at -90 thus gets WiFi1_pwd.png.
  int band = 0;
  if (level < -85)
    band = 1;
  else if (level <= -61)
    band = 2;
  else if (level <= -1)
    band = 3;
  if (band == 0) return QString();
  return QString(":/wifi/resources/wifi/WiFi%1%2.png").arg(band).arg(secured ? "_pwd" : "");
}

}  // namespace

// Built without a parent, since setItemWidget hands the button to the view. The item is only
// borrowed, to tell the receiver of ButtonClicked which row was pressed.
PushButtonItem::PushButtonItem(QTreeWidgetItem* item) : QPushButton(nullptr), item_(item) {
  connect(this, &QPushButton::clicked, this, &PushButtonItem::changeItem);
}

void PushButtonItem::changeItem() { emit ButtonClicked(item_); }

vtCandidateActorList::vtCandidateActorList(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setItemsExpandable(false);
  setIndentation(0);
  // The icon column is narrower than the style's smallest section.
  header()->setMinimumSectionSize(1);
  setStyleSheet("QTreeWidget::item{height:23px}");
  // Without tracking, mouseMoveEvent would come only while a button is held, and the tool tips
  // would not follow the pointer.
  setMouseTracking(true);
  // Registered by name so that the pointer can be an argument of queued signals.
  qRegisterMetaType<tlcore::EquipmentExt::IDelegate*>("tlcore::EquipmentExt::IDelegate*");
  connect(this, &vtCandidateActorList::changeDelegate, this, [](bool startSearch) {
    if (tools::ICaptureLink* link = tools::captureLink()) link->onChangeDelegate(startSearch);
  });
}

vtCandidateActorList::~vtCandidateActorList() {
  // These items were taken out of the tree, which therefore no longer deletes them.
  qDeleteAll(lostItems_);
  // A list destroyed without being hidden first still hands its equipments back.
  for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it) {
    auto* ext =
        static_cast<EquipmentExt*>(it.key()->data(kTextColumn, Qt::UserRole).value<void*>());
    // Cleared only while it still points here: an equipment that has since been given another
    // delegate keeps that one.
    if (ext != nullptr && ext->GetDelegate() == this) ext->SetDelegate(nullptr);
  }
}

// Neither Refresh nor ShowWifiRouters writes mode_ itself; they emit ListChange. The mode must be
// set through here before rows or results of that mode are accepted.
void vtCandidateActorList::SetListMode(int mode) { mode_ = mode; }

void vtCandidateActorList::SetAddressColumnWidth(int pixels) { addressWidth_ = pixels; }

// Maps a family to the connection types it may be listed with. The Wi-Fi setting counts as on when
// it is absent, and is read at this call, so a later change needs another one. Rows already shown
// are left alone until Refresh.
void vtCandidateActorList::SetFamilyFilter(std::map<int, int> filter) {
  VTSettings* settings = VTSettings::application();
  const bool wifi = settings ? settings->boolValue("Settings/General/EnableWifi", true) : true;
  auto tamber = filter.find(tlcore::comm::kTamberFamily);
  // Drops the network bit alone: 3 becomes 2, and serial hubs of the family are still listed.
  if (tamber != filter.end() && !wifi) tamber->second &= ~kNetworkConnection;
  filter_ = std::move(filter);
}

void vtCandidateActorList::SetRouterApplied(bool applied) { routerApplied_ = applied; }

void vtCandidateActorList::ClosePasswordDialog() {
  if (passwordDlg_ == nullptr) return;
  SSIDPasswordDlg* dialog = passwordDlg_;
  // Cleared before the close, because onSSIDitemClicked compares it with its own dialog when the
  // modal run returns, and must then leave the dialog untouched.
  passwordDlg_ = nullptr;
  dialog->close();
  // Deleted later: its modal run may still be on the stack below this call.
  dialog->deleteLater();
}

// Passing null for either one brings back the global instance in the getters below.
void vtCandidateActorList::SetEquipmentsManagers(tlcore::EquipmentsManagerExt* holder,
                                                 tlcore::comm::EquipmentsManager* manager) {
  holder_ = holder;
  manager_ = manager;
}

tlcore::EquipmentsManagerExt* vtCandidateActorList::GetEquipmentsHolder() const {
  return holder_ ? holder_ : tlcore::EquipmentsManagerExt::GetInstance();
}

tlcore::comm::EquipmentsManager* vtCandidateActorList::GetEquipmentsManager() const {
  return manager_ ? manager_ : tlcore::comm::EquipmentsManager::GetInstance();
}

void vtCandidateActorList::SetEquipmentsSource(EquipmentsSource source) {
  source_ = std::move(source);
}

QVector<EquipmentExt*> vtCandidateActorList::Equipments() const {
  // A source that is set replaces the holder entirely; with neither of them the list is empty.
  if (source_) return source_();
  QVector<EquipmentExt*> equipments;
  if (tlcore::EquipmentsManagerExt* holder = GetEquipmentsHolder())
    holder->GetEquipments(equipments);
  return equipments;
}

// A family missing from the filter is refused, so an empty filter admits nothing.
bool vtCandidateActorList::IsAdmitted(EquipmentExt* ext) const {
  Equipment* equipment = ext ? ext->GetEquipment() : nullptr;
  if (equipment == nullptr) return false;
  const auto entry = filter_.find(equipment->family);
  if (entry == filter_.end()) return false;
  const int type = equipment->GetConnectionType();
  // Each bit of the type has to be allowed: type 1 against mask 2 gives 0 and is refused, against
  // mask 3 it gives 1 and passes.
  return (type & entry->second) == type;
}

// Drops the receivers of these three signals, whoever connected them, so that a click handler of
// one mode does not act on rows of the other.
void vtCandidateActorList::DisconnectItemSignals() {
  disconnect(this, &QTreeWidget::itemClicked, nullptr, nullptr);
  disconnect(this, &QTreeWidget::itemChanged, nullptr, nullptr);
  disconnect(this, &QTreeWidget::itemDoubleClicked, nullptr, nullptr);
}

void vtCandidateActorList::Refresh() {
  DisconnectItemSignals();
  clear();
  // clear() has just deleted the items that serve as keys here, so the map has to go with them.
  rows_.clear();
  // Emitted while the list is empty and before the rows are added: OnNewEquipment drops everything
  // unless mode_ is kEquipmentsMode by then.
  emit ListChange(kEquipmentsMode);
  setColumnCount(4);
  setColumnWidth(kIconColumn, 22);
  setColumnWidth(kTextColumn, addressWidth_);
  setColumnWidth(kConnectColumn, 68);
  setColumnWidth(kSetupColumn, 68);
  for (EquipmentExt* ext : Equipments()) {
    if (IsAdmitted(ext)) OnNewEquipment(ext);
  }
}

void vtCandidateActorList::OnNewEquipment(EquipmentExt* ext) {
  if (mode_ != kEquipmentsMode || ext == nullptr) return;
  // An equipment that already has device actors is not offered for connection.
  if (!ext->GetDeviceActors().isEmpty()) return;
  if (!IsAdmitted(ext)) return;
  // Not null here: IsAdmitted has refused an equipment wrapper without one.
  Equipment* equipment = ext->GetEquipment();
  if (equipment->GetConnectionType() == kSerialConnection) {
    AddSerialRow(equipment, ext);
    ext->SetDelegate(this);
  } else {
    ext->SetDelegate(this);
    AddNetworkRow(equipment, ext);
  }
}

// The item must already be in the tree, as setItemWidget attaches the button by the item's index.
// The caller connects ButtonClicked.
PushButtonItem* vtCandidateActorList::AddRowButton(QTreeWidgetItem* item, int column,
                                                   const QString& text, const char* picture) {
  auto* button = new PushButtonItem(item);
  button->setFixedSize(68, 21);
  button->setFixedHeight(23);
  button->setStyleSheet(QString("border-image: url(%1);").arg(picture));
  button->setText(text);
  setItemWidget(item, column, button);
  return button;
}

void vtCandidateActorList::AddSerialRow(Equipment* equipment, EquipmentExt* ext) {
  QString text;
  switch (equipment->family) {
    case tlcore::comm::kLegacyFamily:
      // The prefix counts towards the 19 characters: its 7 leave 12 of the port name before the
      // dots.
      text = portText("Legacy:" + portName(equipment));
      break;
    case tlcore::comm::kTamberFamily:
    case tlcore::comm::kDrivaraFamily:
      text = serialNumber(equipment);
      // Until the serial number is known the row shows its port, and the query's answer replaces
      // the text in OnRequireResult.
      if (text.isEmpty()) {
        text = portText(portName(equipment));
        if (TamberHelper* tamber = tamberOf(equipment))
          tamber->QueryHubPid();
        else if (DrivaraHelper* drivara = drivaraOf(equipment))
          drivara->QueryHubPid();
      }
      break;
    default:
      text = portText(portName(equipment));
      break;
  }
  auto* item = new QTreeWidgetItem(QStringList() << QString() << text);
  // The wrapper travels with the row as a plain void pointer; the destructor and the Setup handler
  // cast it back to the same type. OnEquipmentLost sets it to null.
  item->setData(kTextColumn, Qt::UserRole, QVariant::fromValue(static_cast<void*>(ext)));
  item->setIcon(kIconColumn, QIcon(":/icon/resources/icon/serial_port_highlight.png"));
  addTopLevelItem(item);
  PushButtonItem* connectButton =
      AddRowButton(item, kConnectColumn, tr("Connect"), ":/pic/resources/pic/connect.png");
  connect(connectButton, &PushButtonItem::ButtonClicked, this,
          &vtCandidateActorList::DoConnectButtonClicked);
  // Setup is offered to this family alone, since the wizard's button is not added for the others.
  if (equipment->family == tlcore::comm::kTamberFamily) {
    PushButtonItem* setupButton =
        AddRowButton(item, kSetupColumn, tr("Setup"), ":/pic/resources/pic/setup.png");
    connect(setupButton, &PushButtonItem::ButtonClicked, this,
            &vtCandidateActorList::DoSerialSetupButtonClicked);
  }
  rows_.insert(item, equipment);
}

// The row starts without a Connect button. ShowConnectButton adds it when the hub answers with its
// identity or its host address, which also replaces the text.
void vtCandidateActorList::AddNetworkRow(Equipment* equipment, EquipmentExt* ext) {
  auto* item = new QTreeWidgetItem(QStringList() << QString() << networkText(equipment));
  item->setData(kTextColumn, Qt::UserRole, QVariant::fromValue(static_cast<void*>(ext)));
  item->setIcon(kIconColumn, QIcon(":/icon/resources/icon/net_port_highlight.png"));
  addTopLevelItem(item);
  if (TamberHelper* tamber = tamberOf(equipment)) tamber->QueryHubPid();
  rows_.insert(item, equipment);
}

// The map is keyed by item, so finding the row of an equipment means walking its values.
QTreeWidgetItem* vtCandidateActorList::RowOf(Equipment* equipment) const {
  if (equipment == nullptr) return nullptr;
  for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it) {
    if (it.value() == equipment) return it.key();
  }
  return nullptr;
}

Equipment* vtCandidateActorList::RowEquipment(QTreeWidgetItem* item) const {
  return rows_.value(item, nullptr);
}

// Called for repeated answers too, so a button that is already there is reused and not connected a
// second time.
void vtCandidateActorList::ShowConnectButton(QTreeWidgetItem* item) {
  if (auto* button = qobject_cast<QPushButton*>(itemWidget(item, kConnectColumn))) {
    button->show();
    return;
  }
  PushButtonItem* connectButton =
      AddRowButton(item, kConnectColumn, tr("Connect"), ":/pic/resources/pic/connect.png");
  connect(connectButton, &PushButtonItem::ButtonClicked, this,
          &vtCandidateActorList::DoConnectButtonClicked);
}

void vtCandidateActorList::AskAgainForIdentity(EquipmentExt* ext) {
  // Looks the pointer up among the current equipments before it is followed, so one that has left
  // the list is not touched.
  if (!Equipments().contains(ext)) return;
  Equipment* equipment = ext->GetEquipment();
  if (TamberHelper* tamber = tamberOf(equipment))
    tamber->QueryHubPid();
  else if (DrivaraHelper* drivara = drivaraOf(equipment))
    drivara->QueryHubPid();
}

// Type() decides which result class the pointer is cast to, without a further check, so each case
// must match the class that reports that number. Results for an equipment without a row, or in
// routers mode from a hub other than hub_, are dropped.
void vtCandidateActorList::OnRequireResult(const RequireResult* result, EquipmentExt* ext) {
  if (result == nullptr || ext == nullptr) return;
  Equipment* equipment = ext->GetEquipment();
  switch (result->Type()) {
    case 0: {
      QTreeWidgetItem* item = RowOf(equipment);
      if (item == nullptr) return;
      const auto* pid = static_cast<const tlcore::comm::HubPidResult*>(result);
      item->setText(kTextColumn, QString::fromStdString(pid->GetPid()));
      ShowConnectButton(item);
      return;
    }
    case 1:
      // The identity query is repeated whatever the result code says, as long as the equipment has
      // a row.
      if (result->require == kIdentityQuery) {
        if (RowOf(equipment) != nullptr) AskAgainForIdentity(ext);
        return;
      }
      // The router steps concern the hub of routers mode, which has no equipment row.
      if (mode_ == kRoutersMode ? equipment != hub_ : RowOf(equipment) == nullptr) return;
      CompleteRouterStep(*result);
      return;
    case 2: {
      QTreeWidgetItem* item = RowOf(equipment);
      if (item == nullptr) return;
      const auto* host = static_cast<const tlcore::comm::HostAddressResult*>(result);
      item->setText(kTextColumn, QString::fromStdString(host->netAddress.ToString()));
      ShowConnectButton(item);
      return;
    }
    case 3:
      // A late answer must not reach the router code once the mode has changed, for
      // BuildRouterRows clears the whole tree.
      if (mode_ == kRoutersMode && equipment == hub_)
        MarkCurrentRouter(*static_cast<const tlcore::comm::WifiRouterInfoResult*>(result));
      return;
    case 4:
      if (mode_ == kRoutersMode && equipment == hub_)
        BuildRouterRows(*static_cast<const tlcore::comm::NearbyWifiRoutersResult*>(result));
      return;
    default:
      return;
  }
}

void vtCandidateActorList::OnEquipmentLost(EquipmentExt* ext) {
  tlsdk::TLUIManager* ui = tools::toolsUi();
  if (ui && ui->isSearchingHintShown()) ui->hideSearchingHint();
  Equipment* equipment = ext ? ext->GetEquipment() : nullptr;
  if (equipment == nullptr) return;
  // keys() returns a copy, so removing entries inside the loop does not disturb it.
  for (QTreeWidgetItem* item : rows_.keys()) {
    if (rows_.value(item) != equipment) continue;
    // Taking the item out passes its ownership to this code: it is deleted below or kept in
    // lostItems_.
    takeTopLevelItem(indexOfTopLevelItem(item));
    // Tells the Setup handler that there is no equipment left to give a delegate to.
    item->setData(kTextColumn, Qt::UserRole, QVariant::fromValue(static_cast<void*>(nullptr)));
    rows_.remove(item);
    if (wizard_ != nullptr && wizard_->SourceRow() == item) {
      // The Setup handler still reads the row once the wizard has returned; it deletes it then.
      lostItems_.push_back(item);
      wizard_->Cleanup();
      wizard_->close();
    } else {
      delete item;
    }
  }
  QString name;
  switch (equipment->family) {
    case tlcore::comm::kLegacyFamily:
      name = "Legacy:(" + portName(equipment) + ")";
      break;
    case tlcore::comm::kTamberFamily:
    case tlcore::comm::kDrivaraFamily: {
      // The equipment must still be valid during this call, since its number, address and port are
      // read after the row is gone. Without a number, a network hub of the first family is named
      // by its address and the others by their port.
      QString id = serialNumber(equipment);
      if (id.isEmpty()) {
        id = equipment->family == tlcore::comm::kTamberFamily &&
                     equipment->GetConnectionType() == kNetworkConnection
                 ? QString::fromStdString(equipment->GetNetAddress().ToString())
                 : portName(equipment);
      }
      name = (equipment->family == tlcore::comm::kTamberFamily ? "Kinode" : "Kinode Pro") +
             QString("(") + id + ")";
      break;
    }
    default:
      name = "(" + portName(equipment) + ")";
      break;
  }
  if (ui) ui->showStatusMessage(name + tr(" is Lost!"), 0, true, true);
}

// A network hub gives "address(port)", a serial one of kTamberFamily its number with the port in
// brackets, and a legacy one "(Legacy:port)". Over empty space there is no row and the text is
// empty.
QString vtCandidateActorList::ToolTipTextAt(const QPoint& viewportPos) const {
  if (mode_ != kEquipmentsMode) return QString();
  Equipment* equipment = RowEquipment(itemAt(viewportPos));
  if (equipment == nullptr) return QString();
  if (equipment->GetConnectionType() == kNetworkConnection) return networkText(equipment);
  QString text;
  if (equipment->family == tlcore::comm::kTamberFamily) text = serialNumber(equipment);
  text += "(";
  if (equipment->family == tlcore::comm::kLegacyFamily) text += "Legacy:";
  return text + portName(equipment) + ")";
}

void vtCandidateActorList::mouseMoveEvent(QMouseEvent* event) {
  QTreeWidget::mouseMoveEvent(event);
  if (mode_ != kEquipmentsMode) return;
  // An empty text hides the tip, so leaving a row needs no extra code. itemAt wants the viewport
  // position, the tip the global one.
  QToolTip::showText(event->globalPos(), ToolTipTextAt(event->pos()), this, rect());
}

void vtCandidateActorList::hideEvent(QHideEvent* event) {
  QTreeWidget::hideEvent(event);
  HideLoading();
  emit changeDelegate(false);
}

// Null when the list does not sit directly in a wizard; callers then refresh the list itself.
candidatewizard* vtCandidateActorList::ParentWizard() const {
  return qobject_cast<candidatewizard*>(parentWidget());
}

void vtCandidateActorList::ShowLoading() {
  if (tlsdk::TLUIManager* ui = tools::toolsUi()) ui->showLoading(this, -1, -1, true);
}

void vtCandidateActorList::HideLoading() {
  if (tlsdk::TLUIManager* ui = tools::toolsUi()) ui->hideLoading();
}

void vtCandidateActorList::DoConnectButtonClicked(QTreeWidgetItem* item) {
  QWidget* host = parentWidget();
  tlsdk::TLUIManager* ui = tools::toolsUi();
  QWidget* mainWindow = ui ? ui->mainWindow() : nullptr;
  if (host != nullptr) {
    // The main window must stay open: a host directly under it is closed itself, while a host
    // embedded in another window closes that window. A host without a parent is left open.
    if (mainWindow != nullptr && host->parentWidget() == mainWindow)
      host->close();
    else if (host->parentWidget() != nullptr)
      host->parentWidget()->close();
  }
  // Follows the close on purpose: hiding the list emits false from hideEvent, so true has to be
  // the last word.
  emit changeDelegate(true);
  Equipment* equipment = RowEquipment(item);
  // The row may have gone while the windows were closing; the lookup compares the item pointer
  // without following it.
  if (equipment == nullptr) return;
  if (tools::ICaptureLink* link = tools::captureLink()) link->SetConnectingEquipment(equipment);
  switch (equipment->family) {
    case tlcore::comm::kLegacyFamily:
      if (auto* legacy = dynamic_cast<LegacyHelper*>(equipment->GetHelper())) legacy->Connect();
      break;
    case tlcore::comm::kTamberFamily:
      if (TamberHelper* tamber = tamberOf(equipment)) {
        VTSettings* settings = VTSettings::application();
        tamber->Connect(settings ? settings->uintValue("Settings/Advanced/gyroType", 2) : 2);
      }
      break;
    case tlcore::comm::kDrivaraFamily:
      if (DrivaraHelper* drivara = drivaraOf(equipment)) drivara->LtsConnect();
      break;
    default:
      break;
  }
}

void vtCandidateActorList::DoSerialSetupButtonClicked(QTreeWidgetItem* item) {
  // The modal run below keeps handling events, so a second press could otherwise start another
  // wizard.
  if (wizard_ != nullptr) return;
  auto wizard = std::make_unique<candidatewizard>(this, item, this);
  wizard_ = wizard.get();
  // A wizard that is already stopped after construction is not run at all.
  if (!wizard->IsStopped()) tools::execToolsModal(*wizard);
  wizard.reset();
  wizard_ = nullptr;
  auto* ext = static_cast<EquipmentExt*>(item->data(kTextColumn, Qt::UserRole).value<void*>());
  // Whichever delegate the equipment had while the wizard ran, the list takes it back, unless the
  // equipment was lost.
  if (ext != nullptr) ext->SetDelegate(this);
  // A row whose equipment was lost while the wizard ran is out of the tree: it goes now.
  qDeleteAll(lostItems_);
  lostItems_.clear();
}

void vtCandidateActorList::DoButtonClicked(QTreeWidgetItem* /*item*/) {
  if (candidatewizard* wizard = ParentWizard())
    wizard->on_refresh_bt_clicked();
  else
    Refresh();
}

// The loading overlay stays up until an answer arrives: BuildRouterRows, MarkCurrentRouter and
// CompleteRouterStep each take it down.
void vtCandidateActorList::ShowWifiRouters(Equipment* hub) {
  ShowLoading();
  DisconnectItemSignals();
  clear();
  // Set before the query, because OnRequireResult accepts router answers from this hub alone.
  hub_ = hub;
  emit ListChange(kRoutersMode);
  setColumnCount(3);
  setColumnWidth(0, 350);
  setColumnWidth(1, 30);
  setColumnWidth(2, 50);
  if (TamberHelper* tamber = tamberOf(hub)) tamber->QueryNearbyWifiRouters();
}

void vtCandidateActorList::BuildRouterRows(const tlcore::comm::NearbyWifiRoutersResult& result) {
  clear();
  for (const WifiInfo& router : result.wifiInfos) {
    auto* item = new QTreeWidgetItem(QStringList() << QString::fromUtf8(router.ssid.c_str()));
    // Inserting at the top reverses the hub's order: A, B, C is shown as C, B, A, with the refresh
    // row added last at the bottom.
    insertTopLevelItem(0, item);
    setIconSize(QSize(22, 21));
    const bool secured = router.protection != 0;
    // Kept as an int, which onSSIDitemClicked reads back to decide whether to ask for a password.
    item->setData(0, Qt::UserRole, secured ? 1 : 0);
    const QString icon = signalIcon(router.signalStrength, secured);
    if (!icon.isEmpty()) item->setIcon(1, QIcon(icon));
  }
  // Each scan connects the click handler again; without this one click would run it once per scan.
  disconnect(this, &QTreeWidget::itemClicked, nullptr, nullptr);
  auto* refreshItem = new QTreeWidgetItem();
  addTopLevelItem(refreshItem);
  auto* refresh = new PushButtonItem(refreshItem);
  refresh->setText(tr("Refresh SSID"));
  setItemWidget(refreshItem, 0, refresh);
  connect(refresh, &PushButtonItem::ButtonClicked, this, &vtCandidateActorList::DoButtonClicked);
  connect(this, &QTreeWidget::itemClicked, this, &vtCandidateActorList::onSSIDitemClicked);
  if (candidatewizard* wizard = ParentWizard()) wizard->SetButtonsEnabled(true);
  HideLoading();
  // Asked after the rows exist, since the answer marks one of them in MarkCurrentRouter.
  if (TamberHelper* tamber = tamberOf(hub_)) tamber->QueryWifiRouterInfo();
}

void vtCandidateActorList::MarkCurrentRouter(const tlcore::comm::WifiRouterInfoResult& result) {
  // The hub's report also carries its router's password, which is never shown.
  const QString ssid = QString::fromUtf8(result.ssid.c_str());
  if (!ssid.isEmpty()) {
    // The loop goes on after a match, so rows that share the name are marked alike. An empty name
    // marks none.
    for (int i = 0; i < topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = topLevelItem(i);
      if (item->text(0) == ssid) item->setText(2, tr("Current"));
    }
  }
  HideLoading();
}

void vtCandidateActorList::onSSIDitemClicked(QTreeWidgetItem* item, int column) {
  if (item == nullptr || column != 0 || mode_ != kRoutersMode) return;
  // The "Refresh SSID" row holds its button, not a router.
  if (itemWidget(item, 0) != nullptr) return;
  // A success left over from an earlier router must not count for this one; the kRouterSet result
  // sets it anew.
  routerApplied_ = false;
  clickedSsid_ = item->text(0);
  const QVariant security = item->data(0, Qt::UserRole);
  bool isInt = false;
  const int secured = security.toInt(&isInt);
  QString password;
  // Without a stored int, or with 0, no password is asked for and an empty one is passed on.
  if (isInt && security.type() == QVariant::Int && secured != 0) {
    auto* dialog = new SSIDPasswordDlg(this);
    passwordDlg_ = dialog;
    // The dialog can be deleted during its own modal run, so it is watched and not touched before
    // the check that follows.
    QPointer<SSIDPasswordDlg> alive(dialog);
    const int answer = tools::execToolsModal(*dialog);
    // Closed by the hub's loss meanwhile: the dialog is gone from the list's hands.
    if (alive.isNull() || passwordDlg_ != dialog) return;
    passwordDlg_ = nullptr;
    // Cancelling ends the step here, with nothing sent to the hub.
    if (answer != QDialog::Accepted) {
      delete dialog;
      return;
    }
    password = dialog->password;
    dialog->password.fill(QChar(0));
    dialog->password.clear();
    delete dialog;
  }
  // The answers come later through OnRequireResult: one for the router, one for the host address,
  // both handled in CompleteRouterStep.
  tools::runRouterStep(hub_, clickedSsid_, password, tools::RouterStepPath::RouterRow);
}

void vtCandidateActorList::CompleteRouterStep(const RequireResult& result) {
  HideLoading();
  switch (result.require) {
    case kRouterInfoQuery:
      // A failed router query is sent again, together with the identity query if the serial number
      // is still empty. Outside routers mode the hub is taken as null and nothing is sent.
      if (result.result != 0) {
        Equipment* equipment = mode_ == kRoutersMode ? hub_ : nullptr;
        if (TamberHelper* tamber = tamberOf(equipment)) {
          if (tamber->GetHubSerialNumber().empty()) tamber->QueryHubPid();
          tamber->QueryWifiRouterInfo();
        }
      }
      return;
    case kRouterScan: {
      // A scan that succeeded brings its routers in a result of its own, so just the failure needs
      // an answer here.
      if (mode_ != kRoutersMode || result.result == 0) return;
      QMessageBox box(QMessageBox::Warning, QString(), tr("Error occurs,Do you want retry?"),
                      QMessageBox::Ok | QMessageBox::Cancel, this);
      box.setButtonText(QMessageBox::Ok, "Retry");
      box.setButtonText(QMessageBox::Cancel, "Cancel");
      if (tools::execToolsModal(box) != QMessageBox::Ok) return;
      if (candidatewizard* wizard = ParentWizard())
        wizard->on_refresh_bt_clicked();
      else
        Refresh();
      return;
    }
    case kHostAddressSet:
      if (mode_ != kRoutersMode) return;
      // Success needs both steps: if the router was refused, routerApplied_ is false and even a
      // host address result of 0 ends in the error message. This relies on the router's result
      // arriving first.
      if (result.result == 0 && routerApplied_) {
        SSIDConfirmDialog confirm(this);
        tools::execToolsModal(confirm);
        if (QWidget* host = parentWidget()) host->close();
      } else {
        tools::showToolsMessage(tr("Setup Error."), kErrorBox);
      }
      return;
    case kRouterSet:
      // Only remembered, not shown: the user hears of it when the host address result arrives.
      routerApplied_ = mode_ == kRoutersMode && result.result == 0;
      return;
    default:
      return;
  }
}
