// The discovered-device list: a tree through which the user reaches the equipments the equipment
// manager has found. In equipments mode (0) it shows one row per admitted equipment that carries no
// actors yet, with a Connect button and, for a Tamber hub on a serial port, a Setup button that
// opens the hub's Wi-Fi wizard; it follows the equipments that come and go (as the equipments
// listener of the solver layer's holder, where its host installs it) and the results of each listed
// equipment (as its result listener). In Wi-Fi routers mode (1) it shows the routers one Tamber hub
// sees, and a click on one sends it to the hub.
//
//   vtCandidateActorList list(parent);
//   list.SetListMode(0);
//   list.SetAddressColumnWidth(146);
//   holder->SetDelegate(&list);            // live updates
//   list.Refresh();
//
// Which equipments get a row is the family filter's choice: family (0 legacy, 1 Tamber hub,
// 2 Kinode Pro) to the mask of connection types it may use (1 network, 2 serial); by default only
// Kinode Pro hubs on serial ports. Hiding the list hands every equipment's results to the capture
// form (changeDelegate with false), so that none points into a list about to go.
//
// Threads: the GUI thread only; the device layer delivers every notice and result there.
#pragma once

#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVector>

#include <functional>
#include <map>

#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"

class candidatewizard;
class SSIDPasswordDlg;

// The button in a cell of one tree row; reports the row when clicked.
class PushButtonItem : public QPushButton {
  Q_OBJECT

 public:
  // Made without a parent; QTreeWidget::setItemWidget hands it to the tree.
  explicit PushButtonItem(QTreeWidgetItem* item);
  QTreeWidgetItem* Item() const { return item_; }

 signals:
  void ButtonClicked(QTreeWidgetItem* item);

 public slots:
  void changeItem();

 private:
  QTreeWidgetItem* item_;  // not owned
};

class vtCandidateActorList : public QTreeWidget,
                             public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                             public tlcore::EquipmentExt::IDelegate {
  Q_OBJECT

 public:
  enum ListMode { kEquipmentsMode = 0, kRoutersMode = 1 };
  // Columns of the equipment rows.
  enum { kIconColumn = 0, kTextColumn = 1, kConnectColumn = 2, kSetupColumn = 3 };

  explicit vtCandidateActorList(QWidget* parent = nullptr);
  ~vtCandidateActorList() override;

  void SetListMode(int mode);
  int GetListMode() const { return mode_; }
  // Used by the next Refresh; 191 pixels at first.
  void SetAddressColumnWidth(int pixels);
  // Clears the network bit of the Tamber hub's entry while "Settings/General/EnableWifi" is false;
  // the map then replaces the filter.
  void SetFamilyFilter(std::map<int, int> filter);
  const std::map<int, int>& GetFamilyFilter() const { return filter_; }
  // Rebuilds the equipment rows from the holder's equipments.
  void Refresh();
  // Switches to the routers of the hub and asks the hub for them, under the loading overlay.
  void ShowWifiRouters(tlcore::comm::Equipment* hub);
  void SetRouterApplied(bool applied);
  bool IsRouterApplied() const { return routerApplied_; }
  // Closes, deletes and forgets an open password dialog.
  void ClosePasswordDialog();

  // Where the equipments come from: the solver layer's holder and the device layer's manager, the
  // process-wide ones unless a host or a test gives others (not owned; they outlive the list).
  void SetEquipmentsManagers(tlcore::EquipmentsManagerExt* holder,
                             tlcore::comm::EquipmentsManager* manager);
  tlcore::EquipmentsManagerExt* GetEquipmentsHolder() const;
  tlcore::comm::EquipmentsManager* GetEquipmentsManager() const;
  // Replaces the holder's list of equipments (tests over scripted equipments); empty: the holder's.
  using EquipmentsSource = std::function<QVector<tlcore::EquipmentExt*>()>;
  void SetEquipmentsSource(EquipmentsSource source);

  // The holder's notices.
  void OnNewEquipment(tlcore::EquipmentExt* ext) override;
  void OnEquipmentLost(tlcore::EquipmentExt* ext) override;
  // A listed equipment's result.
  void OnRequireResult(const tlcore::comm::RequireResult* result,
                       tlcore::EquipmentExt* ext) override;

  // What the rows hold, for the hosts and tests: the equipment of a row (null for none), the open
  // wizard and password dialog, and the tooltip text for a point of the viewport.
  tlcore::comm::Equipment* RowEquipment(QTreeWidgetItem* item) const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  candidatewizard* OpenWizard() const { return wizard_; }
  // Routers mode: the hub whose routers are shown.
  tlcore::comm::Equipment* Hub() const { return hub_; }
  SSIDPasswordDlg* PasswordDialog() const { return passwordDlg_; }
  QString ToolTipTextAt(const QPoint& viewportPos) const;

 signals:
  // The mode whose rows have just been rebuilt.
  void ListChange(quint32 mode);
  // false: every equipment's results go back to the capture form; true: the same, with the
  // form's searching hint, as a connection starts.
  void changeDelegate(bool startSearch);

 public slots:
  void onSSIDitemClicked(QTreeWidgetItem* item, int column);
  // The "Refresh SSID" button.
  void DoButtonClicked(QTreeWidgetItem* item);
  void DoConnectButtonClicked(QTreeWidgetItem* item);
  void DoSerialSetupButtonClicked(QTreeWidgetItem* item);

 protected:
  void hideEvent(QHideEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool IsAdmitted(tlcore::EquipmentExt* ext) const;
  QVector<tlcore::EquipmentExt*> Equipments() const;
  void AddSerialRow(tlcore::comm::Equipment* equipment, tlcore::EquipmentExt* ext);
  void AddNetworkRow(tlcore::comm::Equipment* equipment, tlcore::EquipmentExt* ext);
  PushButtonItem* AddRowButton(QTreeWidgetItem* item, int column, const QString& text,
                               const char* picture);
  void ShowConnectButton(QTreeWidgetItem* item);
  QTreeWidgetItem* RowOf(tlcore::comm::Equipment* equipment) const;
  void DisconnectItemSignals();
  void BuildRouterRows(const tlcore::comm::NearbyWifiRoutersResult& result);
  void MarkCurrentRouter(const tlcore::comm::WifiRouterInfoResult& result);
  void CompleteRouterStep(const tlcore::comm::RequireResult& result);
  void AskAgainForIdentity(tlcore::EquipmentExt* ext);
  candidatewizard* ParentWizard() const;
  void ShowLoading();
  void HideLoading();

  tlcore::comm::Equipment* hub_ = nullptr;  // routers mode: the hub whose routers are shown
  // Equipment rows: items belong to the tree, equipments to the equipment manager.
  QMap<QTreeWidgetItem*, tlcore::comm::Equipment*> rows_;
  QString clickedSsid_;
  int addressWidth_ = 191;
  bool routerApplied_ = false;
  std::map<int, int> filter_{{2, 2}};
  int mode_ = kEquipmentsMode;
  candidatewizard* wizard_ = nullptr;
  SSIDPasswordDlg* passwordDlg_ = nullptr;
  // Items of lost equipments taken out of the tree while the Setup handler still reads one; it
  // deletes them when the wizard has returned.
  QVector<QTreeWidgetItem*> lostItems_;
  tlcore::EquipmentsManagerExt* holder_ = nullptr;
  tlcore::comm::EquipmentsManager* manager_ = nullptr;
  EquipmentsSource source_;
};
