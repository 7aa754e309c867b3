/*
 * Builds the broadcasting page, moves its values to and from the broadcaster and runs the module's
 * life cycle. On load the panel binds each item to one of the broadcaster's settings objects,
 * fills it and adjusts the page to the chosen protocol. On apply it checks the ports of the four
 * data items, saves the items and then lets the broadcaster act on the changes. The panel and
 * broadcaster exist from initialize() on, live through uninitialize() and end in release().
 */
#include "outputmodules/broadcast_module.h"

#include <QCoreApplication>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

#include "outputmodules/settings_items.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {
QString pageText(const char* text) { return QCoreApplication::translate("BroadcastWidget", text); }
}  // namespace

BroadcastWidget::BroadcastWidget(QWidget* parent) : QWidget(parent) {
  protocol_ = new ProtocolSettingsItem(pageText("Tcp/Udp"), this);
  udpIps_ = new UdpIpsSettingsItem(pageText("Udp Ips"), this);
  bvh_ = new BvhSettingsItem(pageText("BVH"), this);
  advBvh_ = new DataSettingsItem(pageText("Advanced BVH"), false, this);
  calc_ = new DataSettingsItem(pageText("Calculation"), true, this);
  action_ = new DataSettingsItem(pageText("Action"), false, this);
  // The layout stays empty here; load() adds the items in page order.
  layout_ = new QVBoxLayout(this);
  layout_->setSpacing(5);
}

BroadCastSettingsPanel::BroadCastSettingsPanel(BroadcasterEx* broadcaster,
                                               tlsdk::TLApplication* app)
    : broadcaster_(broadcaster), app_(app) {}

BroadCastSettingsPanel::~BroadCastSettingsPanel() { delete widget_; }

// After releaseWidget() the next call builds a fresh page, whose items have no delegates until
// load() runs.
QWidget* BroadCastSettingsPanel::widget() {
  if (widget_ == nullptr) widget_ = new BroadcastWidget();
  return widget_;
}

void BroadCastSettingsPanel::load() {
  if (widget_ == nullptr) return;
  QRadioButton* udpButton = widget_->protocolItem()->udpButton();
  QObject::connect(udpButton, &QRadioButton::toggled, widget_->udpIpsItem(), &QWidget::setVisible);
  for (DataSettingsItem* item : {static_cast<DataSettingsItem*>(widget_->bvhItem()),
                                 widget_->advBvhItem(), widget_->calcItem(), widget_->actionItem()})
    QObject::connect(udpButton, &QRadioButton::toggled, item,
                     &DataSettingsItem::slotOnEnableTcp_Udp);
  const std::initializer_list<std::pair<SettingsWidgetItem*, ISettingsDelegate*>> items = {
      {widget_->protocolItem(), broadcaster_->protocolInfo()},
      {widget_->udpIpsItem(), broadcaster_->udpIpsInfo()},
      {widget_->advBvhItem(), broadcaster_->advBvhInfo()},
      {widget_->bvhItem(), broadcaster_->bvhInfo()},
      {widget_->actionItem(), broadcaster_->actionInfo()},
      {widget_->calcItem(), broadcaster_->calcInfo()}};
  for (const auto& item : items) {
    // The delegate comes first, since loadSettings() returns at once without one.
    item.first->setDelegate(item.second);
    item.first->loadSettings();
    widget_->itemLayout()->addWidget(item.first);
  }
  // The toggled signal fires only on a change. The TCP button starts checked, so a stored TCP
  // choice raises no signal and the page must be adjusted by hand.
  const bool udp = udpButton->isChecked();
  widget_->udpIpsItem()->setVisible(udp);
  for (DataSettingsItem* item : {static_cast<DataSettingsItem*>(widget_->bvhItem()),
                                 widget_->advBvhItem(), widget_->calcItem(), widget_->actionItem()})
    item->slotOnEnableTcp_Udp(udp);
}

void BroadCastSettingsPanel::releaseWidget() {
  if (widget_ == nullptr) return;
  widget_->close();
  delete widget_;
  widget_ = nullptr;
}

void BroadCastSettingsPanel::showError(const QString& text) {
  if (sink_) {
    sink_(text);
    return;
  }
  if (app_ != nullptr && app_->uiManager() != nullptr)
    app_->uiManager()->showMessageBox(text, 3, widget_);
}

// All checks come before the first save, so a rejected page leaves the settings as they were.
// Without a page the checks and saves are skipped, but the broadcaster still applies its settings.
bool BroadCastSettingsPanel::apply() {
  if (widget_ != nullptr) {
    QStringList ports;
    const bool udp = widget_->protocolItem()->udpButton()->isChecked();
    for (DataSettingsItem* item :
         {static_cast<DataSettingsItem*>(widget_->bvhItem()), widget_->advBvhItem(),
          widget_->actionItem(), widget_->calcItem()}) {
      const QString failure = item->checkPorts(udp, &ports);
      if (!failure.isEmpty()) {
        showError(failure);
        return false;
      }
    }
    // A set drops repeats: 7001, 7002, 7001 gives two entries against three in the list, so the
    // page is refused.
    if (QSet<QString>(ports.begin(), ports.end()).size() != ports.size()) {
      showError(QCoreApplication::translate("DataSettingsItem", "Duplicated port numbers!"));
      return false;
    }
    for (SettingsWidgetItem* item : std::initializer_list<SettingsWidgetItem*>{
             widget_->protocolItem(), widget_->udpIpsItem(), widget_->bvhItem(),
             widget_->advBvhItem(), widget_->actionItem(), widget_->calcItem()})
      item->saveSettings();
  }
  broadcaster_->closeChangedChannels();
  broadcaster_->applySettings();
  return true;
}

QString BroadCastSettingsPanel::title() {
  return QCoreApplication::translate("BroadCastSettingsPanel", "Broadcasting");
}

BroadcastModule::~BroadcastModule() = default;

bool BroadcastModule::initialize(tlsdk::TLApplication* app) {
  app_ = app;
  BroadcasterEx::Services services;
  services.application = app;
  broadcaster_ = new BroadcasterEx(services);
  panel_ = new BroadCastSettingsPanel(broadcaster_, app);
  // The broadcaster is started before its page is handed to the UI manager.
  broadcaster_->start();
  if (app_ != nullptr && app_->uiManager() != nullptr) app_->uiManager()->addSettingsPanel(panel_);
  return true;
}

void BroadcastModule::uninitialize() {
  // The UI manager lets go of the panel here, before release() deletes it.
  if (app_ != nullptr && app_->uiManager() != nullptr)
    app_->uiManager()->removeSettingsPanel(panel_);
  if (broadcaster_ != nullptr) broadcaster_->stop();
}

void BroadcastModule::release() {
  // The panel's destructor touches only its page, so the broadcaster can go before it. Deleting
  // the module itself comes last and needs a module made with new.
  delete broadcaster_;
  broadcaster_ = nullptr;
  delete panel_;
  panel_ = nullptr;
  delete this;
}
