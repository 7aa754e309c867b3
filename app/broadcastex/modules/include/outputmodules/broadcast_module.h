// The broadcast module: it owns the broadcaster and offers its settings as the page
// "Broadcasting". GUI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "broadcastex/broadcaster_ex.h"
#include "tlsdk/module.h"
#include "tlsdk/settings_panel.h"

// Declares the page, the panel that fills and checks it, and the module that ties both to the
// broadcaster. The module creates the broadcaster and hands the panel a plain pointer to it; the
// panel makes the page when it is first asked for and can drop and remake it later. The page only
// holds widgets: values move between it and the broadcaster when the panel loads or applies.
class BvhSettingsItem;
class DataSettingsItem;
class ProtocolSettingsItem;
class QVBoxLayout;
class UdpIpsSettingsItem;

class BroadcastWidget : public QWidget {
  Q_OBJECT

 public:
  explicit BroadcastWidget(QWidget* parent = nullptr);

  ProtocolSettingsItem* protocolItem() const { return protocol_; }
  UdpIpsSettingsItem* udpIpsItem() const { return udpIps_; }
  BvhSettingsItem* bvhItem() const { return bvh_; }
  DataSettingsItem* advBvhItem() const { return advBvh_; }
  DataSettingsItem* calcItem() const { return calc_; }
  DataSettingsItem* actionItem() const { return action_; }
  QVBoxLayout* itemLayout() const { return layout_; }

 private:
  // The items are children of the page, so Qt deletes them with it.
  ProtocolSettingsItem* protocol_;
  UdpIpsSettingsItem* udpIps_;
  BvhSettingsItem* bvh_;
  DataSettingsItem* advBvh_;
  DataSettingsItem* calc_;
  DataSettingsItem* action_;
  QVBoxLayout* layout_;
};

class BroadCastSettingsPanel : public tlsdk::ISettingsPanel {
 public:
  BroadCastSettingsPanel(BroadcasterEx* broadcaster, tlsdk::TLApplication* app);
  ~BroadCastSettingsPanel() override;

  QWidget* widget() override;
  void load() override;
  void releaseWidget() override;
  bool apply() override;
  QString title() override;

  BroadcastWidget* page() const { return widget_; }
  // Where the checks' messages go; by default an error box of the UI manager.
  void setMessageSink(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }

 private:
  void showError(const QString& text);

  std::function<void(const QString&)> sink_;

  // Null until widget() is called and again after releaseWidget(); load() and apply() both accept
  // that state.
  BroadcastWidget* widget_ = nullptr;
  // Owned by the module; load() and apply() need it alive.
  BroadcasterEx* broadcaster_;
  tlsdk::TLApplication* app_;
};

class BroadcastModule : public tlsdk::IModule {
 public:
  BroadcastModule() = default;
  ~BroadcastModule() override;

  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  void release() override;

  BroadcasterEx* broadcaster() const { return broadcaster_; }
  BroadCastSettingsPanel* panel() const { return panel_; }

 private:
  // Both objects are created in initialize() and deleted in release(), not in the destructor.
  BroadcasterEx* broadcaster_ = nullptr;
  BroadCastSettingsPanel* panel_ = nullptr;
  tlsdk::TLApplication* app_ = nullptr;
};
