// The pages "Broadcasting" and "Data Server", offscreen: what they show from the stored settings,
// the checks before anything is stored, the UDP rows and the greyed fields.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "outputmodules/broadcast_module.h"
#include "outputmodules/data_server_module.h"
#include "outputmodules/settings_items.h"
#include "recordings/recording_rig.h"
#include "tlcore/solver/output_pipe.h"
#include "tlsdk/tl_settings.h"

namespace {

// The member order matters: the store's path comes from `dir`, and `settings` wraps the store. The
// folder is new for each rig, so a test starts without stored values and sees the defaults.
struct PageRig {
  PageRig() : store(dir.filePath("settings.ini"), QSettings::IniFormat), settings(&store) {
    BroadcasterEx::Services services;
    services.settings = &settings;
    services.outputPipe = &pipe;
    services.actors = &rig.layer.actors;
    services.actorSolver = &rig.layer.actorSolver;
    services.outputSettings = &rig.layer.settings;
    broadcaster = std::make_unique<BroadcasterEx>(services);
    broadcaster->start();
    panel = std::make_unique<BroadCastSettingsPanel>(broadcaster.get(), nullptr);
    // Messages are collected here, so a test can compare the exact texts that apply() reports.
    panel->setMessageSink([this](const QString& text) { messages << text; });
    panel->widget();
    panel->load();
    page = panel->page();
  }
  ~PageRig() {
    // The panel was given the broadcaster as a plain pointer, so it goes first. `page` comes from
    // the panel and must not be used after this.
    panel.reset();
    broadcaster->stop();
  }

  appsolvertest::RecordingRig rig;
  tlcore::solver::OutputPipe pipe;
  QTemporaryDir dir;
  QSettings store;
  tlsdk::TLSettings settings;
  std::unique_ptr<BroadcasterEx> broadcaster;
  std::unique_ptr<BroadCastSettingsPanel> panel;
  BroadcastWidget* page = nullptr;
  QStringList messages;
};

TEST(BroadcastPage, ShowsTheDefaults) {
  PageRig p;
  EXPECT_EQ(p.panel->title(), "Broadcasting");
  EXPECT_TRUE(p.page->protocolItem()->tcpButton()->isChecked());
  // The page has not been shown, so isVisible() would be false for all its items. isVisibleTo()
  // tells whether the item would appear if the page were shown.
  EXPECT_FALSE(p.page->udpIpsItem()->isVisibleTo(p.page));
  EXPECT_EQ(p.page->udpIpsItem()->addresses(), QStringList{"255.255.255.255"});
  // `format` says whether the item has a format box; for Advanced BVH and Action formatBox() is
  // null.
  struct Item {
    DataSettingsItem* item;
    const char* title;
    const char* server;
    const char* client;
    bool format;
  } items[] = {{p.page->bvhItem(), "BVH", "7001", "7002", true},
               {p.page->advBvhItem(), "Advanced BVH", "7005", "7004", false},
               {p.page->calcItem(), "Calculation", "7003", "7006", true},
               {p.page->actionItem(), "Action", "7007", "7008", false}};
  for (const Item& i : items) {
    EXPECT_EQ(i.item->titleText(), i.title);
    EXPECT_FALSE(i.item->enableBox()->isChecked()) << i.title;
    EXPECT_EQ(i.item->serverPortField()->text(), i.server) << i.title;
    EXPECT_EQ(i.item->clientPortField()->text(), i.client) << i.title;
    // The channels are off, which disables their server ports; the client ports are hidden because
    // TCP is chosen.
    EXPECT_FALSE(i.item->serverPortField()->isEnabled()) << i.title;
    EXPECT_FALSE(i.item->clientPortField()->isVisibleTo(p.page)) << i.title;
    EXPECT_EQ(i.item->formatBox() != nullptr, i.format) << i.title;
    if (i.format) {
      EXPECT_EQ(i.item->formatBox()->currentText(), "Binary") << i.title;
    }
  }
  // Page order: transport, UDP targets, Advanced BVH, BVH, Action, Calculation.
  EXPECT_EQ(p.page->itemLayout()->indexOf(p.page->advBvhItem()), 2);
  // Indexes count from 0: transport is 0, the UDP targets 1, and Action takes 4, between BVH and
  // Calculation.
  EXPECT_EQ(p.page->itemLayout()->indexOf(p.page->bvhItem()), 3);
  EXPECT_EQ(p.page->itemLayout()->indexOf(p.page->calcItem()), 5);
  // The defaults apply without checks and store the values unchanged.
  EXPECT_TRUE(p.panel->apply());
  EXPECT_TRUE(p.messages.isEmpty());
  QString port;
  // The port is stored although its channel is off.
  ASSERT_TRUE(p.settings.getString("Settings/Broadcast/BvhServerPort", &port));
  EXPECT_EQ(port, "7001");
}

// Each case edits a page of its own, so the other ports keep their defaults. setText() does not
// run the field's validator, so a text that could not be typed in full still reaches the checks in
// apply().
TEST(BroadcastPage, ChecksPortsBeforeStoringAnything) {
  struct Case {
    const char* name;
    bool udp;
    std::function<void(BroadcastWidget*)> edit;
    const char* message;  // empty: apply passes
  } cases[] = {
      {"empty server port", false,
       [](BroadcastWidget* w) {
         w->bvhItem()->enableBox()->setChecked(true);
         // A port of blanks alone counts as empty, not as invalid.
         w->bvhItem()->serverPortField()->setText(" ");
       },
       "BVH's server-port is empty."},
      {"empty client port under TCP", false,
       [](BroadcastWidget* w) {
         // The client port is checked under TCP too, although its field is hidden then.
         w->calcItem()->enableBox()->setChecked(true);
         w->calcItem()->clientPortField()->clear();
       },
       "Calculation's client-port is empty."},
      {"partial port", false,
       [](BroadcastWidget* w) {
         w->bvhItem()->enableBox()->setChecked(true);
         w->bvhItem()->serverPortField()->setText("50");
       },
       "BVH's port is invalid."},
      {"5000 passes the field, not the check", false,
       [](BroadcastWidget* w) {
         w->actionItem()->enableBox()->setChecked(true);
         // The validator accepts 5000, as a later test shows, so the refusal comes from apply()
         // itself.
         w->actionItem()->serverPortField()->setText("5000");
       },
       "Action's port is invalid."},
      {"duplicate server ports", false,
       [](BroadcastWidget* w) {
         w->bvhItem()->enableBox()->setChecked(true);
         w->calcItem()->enableBox()->setChecked(true);
         // 7001 is the default server port of BVH, which is also on, so two open channels would
         // share it.
         w->calcItem()->serverPortField()->setText("7001");
       },
       "Duplicated port numbers!"},
      {"client equals server under TCP", false,
       [](BroadcastWidget* w) {
         w->bvhItem()->enableBox()->setChecked(true);
         w->calcItem()->enableBox()->setChecked(true);
         // 7002 is BVH's default client port. Client ports do not count as taken under TCP, so
         // this passes; the next case makes the same edit under UDP and is refused.
         w->calcItem()->serverPortField()->setText("7002");
       },
       ""},
      {"client equals server under UDP", true,
       [](BroadcastWidget* w) {
         w->bvhItem()->enableBox()->setChecked(true);
         w->calcItem()->enableBox()->setChecked(true);
         w->calcItem()->serverPortField()->setText("7002");
       },
       "Duplicated port numbers!"},
  };
  for (const Case& c : cases) {
    PageRig p;
    if (c.udp) p.page->protocolItem()->udpButton()->setChecked(true);
    c.edit(p.page);
    const bool passed = p.panel->apply();
    EXPECT_EQ(passed, QString(c.message).isEmpty()) << c.name;
    if (!passed) {
      // Comparing the whole list also proves that a refused apply() reports one message and not
      // several.
      EXPECT_EQ(p.messages, QStringList{c.message}) << c.name;
      bool open = false;
      // Both a missing key and a stored false are accepted; what must not be found is a channel
      // stored as open.
      EXPECT_FALSE(p.settings.getBool("Settings/Broadcast/BvhOpen", &open) && open) << c.name;
    }
  }
}

TEST(BroadcastPage, UdpRowsAndGreyedFieldsFollowTheButtons) {
  PageRig p;
  UdpIpsSettingsItem* udp = p.page->udpIpsItem();
  p.page->protocolItem()->udpButton()->setChecked(true);
  EXPECT_TRUE(udp->isVisibleTo(p.page));
  EXPECT_TRUE(p.page->bvhItem()->clientPortField()->isVisibleTo(p.page));
  udp->addButton()->click();
  udp->addButton()->click();
  // Row 0 holds the default address, so the two clicks made rows 1 and 2. Column 0 is the address
  // field and column 1 the button that removes the row.
  qobject_cast<QLineEdit*>(udp->table()->cellWidget(1, 0))->setText("127.0.0.2");
  qobject_cast<QLineEdit*>(udp->table()->cellWidget(2, 0))->setText("127.0.0.3");
  qobject_cast<QPushButton*>(udp->table()->cellWidget(1, 1))->click();
  EXPECT_EQ(udp->addresses(), (QStringList{"255.255.255.255", "127.0.0.3"}));
  qobject_cast<QPushButton*>(udp->table()->cellWidget(1, 1))->click();
  EXPECT_EQ(udp->addresses(), QStringList{"255.255.255.255"});
  // The address field refuses a fifth number.
  udp->addButton()->click();
  auto* field = qobject_cast<QLineEdit*>(udp->table()->cellWidget(1, 0));
  // validate() takes the text and the cursor position by reference, so both need variables.
  int at = 0;
  QString text = "1.2.3.4.5";
  EXPECT_EQ(field->validator()->validate(text, at), QValidator::Invalid);

  BvhSettingsItem* bvh = p.page->bvhItem();
  bvh->enableBox()->setChecked(true);
  EXPECT_TRUE(bvh->oldHeaderBox()->isEnabled());
  EXPECT_TRUE(bvh->formatBox()->isEnabled());
  bvh->enableBox()->setChecked(false);
  EXPECT_FALSE(bvh->oldHeaderBox()->isEnabled());
  EXPECT_FALSE(bvh->serverPortField()->isEnabled());
  EXPECT_FALSE(bvh->clientPortField()->isEnabled());
  text = "5000";
  EXPECT_EQ(bvh->serverPortField()->validator()->validate(text, at), QValidator::Acceptable);
  text = "65536";
  // A validator may call a number above its range Intermediate or Invalid, so the test asks only
  // that it is not Acceptable.
  EXPECT_NE(bvh->serverPortField()->validator()->validate(text, at), QValidator::Acceptable);

  EXPECT_TRUE(p.panel->apply());
  QStringList stored;
  std::list<QString> list;
  ASSERT_TRUE(p.settings.getStringList("Settings/Broadcasting/udpIps2", &list));
  // The row added for the validator check was left blank, and it is stored as an empty string
  // rather than dropped.
  EXPECT_EQ(QStringList(list.begin(), list.end()), (QStringList{"255.255.255.255", ""}));
  int protocol = 0;
  ASSERT_TRUE(p.settings.getInt("Settings/Broadcasting/protocol", &protocol));
  EXPECT_EQ(protocol, 1);
}

TEST(DataServerPage, ShowsDefaultsGreysFieldsAndRefusesBadPorts) {
  QTemporaryDir dir;
  QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
  tlsdk::TLSettings settings(&store);
  auto* module = new dataservermodule();
  module->setSettings(&settings);
  module->createPanelOnly();
  QStringList messages;
  module->setMessageSink([&](const QString& text) { messages << text; });
  module->load();
  DataServerSettingsPanel* panel = module->panel();
  EXPECT_EQ(module->title(), "Data Server");
  EXPECT_TRUE(panel->enabled());
  EXPECT_EQ(panel->commandPort(), 8013);
  EXPECT_EQ(panel->dataPort(), 8012);
  // The fields are looked up by object name, so renaming them in the form breaks this test. The
  // pointers are checked before they are used.
  auto* command = panel->findChild<QLineEdit*>("lineEdit_cmd_port");
  auto* label = panel->findChild<QLabel*>("label");
  ASSERT_TRUE(command && label);
  EXPECT_EQ(label->text(), "Command port:");
  EXPECT_EQ(command->maxLength(), 5);
  panel->findChild<QCheckBox*>("checkBox_enable")->setChecked(false);
  EXPECT_FALSE(command->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  EXPECT_FALSE(panel->findChild<QLineEdit*>("lineEdit_data_port")->isEnabled());

  // The server is switched off by now, yet its command port is still checked. 70000 has five
  // digits and fits the field's length limit, so it is the range that refuses it.
  for (const char* bad : {"abc", "0", "70000", ""}) {
    messages.clear();
    command->setText(bad);
    EXPECT_FALSE(module->apply()) << bad;
    EXPECT_EQ(messages.size(), 1) << bad;
    int stored = 0;
    // getInt() returning false means that the key does not exist: a refused apply() has written no
    // command port, in this round or an earlier one.
    EXPECT_FALSE(settings.getInt("dataservermodule/cmdport", &stored)) << bad;
  }
  command->setText("9013");
  EXPECT_TRUE(module->apply());
  int stored = 0;
  ASSERT_TRUE(settings.getInt("dataservermodule/cmdport", &stored));
  EXPECT_EQ(stored, 9013);
  bool enabled = true;
  ASSERT_TRUE(settings.getBool("dataservermodule/enable", &enabled));
  EXPECT_FALSE(enabled);
  // The module was made with new but is not deleted here; the test gives it up through
  // uninitialize() and then release().
  module->uninitialize();
  module->release();
}

}  // namespace

namespace {

// Both pages drawn as the dialog shows them; saved as PNG when TK_SHOT_DIR names a folder.
TEST(PagePictures, BothPagesDrawTheirFields) {
  PageRig p;
  p.page->protocolItem()->udpButton()->setChecked(true);
  p.page->bvhItem()->enableBox()->setChecked(true);
  p.page->bvhItem()->formatBox()->setCurrentIndex(1);
  p.page->resize(620, 720);
  p.page->show();
  const QImage broadcast = p.page->grab().toImage();
  // grab() yields device pixels, so the sizes match only at a pixel ratio of 1 and if the layout
  // lets the page take this size.
  EXPECT_EQ(broadcast.size(), QSize(620, 720));
  EXPECT_EQ(p.page->bvhItem()->formatBox()->currentText(), "String");

  // This module gets no settings, so load() has to cope without a store.
  dataservermodule module;
  module.createPanelOnly();
  module.load();
  module.panel()->resize(310, 300);
  module.panel()->show();
  const QImage server = module.panel()->grab().toImage();
  EXPECT_EQ(server.size(), QSize(310, 300));
  const QString folder = qEnvironmentVariable("TK_SHOT_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(broadcast.save(folder + "/live-output-broadcasting.png"));
    EXPECT_TRUE(server.save(folder + "/live-output-data-server.png"));
  }
}

}  // namespace
