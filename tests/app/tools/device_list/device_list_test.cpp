// The discovered-device list over scripted equipments, offscreen: which equipments get a row and
// what it says, the results it takes, the loss of an equipment, the router rows of a Tamber hub
// and the router-setting step with its dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "debug_log.h"
#include "list_support.h"
#include "tlbase/process_statics.h"
#include "tlbase/vt_settings.h"
#include "tools/candidatewizard.h"
#include "tools/otherssidlg.h"
#include "tools/router_step.h"
#include "tools/ssid_confirm_dialog.h"
#include "tools/ssid_password_dlg.h"
#include "tools/vt_candidate_actor_list.h"

namespace {

using namespace listtest;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;
using tlcore::comm::kTamberFamily;

// Runs during static initialisation, so the pictures that the rows and the router test load by
// resource path can be found.
const bool kResourcesRegistered = (tlbase::registerCompiledResources(), true);

// These values also serve as bits in a family filter: a mask of 3 admits both connections, 2 the
// serial port only, 1 the network only.
constexpr int kNetwork = 1;
constexpr int kSerial = 2;

// A list in equipments mode over the scripted equipments.
struct ListRig {
  // An empty filter leaves the list's own default in force, which is what the "default" cases of
  // the admission test rely on.
  explicit ListRig(std::map<int, int> filter = {}) {
    list.SetEquipmentsManagers(&ext.holder, &ext.manager);
    list.SetEquipmentsSource(ext.Source());
    if (!filter.empty()) list.SetFamilyFilter(filter);
  }
  QTreeWidgetItem* Row(int i) { return list.topLevelItem(i); }
  QString Text(int i) { return Row(i)->text(vtCandidateActorList::kTextColumn); }
  QPushButton* Button(int i, int column) {
    // Gives null both for a cell without a widget and for a widget that is not a push button, so
    // tests can check for absence with it.
    return qobject_cast<QPushButton*>(list.itemWidget(Row(i), column));
  }

  // The order matters: members are destroyed in reverse, so the list goes first, while the
  // equipments and the host frame it refers to still exist.
  ListFrame frame;
  Extensions ext;
  vtCandidateActorList list;
};

// The filter maps a family to a mask of connection types, and a family that is not in the map is
// refused. With {1 -> 2} a Tamber hub on the network (bit 1) gets no row, while {1 -> 3} lets it
// in.
TEST(DeviceListAdmission, OnlyAdmittedEquipmentsWithoutActorsGetARow) {
  const struct {
    const char* what;
    std::map<int, int> filter;
    int family;
    int type;
    bool listed;
  } cases[] = {
      {"default: a Kinode Pro hub on a serial port", {}, kDrivaraFamily, kSerial, true},
      {"default: a Kinode Pro hub on the network", {}, kDrivaraFamily, kNetwork, false},
      {"default: a legacy suit", {}, kLegacyFamily, kSerial, false},
      {"default: a Tamber hub on a serial port", {}, kTamberFamily, kSerial, false},
      {"default: a Tamber hub on the network", {}, kTamberFamily, kNetwork, false},
      {"{1 -> 3}: a Tamber hub on a serial port", {{1, 3}}, kTamberFamily, kSerial, true},
      {"{1 -> 3}: a Tamber hub on the network", {{1, 3}}, kTamberFamily, kNetwork, true},
      {"{1 -> 2}: a Tamber hub on the network", {{1, 2}}, kTamberFamily, kNetwork, false},
      {"{1 -> 3}: a Kinode Pro hub", {{1, 3}}, kDrivaraFamily, kSerial, false},
      {"{0 -> 2}: a legacy suit", {{0, 2}}, kLegacyFamily, kSerial, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both ways into the list must apply the same filter, so each case runs once through a full
    // rebuild and once through the notice of a single new equipment, with a fresh rig each time.
    for (bool byRefresh : {true, false}) {
      SCOPED_TRACE(byRefresh ? "Refresh" : "OnNewEquipment");
      ListRig rig(c.filter);
      // Port and address are both given whatever the type, so admission cannot hang on one of them
      // being blank.
      rig.ext.Add(c.family, c.type, "/dev/pts/7", NetAddress("127.0.0.3", 7009));
      if (byRefresh)
        rig.list.Refresh();
      else
        rig.list.OnNewEquipment(rig.ext.Ext(0));
      EXPECT_EQ(rig.list.topLevelItemCount(), c.listed ? 1 : 0);
      EXPECT_EQ(rig.list.RowCount(), c.listed ? 1 : 0);
      // A listed equipment's results come to the list.
      EXPECT_EQ(rig.ext.Ext(0)->GetDelegate() == &rig.list, c.listed);
    }
  }
}

TEST(DeviceListAdmission, RoutersModeTakesNoEquipment) {
  ListRig rig;
  // The admission table shows that this same equipment gets a row by default, so its absence here
  // comes from the mode alone.
  rig.list.SetListMode(vtCandidateActorList::kRoutersMode);
  rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/7");
  rig.list.OnNewEquipment(rig.ext.Ext(0));
  EXPECT_EQ(rig.list.topLevelItemCount(), 0);
}

TEST(DeviceListAdmission, WithoutWifiTheTamberNetworkBitIsCleared) {
  QTemporaryDir config;
  // Points the configuration directory at a temporary one before the settings object is made, so
  // the test does not work on the user's own configuration.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  VTSettings settings;
  VTSettings::setApplication(&settings);
  for (bool wifi : {true, false}) {
    SCOPED_TRACE(wifi ? "EnableWifi true" : "EnableWifi false");
    settings.setValue("Settings/General/EnableWifi", wifi);
    vtCandidateActorList list;
    list.SetFamilyFilter({{1, 3}, {2, 3}});
    // Without wifi, family 1 loses the network bit: 3 becomes 2. Family 2 keeps its 3, although it
    // was given the same mask.
    const std::map<int, int> expected{{1, wifi ? 3 : 2}, {2, 3}};
    EXPECT_EQ(list.GetFamilyFilter(), expected);
  }
  // The settings object is local, so the application pointer has to be cleared before it goes out
  // of scope.
  VTSettings::setApplication(nullptr);
}

// Row texts longer than 19 characters are cut to 19 and get three dots. The "Legacy:" prefix
// counts: its 7 characters leave 12 for the port, giving "Legacy:/dev/ttyACM0...". A Tamber hub's
// serial number is shown whole even when it is longer.
TEST(DeviceListRows, TextsIconsAndButtons) {
  const std::string port19 = "/dev/ttyACM01234567";   // 19 characters
  const std::string port20 = "/dev/ttyACM012345678";  // 20 characters
  const struct {
    const char* what;
    int family;
    int type;
    std::string port;
    std::string serial;
    QString text;
    bool setupButton;
    bool identityAsked;
  } cases[] = {
      {"Kinode Pro, port of 19", kDrivaraFamily, kSerial, port19, "", "/dev/ttyACM01234567", false,
       true},
      {"Kinode Pro, port of 20", kDrivaraFamily, kSerial, port20, "", "/dev/ttyACM01234567...",
       false, true},
      {"legacy: the prefix counts", kLegacyFamily, kSerial, "/dev/ttyACM0123", "",
       "Legacy:/dev/ttyACM0...", false, false},
      {"legacy, short", kLegacyFamily, kSerial, "/dev/pts/3", "", "Legacy:/dev/pts/3", false,
       false},
      {"Tamber hub with its serial number", kTamberFamily, kSerial, port20,
       "CKH01000000000000000042", "CKH01000000000000000042", true, false},
      {"Tamber hub without one", kTamberFamily, kSerial, "/dev/pts/4", "", "/dev/pts/4", true,
       true},
      {"Tamber hub on the network", kTamberFamily, kNetwork, "", "", "127.0.0.3(7009)", false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Admits all three families on a serial port and Tamber hubs on the network too, so every case
    // in the table gets its row.
    ListRig rig({{0, 2}, {1, 3}, {2, 2}});
    ListedEquipment& eq = rig.ext.Add(c.family, c.type, c.port, NetAddress("127.0.0.3", 7009));
    // Has to be set before Refresh, because the row's text and the decision to ask for the
    // identity are made from it. The pointer is null for the other families.
    if (eq.tamber) eq.tamber->serialNumber = c.serial;
    rig.list.Refresh();
    ASSERT_EQ(rig.list.topLevelItemCount(), 1);
    EXPECT_EQ(rig.list.columnCount(), 4);
    EXPECT_EQ(rig.list.columnWidth(0), 22);
    EXPECT_EQ(rig.list.columnWidth(1), 191);
    EXPECT_EQ(rig.list.columnWidth(2), 68);
    EXPECT_EQ(rig.Text(0), c.text);
    // The row carries its equipment as a plain void pointer in column 1's user data, so reading it
    // back needs the same type.
    EXPECT_EQ(rig.Row(0)->data(1, Qt::UserRole).value<void*>(), static_cast<void*>(rig.ext.Ext(0)));
    const bool serial = c.type == kSerial;
    // A network row gets its Connect button only with an identity.
    QPushButton* connectButton = rig.Button(0, 2);
    ASSERT_EQ(connectButton != nullptr, serial);
    if (connectButton) {
      EXPECT_EQ(connectButton->text(), "Connect");
      EXPECT_EQ(connectButton->size(), QSize(68, 23));
      EXPECT_EQ(connectButton->styleSheet(), "border-image: url(:/pic/resources/pic/connect.png);");
    }
    QPushButton* setup = rig.Button(0, 3);
    // In this table only a Tamber hub on a serial port gets the Setup button; the same hub on the
    // network does not.
    ASSERT_EQ(setup != nullptr, c.setupButton);
    if (setup) {
      EXPECT_EQ(setup->text(), "Setup");
    }
    EXPECT_FALSE(rig.Row(0)->icon(0).isNull());
    // Legacy suits are counted through the drivara script as well. The identity is asked for when
    // the row cannot show it yet; a Tamber hub that already has its serial number is left alone,
    // and so is a legacy suit.
    const int asked =
        eq.tamber ? eq.tamber->Count("QueryHubPid") : eq.drivara->Count("QueryHubPid");
    EXPECT_EQ(asked, c.identityAsked ? 1 : 0);
  }
}

TEST(DeviceListRows, TheHostsAddressColumnWidth) {
  ListRig rig;
  // Replaces the default width of 191 seen in the row test, and is set before Refresh so that the
  // rebuild has to respect it.
  rig.list.SetAddressColumnWidth(146);
  rig.list.Refresh();
  EXPECT_EQ(rig.list.columnWidth(1), 146);
}

// A serial row's tooltip puts the port in brackets, after the serial number when there is one. A
// network row just repeats its address text.
TEST(DeviceListRows, TooltipsNameThePort) {
  ListRig rig({{0, 2}, {1, 3}, {2, 2}});
  rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/5");
  rig.ext.Add(kTamberFamily, kSerial, "/dev/pts/6").tamber->serialNumber = "CKH0142";
  rig.ext.Add(kLegacyFamily, kSerial, "/dev/pts/7");
  rig.ext.Add(kTamberFamily, kNetwork, "", NetAddress("127.0.0.3", 7009));
  // The list needs a size and must be shown, because the tooltip is looked up by position and the
  // row rectangles come from the layout. The point at y = 190 lies inside the 200 pixel list but
  // below the four rows, hence the empty text.
  rig.list.resize(400, 200);
  rig.list.show();
  rig.list.Refresh();
  ASSERT_EQ(rig.list.topLevelItemCount(), 4);
  const QString expected[] = {"(/dev/pts/5)", "CKH0142(/dev/pts/6)", "(Legacy:/dev/pts/7)",
                              "127.0.0.3(7009)"};
  for (int i = 0; i < 4; ++i) {
    const QPoint centre = rig.list.visualItemRect(rig.Row(i)).center();
    EXPECT_EQ(rig.list.ToolTipTextAt(centre), expected[i]) << i;
  }
  EXPECT_EQ(rig.list.ToolTipTextAt(QPoint(5, 190)), QString());
}

// Follows two rows through the answers that arrive later. The network row gains its text and
// button from them, while results that do not belong to a row or to this mode must change nothing.
TEST(DeviceListResults, IdentityHostAddressAndStrayResults) {
  ListRig rig({{1, 3}, {2, 2}});
  ListedEquipment& net = rig.ext.Add(kTamberFamily, kNetwork, "", NetAddress("127.0.0.3", 7009));
  ListedEquipment& pro = rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/9");
  rig.list.Refresh();
  ASSERT_EQ(rig.list.topLevelItemCount(), 2);
  ASSERT_EQ(rig.Button(0, 2), nullptr);

  // The first argument is the number of the request being answered and the second is its result
  // code, where 0 is success.
  auto pid = result<tlcore::comm::HubPidResult>(5, 0);
  pid.pid = "CKH01000000000000000007";
  net.Deliver(pid);
  EXPECT_EQ(rig.Text(0), "CKH01000000000000000007");
  ASSERT_NE(rig.Button(0, 2), nullptr);
  // Kept so that the next answer can be shown to reuse this very button.
  QPushButton* made = rig.Button(0, 2);

  auto host = result<tlcore::comm::HostAddressResult>(26, 0);
  // A different port from the 7009 the equipment was added with, so the new text can only come
  // from this answer. It also replaces the identity that the row showed a moment ago.
  host.netAddress = NetAddress("127.0.0.3", 7010);
  net.Deliver(host);
  EXPECT_EQ(rig.Text(0), "127.0.0.3:7010");
  EXPECT_EQ(rig.Button(0, 2), made);  // shown again, not made twice

  // A failed identity query is asked again while the equipment is listed, not afterwards.
  const int before = pro.drivara->Count("QueryHubPid");
  pro.Deliver(result(5, 7));
  EXPECT_EQ(pro.drivara->Count("QueryHubPid"), before + 1);
  // Takes the equipment out of the manager's list but leaves its row, as the count of 2 further
  // down shows. Being listed, not having a row, therefore decides whether the query is repeated.
  rig.ext.Unlist(1);
  pro.Deliver(result(5, 7));
  EXPECT_EQ(pro.drivara->Count("QueryHubPid"), before + 1);

  // Router results outside routers mode and results for an equipment without a row are dropped.
  auto routers = result<tlcore::comm::NearbyWifiRoutersResult>(0, 0);
  routers.wifiInfos.push_back({"studio", 6, -48, 3});
  net.Deliver(routers);
  auto info = result<tlcore::comm::WifiRouterInfoResult>(9, 0);
  info.ssid = "studio";
  net.Deliver(info);
  EXPECT_EQ(rig.list.topLevelItemCount(), 2);
  // Router rows would have switched the list to three columns, so four means that it stayed in
  // equipments mode.
  EXPECT_EQ(rig.list.columnCount(), 4);
  ListedEquipment& stray = rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/10");
  // Called directly because this equipment was added after the last Refresh and has no row. Even a
  // successful identity answer must then neither create a row nor send a query.
  rig.list.OnRequireResult(&pid, rig.ext.Ext(2));
  EXPECT_EQ(rig.list.topLevelItemCount(), 2);
  EXPECT_EQ(stray.drivara->Count("QueryHubPid"), 0);
  EXPECT_TRUE(rig.frame.host.boxes.empty());
}

// The message names the family and then the best identification there is: the serial number, else
// the port, else the address. An equipment that the filter kept out of the list is still reported
// when it is lost.
TEST(DeviceListLoss, RowGoesAndTheStatusBarNamesTheEquipment) {
  const struct {
    const char* what;
    int family;
    int type;
    std::string port;
    std::string serial;
    bool listed;
    QString message;
  } cases[] = {
      {"legacy", kLegacyFamily, kSerial, "/dev/pts/1", "", true, "Legacy:(/dev/pts/1) is Lost!"},
      {"Tamber hub by serial number", kTamberFamily, kSerial, "/dev/pts/2", "CKH0142", true,
       "Kinode(CKH0142) is Lost!"},
      {"Tamber hub by port", kTamberFamily, kSerial, "/dev/pts/2", "", true,
       "Kinode(/dev/pts/2) is Lost!"},
      {"Tamber hub on the network", kTamberFamily, kNetwork, "", "", true,
       "Kinode(127.0.0.3:7009) is Lost!"},
      {"Kinode Pro by port", kDrivaraFamily, kSerial, "/dev/pts/3", "", true,
       "Kinode Pro(/dev/pts/3) is Lost!"},
      {"Kinode Pro without a row", kDrivaraFamily, kNetwork, "/dev/pts/4", "", false,
       "Kinode Pro(/dev/pts/4) is Lost!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListRig rig({{0, 2}, {1, 3}, {2, 2}});
    ListedEquipment& eq = rig.ext.Add(c.family, c.type, c.port, NetAddress("127.0.0.3", 7009));
    if (eq.tamber) eq.tamber->serialNumber = c.serial;
    // A second equipment that stays, so the test can tell the removal of the right row from the
    // removal of any row.
    rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/20");
    rig.list.Refresh();
    ASSERT_EQ(rig.list.topLevelItemCount(), c.listed ? 2 : 1);
    rig.list.OnEquipmentLost(rig.ext.Ext(0));
    ASSERT_EQ(rig.list.topLevelItemCount(), 1);
    EXPECT_EQ(rig.list.RowCount(), 1);
    // Counting alone would pass if the wrong row had gone; the one left must belong to the second
    // equipment.
    EXPECT_EQ(rig.list.RowEquipment(rig.Row(0)), rig.ext.equipments[1].get());
    ASSERT_EQ(rig.frame.host.statusMessages.size(), 1u);
    EXPECT_EQ(rig.frame.host.statusMessages[0].text, c.message);
    EXPECT_EQ(rig.frame.host.statusMessages[0].level, 0);
  }
}

TEST(DeviceListLoss, TheSearchingHintComesDown) {
  ListRig rig;
  rig.ext.Add(kDrivaraFamily, kSerial, "/dev/pts/1");
  rig.list.Refresh();
  rig.frame.host.gui.showSearchingHint("Searching", nullptr, false, 1);
  // Without this check the last expectation would also hold if the hint had never come up.
  ASSERT_TRUE(rig.frame.host.gui.isSearchingHintShown());
  rig.list.OnEquipmentLost(rig.ext.Ext(0));
  EXPECT_FALSE(rig.frame.host.gui.isSearchingHintShown());
}

// The list of a wizard in routers mode over a scripted Tamber hub.
struct RouterRig {
  // The rig's own list is not used here. The hub's delegate is set to the second list, so results
  // passed to Deliver reach it, and the mode is set before the scan is requested.
  RouterRig() {
    hub = &rig.ext.Add(kTamberFamily, kSerial, "/dev/pts/1");
    list.SetListMode(vtCandidateActorList::kRoutersMode);
    rig.ext.Ext(0)->SetDelegate(&list);
    list.ShowWifiRouters(hub);
  }
  void Routers(std::vector<WifiInfo> routers) {
    auto r = result<tlcore::comm::NearbyWifiRoutersResult>(0, 0);
    r.wifiInfos.assign(routers.begin(), routers.end());
    hub->Deliver(r);
  }
  QTreeWidgetItem* Row(int i) { return list.topLevelItem(i); }

  // Declared before the list so that it outlives it: the hub the list points to is owned in there.
  ListRig rig;
  ListedEquipment* hub = nullptr;
  vtCandidateActorList list;
};

// The signal picks the picture: -86 gives one step, -85 to -61 two, -60 to -1 three, and 0 no
// picture at all. Any protection value other than 0 selects the variant with the lock.
TEST(DeviceListRouters, RowsIconsOrderAndTheCurrentRouter) {
  RouterRig r;
  EXPECT_EQ(r.hub->tamber->Count("QueryNearbyWifiRouters"), 1);
  EXPECT_EQ(r.list.columnCount(), 3);
  EXPECT_EQ(r.list.columnWidth(0), 350);
  EXPECT_EQ(r.list.columnWidth(1), 30);
  const struct {
    const char* ssid;
    int signal;
    std::uint32_t protection;
    const char* icon;
  } routers[] = {
      {"a-86", -86, 0, ":/wifi/resources/wifi/WiFi1.png"},
      {"b-85", -85, 3, ":/wifi/resources/wifi/WiFi2_pwd.png"},
      {"c-61", -61, 0, ":/wifi/resources/wifi/WiFi2.png"},
      {"d-60", -60, 0, ":/wifi/resources/wifi/WiFi3.png"},
      {"e-1", -1, 1, ":/wifi/resources/wifi/WiFi3_pwd.png"},
      {"f0", 0, 0, nullptr},
      {"g-86", -86, 2, ":/wifi/resources/wifi/WiFi1_pwd.png"},
  };
  std::vector<WifiInfo> infos;
  for (const auto& router : routers)
    infos.push_back({router.ssid, 1, router.signal, router.protection});
  r.Routers(infos);
  const int count = static_cast<int>(infos.size());
  ASSERT_EQ(r.list.topLevelItemCount(), count + 1);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(routers[i].ssid);
    // With seven routers the first one scanned ends up in row 6, and row 7 holds the refresh
    // button.
    QTreeWidgetItem* row = r.Row(count - 1 - i);  // reverse order
    EXPECT_EQ(row->text(0), routers[i].ssid);
    // The row keeps only whether a password is needed, so protection 3 is stored as 1.
    EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), routers[i].protection ? 1 : 0);
    if (routers[i].icon) {
      // Icons have no comparison of their own, so both are drawn at the same size and compared as
      // images. The null check guards against two missing pictures counting as equal.
      const QImage expected = QIcon(routers[i].icon).pixmap(22, 21).toImage();
      EXPECT_FALSE(expected.isNull());
      EXPECT_EQ(row->icon(1).pixmap(22, 21).toImage(), expected);
    } else {
      EXPECT_TRUE(row->icon(1).isNull());
    }
  }
  auto* refresh = qobject_cast<QPushButton*>(r.list.itemWidget(r.Row(count), 0));
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->text(), "Refresh SSID");
  // By now the hub has been asked once which router it uses; the answer delivered next marks the
  // matching row.
  EXPECT_EQ(r.hub->tamber->Count("QueryWifiRouterInfo"), 1);

  auto info = result<tlcore::comm::WifiRouterInfoResult>(9, 0);
  info.ssid = "d-60";
  info.password = "hub-secret";
  r.hub->Deliver(info);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(r.Row(i)->text(2), r.Row(i)->text(0) == "d-60" ? "Current" : "") << i;

  // A second scan rebuilds the rows.
  r.Routers({{"only", 1, -50, 0}});
  // One router and the refresh row: the seven earlier rows are gone and the button has been made
  // anew.
  ASSERT_EQ(r.list.topLevelItemCount(), 2);
  EXPECT_EQ(r.Row(0)->text(0), "only");
  EXPECT_NE(r.list.itemWidget(r.Row(1), 0), nullptr);
}

TEST(DeviceListRouters, AFailedScanAsksWhetherToRetry) {
  RouterRig r;
  // A good scan first, so that there are router rows for the failure to replace.
  r.Routers({{"studio", 1, -50, 3}});
  const int scans = r.hub->tamber->Count("QueryNearbyWifiRouters");
  r.hub->Deliver(result(10, 3));
  ASSERT_EQ(r.rig.frame.host.boxes.size(), 1u);
  EXPECT_EQ(r.rig.frame.host.boxes[0].text, "Error occurs,Do you want retry?");
  EXPECT_EQ(r.rig.frame.host.boxes[0].icon, QMessageBox::Warning);
  // The runner answers "Retry": a list outside a wizard rebuilds its equipment rows.
  EXPECT_EQ(r.list.columnCount(), 4);
  // Retry here leads back to the equipment rows and does not send another scan to the hub.
  EXPECT_EQ(r.hub->tamber->Count("QueryNearbyWifiRouters"), scans);
}

// What follows a failed router query depends on the serial number. A hub without one is asked for
// its identity; once the number is known the identity is not asked for again and the router query
// is repeated, going from one to two.
TEST(DeviceListRouters, AFailedRouterQueryIsAskedAgain) {
  RouterRig r;
  r.hub->Deliver(result(9, 7));
  EXPECT_EQ(r.hub->tamber->Count("QueryHubPid"), 1);
  EXPECT_EQ(r.hub->tamber->Count("QueryWifiRouterInfo"), 1);
  r.hub->tamber->serialNumber = "CKH0142";
  r.hub->Deliver(result(9, 7));
  EXPECT_EQ(r.hub->tamber->Count("QueryHubPid"), 1);
  EXPECT_EQ(r.hub->tamber->Count("QueryWifiRouterInfo"), 2);
}

// Clicks the router row in column 0, with the dialog driven by `driver` when one is asked for.
void clickRouter(RouterRig& r, const QString& ssid) {
  // Emits the signal directly, so the list need not be shown or laid out. It returns at once
  // afterwards, because the handler may have changed the rows that the loop walks over.
  for (int i = 0; i < r.list.topLevelItemCount(); ++i) {
    if (r.Row(i)->text(0) == ssid) {
      emit r.list.itemClicked(r.Row(i), 0);
      return;
    }
  }
  ADD_FAILURE() << "no router " << ssid.toStdString();
}

// The cast is unchecked, so this may only drive the password dialog. The result is read after the
// click, when Apply has already closed it.
int typePassword(QDialog& shown, const QString& password) {
  auto& dialog = static_cast<SSIDPasswordDlg&>(shown);
  QTest::keyClicks(dialog.lineEdit(), password);
  QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
  return dialog.result();
}

// The short command takes an SSID of up to 26 and a password of up to 17; exceeding either one
// needs the long command, which goes up to 32 and 30. Beyond that a message appears and nothing is
// sent. Bytes count, not letters, so 20 two-byte letters make 40 and are refused.
TEST(RouterStep, LengthsChooseTheCommandOrRefuse) {
  const QString a26(26, 'a'), a27(27, 'a'), a32(32, 'a'), a33(33, 'a');
  const QString p17(17, 'p'), p18(18, 'p'), p30(30, 'p'), p31(31, 'p');
  // Twenty two-byte letters: 40 bytes.
  const QString wide = QString(20, QChar(0x00E9));
  const struct {
    const char* what;
    QString ssid;
    QString password;
    const char* command;
    QString message;
  } cases[] = {
      {"26 + 17", a26, p17, "SetWifiRouter", ""},
      {"27 + 17", a27, p17, "SetWifiRouterLong", ""},
      {"26 + 18", a26, p18, "SetWifiRouterLong", ""},
      {"SSID of 32", a32, p17, "SetWifiRouterLong", ""},
      {"SSID of 33", a33, p17, nullptr,
       "We can't support such a long SSID.Make it less than 32 characters."},
      {"password of 30", a26, p30, "SetWifiRouterLong", ""},
      {"password of 31", a26, p31, nullptr,
       "We can't support such a long PassWord.Make it less than 30 characters."},
      {"SSID of 20 two-byte letters", wide, p17, nullptr,
       "We can't support such a long SSID.Make it less than 32 characters."},
  };
  // Opened before the first case so that it gathers the debug output of all of them for the check
  // at the end.
  toolstest::DebugLog log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RouterRig r;
    // Protection 3 makes the router ask for a password, which brings up the dialog that the driver
    // fills in.
    r.Routers({{c.ssid.toStdString(), 1, -50, 3}});
    r.rig.frame.drive([&](QDialog& d) { return typePassword(d, c.password); });
    clickRouter(r, c.ssid);
    EXPECT_EQ(r.list.PasswordDialog(), nullptr);
    std::vector<std::string> expected;
    if (c.command) expected = {c.command, "SetHostAddressToThisComputer", "QueryWifiRouterInfo"};
    std::vector<std::string> sent;
    for (const TamberCall& call : r.hub->tamber->calls) {
      // The router query also goes out before the click, so it is collected only once a Set
      // command has been seen. For a refused input the list therefore stays empty.
      if (call.name.rfind("Set", 0) == 0 || (call.name == "QueryWifiRouterInfo" && !sent.empty()))
        sent.push_back(call.name);
    }
    EXPECT_EQ(sent, expected);
    if (c.command) {
      // Index 2 is the first call after the scan and the router query that filled the rows.
      EXPECT_EQ(r.hub->tamber->calls[2].ssid, c.ssid.toStdString());
      EXPECT_EQ(r.hub->tamber->calls[2].password, c.password.toStdString());
      EXPECT_TRUE(r.rig.frame.host.boxes.empty());
    } else {
      ASSERT_EQ(r.rig.frame.host.boxes.size(), 1u);
      EXPECT_EQ(r.rig.frame.host.boxes[0].text, c.message);
      EXPECT_EQ(r.rig.frame.host.boxes[0].icon, QMessageBox::Information);
    }
  }
  // The passwords are runs of the letter p, so the shortest of them would be found inside any
  // longer one that reached the log.
  for (const auto& c : cases) EXPECT_FALSE(log.Lines().join("\n").contains(c.password)) << c.what;
}

TEST(RouterStep, OpenRouterCancelledDialogAndMissingAddress) {
  {
    SCOPED_TRACE("an open router: no dialog, an empty password");
    RouterRig r;
    // 26 characters is the longest SSID for the short command, and an empty password keeps within
    // its limit too.
    r.Routers({{std::string(26, 'o'), 1, -50, 0}});
    clickRouter(r, QString(26, 'o'));
    EXPECT_EQ(r.rig.frame.host.dialogRuns, 0);
    ASSERT_GE(r.hub->tamber->calls.size(), 3u);
    EXPECT_EQ(r.hub->tamber->calls[2].name, "SetWifiRouter");
    EXPECT_EQ(r.hub->tamber->calls[2].password, "");
  }
  {
    SCOPED_TRACE("the password dialog cancelled: nothing sent");
    RouterRig r;
    r.Routers({{"studio", 1, -50, 3}});
    const std::size_t before = r.hub->tamber->calls.size();
    // The driver only presses Cancel. Comparing the number of calls before and after shows that
    // not even a query went out.
    r.rig.frame.drive([](QDialog& d) {
      QTest::mouseClick(static_cast<SSIDPasswordDlg&>(d).cancelButton(), Qt::LeftButton);
      return d.result();
    });
    clickRouter(r, "studio");
    EXPECT_EQ(r.rig.frame.host.dialogRuns, 1);
    EXPECT_EQ(r.hub->tamber->calls.size(), before);
  }
  {
    SCOPED_TRACE("no usable address: the router row path warns");
    RouterRig r;
    r.hub->tamber->hostAddressAvailable = false;
    r.Routers({{"open", 1, -50, 0}});
    clickRouter(r, "open");
    ASSERT_EQ(r.rig.frame.host.boxes.size(), 1u);
    EXPECT_EQ(r.rig.frame.host.boxes[0].text, "There's no available net address!");
    EXPECT_EQ(r.rig.frame.host.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(r.hub->tamber->calls.back().name, "QueryWifiRouterInfo");
  }
  {
    SCOPED_TRACE("no usable address: the manual input does not warn");
    ListFrame frame;
    // Built without any list, so the step is run by itself; the frame is there to catch a box if
    // one came up.
    ListedEquipment hub(kTamberFamily, kSerial, "/dev/pts/1");
    hub.tamber->hostAddressAvailable = false;
    QString password = "pw";
    // The step still reports success when only the computer's address is missing, since the router
    // itself was set. The password goes in by reference and comes back empty.
    EXPECT_TRUE(tools::runRouterStep(&hub, "typed", password, tools::RouterStepPath::ManualInput));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_TRUE(frame.host.boxes.empty());
    EXPECT_EQ(hub.tamber->Count("SetWifiRouter"), 1);
  }
}

// The step needs two acceptances, 13 for the router and 12 for the host address. One refusal, or a
// host answer with no router answer before it, ends in a single error box instead of the finish
// dialog.
TEST(RouterStep, TheHubsAnswersFinishOrReportAnError) {
  const struct {
    const char* what;
    std::uint32_t routerCode;  // require 13; 99: not answered
    std::uint32_t hostCode;    // require 12
    bool finished;
  } cases[] = {
      {"both accepted", 0, 0, true},
      {"router refused", 4, 0, false},
      {"host address refused", 0, 4, false},
      {"no router answered", 99, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RouterRig r;
    r.Routers({{"open", 1, -50, 0}});
    clickRouter(r, "open");
    if (c.routerCode != 99) r.hub->Deliver(result(13, c.routerCode));
    // Installed only now because the open router showed no dialog of its own; the next one to
    // appear should be the finish dialog, and -1 marks any other.
    r.rig.frame.drive([](QDialog& d) {
      auto* finish = qobject_cast<SSIDConfirmDialog*>(&d);
      if (!finish) return -1;
      QTest::mouseClick(finish->finishButton(), Qt::LeftButton);
      return d.result();
    });
    r.hub->Deliver(result(12, c.hostCode));
    EXPECT_EQ(r.rig.frame.host.dialogRuns, c.finished ? 1 : 0);
    if (!c.finished) {
      ASSERT_EQ(r.rig.frame.host.boxes.size(), 1u);
      EXPECT_EQ(r.rig.frame.host.boxes[0].text, "Setup Error.");
      EXPECT_EQ(r.rig.frame.host.boxes[0].icon, QMessageBox::Critical);
    }
  }
}

// Goes through one dialog in order: Apply follows whether there is text, the check box switches
// the echo mode both ways, and applying hands over the password.
TEST(WifiDialogs, PasswordDialogApplyAndDisplay) {
  SSIDPasswordDlg dialog;
  EXPECT_EQ(dialog.size(), QSize(326, 131));
  EXPECT_EQ(dialog.windowTitle(), "Password");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(dialog.applyButton()->isEnabled());
  EXPECT_EQ(dialog.lineEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.applyButton()->geometry(), QRect(220, 90, 75, 23));
  QTest::keyClicks(dialog.lineEdit(), "s");
  EXPECT_TRUE(dialog.applyButton()->isEnabled());
  dialog.lineEdit()->clear();
  EXPECT_FALSE(dialog.applyButton()->isEnabled());
  QTest::mouseClick(dialog.checkBox(), Qt::LeftButton);
  EXPECT_EQ(dialog.lineEdit()->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(dialog.checkBox(), Qt::LeftButton);
  EXPECT_EQ(dialog.lineEdit()->echoMode(), QLineEdit::Password);
  QTest::keyClicks(dialog.lineEdit(), "secret");
  QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.password, "secret");
  // The typed text is taken out of the field once it has been copied to the dialog's password
  // member, so callers must read it from there.
  EXPECT_TRUE(dialog.lineEdit()->text().isEmpty());
}

TEST(WifiDialogs, ManualInputWantsAnSsid) {
  ListFrame frame;
  otherssidlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Manual input");
  EXPECT_EQ(dialog.size(), QSize(256, 160));
  EXPECT_EQ(dialog.passwordLineEdit()->echoMode(), QLineEdit::Password);
  QTest::mouseClick(dialog.checkBox(), Qt::LeftButton);
  EXPECT_EQ(dialog.passwordLineEdit()->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(dialog.checkBox(), Qt::LeftButton);
  EXPECT_EQ(dialog.passwordLineEdit()->echoMode(), QLineEdit::Password);
  // Shown so that the later visibility check means something: a dialog that was not shown would
  // count as invisible either way.
  dialog.show();
  QTest::keyClicks(dialog.passwordLineEdit(), "pw");
  // OK without an SSID must only inform. The dialog stays open and keeps the password already
  // typed, so the user has just the name to add before pressing OK again.
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  ASSERT_EQ(frame.host.boxes.size(), 1u);
  EXPECT_EQ(frame.host.boxes[0].text, "Please input SSID name");
  EXPECT_EQ(frame.host.boxes[0].icon, QMessageBox::Information);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.passwordLineEdit()->text(), "pw");
  QTest::keyClicks(dialog.ssidLineEdit(), "typed");
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ssid, "typed");
  EXPECT_EQ(dialog.password, "pw");
}

TEST(WifiDialogs, FinishDialog) {
  SSIDConfirmDialog dialog;
  EXPECT_EQ(dialog.size(), QSize(468, 315));
  EXPECT_EQ(dialog.windowTitle(), "Finish");
  EXPECT_TRUE(dialog.infoLabel()->text().contains("which means th Hub is successfully linked"));
  // Three line breaks, so the text is laid out as four lines.
  EXPECT_EQ(dialog.infoLabel()->text().count('\n'), 3);
  QTest::mouseClick(dialog.finishButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
