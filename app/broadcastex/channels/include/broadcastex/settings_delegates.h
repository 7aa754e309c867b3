// What the page "Broadcasting" reads and writes through: the broadcaster's settings objects
// implement these, and the page's items hold them (the items name them SettingsWidgetItem::
// ISettingsDelegate, DataSettingsItem::DataSettingsDelegate and so on). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class ISettingsDelegate {
 public:
  // 1 channel, 2 protocol, 4 UDP addresses, 9 BVH channel.
  virtual int type() const = 0;
  virtual ~ISettingsDelegate() = default;
};

class DataSettingsDelegate : public ISettingsDelegate {
 public:
  virtual void readSettings(bool& open, int& blockType, QString& serverPort,
                            QString& clientPort) = 0;
  virtual void writeSettings(bool open, int blockType, const QString& serverPort,
                             const QString& clientPort) = 0;
};

class BvhSettingsDelegate : public DataSettingsDelegate {
 public:
  virtual void readUseOldHeader(bool& useOldHeader) = 0;
  virtual void writeUseOldHeader(bool useOldHeader) = 0;
};

class ProtocolSettingsDelegate : public ISettingsDelegate {
 public:
  virtual void readSettings(int& protocol) = 0;
  virtual void writeSettings(int protocol) = 0;
};

class UdpIpsSettingsDelegate : public ISettingsDelegate {
 public:
  virtual void readSettings(QStringList& addresses) = 0;
  virtual void writeSettings(const QStringList& addresses) = 0;
};
