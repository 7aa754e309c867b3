// The broadcaster's settings objects: each keeps one concern's values, reads and writes them in the
// module-settings store and remembers whether the last write changed them. GUI thread only.
#pragma once

#include <functional>

#include "broadcastex/settings_delegates.h"

namespace tlsdk {
class TLSettings;
}

// One channel: group "Settings/Broadcast/<name>", with the value names appended directly.
class DataSettingsInfo : public DataSettingsDelegate {
 public:
  DataSettingsInfo(tlsdk::TLSettings* store, QString group, int blockType, QString serverPort,
                   QString clientPort);
  int type() const override { return 1; }
  void readSettings(bool& open, int& blockType, QString& serverPort, QString& clientPort) override;
  void writeSettings(bool open, int blockType, const QString& serverPort,
                     const QString& clientPort) override;

  bool isOpen() const { return open_; }
  int blockType() const { return blockType_; }
  const QString& serverPort() const { return serverPort_; }
  const QString& clientPort() const { return clientPort_; }
  bool isChanged() const { return changed_; }

 private:
  tlsdk::TLSettings* store_;
  QString group_;
  bool open_ = false;
  bool changed_ = true;
  int blockType_;
  QString serverPort_;
  QString clientPort_;
};

// The Bvh channel, and the old-header switch that lives only in the store.
class BvhSettingsInfo : public BvhSettingsDelegate {
 public:
  // `applyOldHeader` hands the flag to the solver's output settings.
  BvhSettingsInfo(tlsdk::TLSettings* store, std::function<void(bool)> applyOldHeader);
  int type() const override { return 9; }
  void readSettings(bool& open, int& blockType, QString& serverPort, QString& clientPort) override;
  void writeSettings(bool open, int blockType, const QString& serverPort,
                     const QString& clientPort) override;
  void readUseOldHeader(bool& useOldHeader) override;
  void writeUseOldHeader(bool useOldHeader) override;
  DataSettingsInfo& channel() { return channel_; }

 private:
  tlsdk::TLSettings* store_;
  QString group_;
  DataSettingsInfo channel_;
  std::function<void(bool)> applyOldHeader_;
};

class Tcp_UdpSettingsInfo : public ProtocolSettingsDelegate {
 public:
  explicit Tcp_UdpSettingsInfo(tlsdk::TLSettings* store) : store_(store) {}
  int type() const override { return 2; }
  void readSettings(int& protocol) override;
  void writeSettings(int protocol) override;
  int protocol() const { return protocol_; }
  bool isChanged() const { return changed_; }

 private:
  tlsdk::TLSettings* store_;
  int protocol_ = 0;
  bool changed_ = false;
};

class UdpIpsSettingsInfo : public UdpIpsSettingsDelegate {
 public:
  explicit UdpIpsSettingsInfo(tlsdk::TLSettings* store) : store_(store) {}
  int type() const override { return 4; }
  void readSettings(QStringList& addresses) override;
  void writeSettings(const QStringList& addresses) override;
  const QStringList& addresses() const { return addresses_; }
  bool isChanged() const { return changed_; }

 private:
  tlsdk::TLSettings* store_;
  QStringList addresses_;
  bool changed_ = false;
};
