/*
 * Keeps the broadcasting settings in memory and in the settings store. Reads refresh the members
 * from the store and hand them out; writes compare with those members to set changed_, then update
 * both. The comparison is therefore against the last value read or written through the same
 * object, not against the store. BvhSettingsInfo passes its ports and block type on to a
 * DataSettingsInfo and handles the old header switch itself.
 */
#include "broadcastex/settings_infos.h"

#include <list>

#include "tlsdk/tl_settings.h"

namespace {
const QString kProtocolKey = QStringLiteral("Settings/Broadcasting/protocol");
const QString kAddressesKey = QStringLiteral("Settings/Broadcasting/udpIps2");
// The limited broadcast address, which reaches the hosts of the local network without naming one.
const QString kDefaultAddress = QStringLiteral("255.255.255.255");
}  // namespace

// The values given here serve as defaults until the store has an entry for them.
DataSettingsInfo::DataSettingsInfo(tlsdk::TLSettings* store, QString group, int blockType,
                                   QString serverPort, QString clientPort)
    : store_(store),
      group_(std::move(group)),
      blockType_(blockType),
      serverPort_(std::move(serverPort)),
      clientPort_(std::move(clientPort)) {}

// Each key is looked up on its own, and a missing one keeps the current member. If the BVH group
// holds only a ServerPort of 7100, the result is 7100 with the default client port 7002.
void DataSettingsInfo::readSettings(bool& open, int& blockType, QString& serverPort,
                                    QString& clientPort) {
  bool storedOpen = false;
  if (store_->getBool(group_ + QStringLiteral("Open"), &storedOpen)) open_ = storedOpen;
  int storedType = 0;
  if (store_->getInt(group_ + QStringLiteral("BlockType"), &storedType)) blockType_ = storedType;
  QString text;
  if (store_->getString(group_ + QStringLiteral("ServerPort"), &text)) serverPort_ = text;
  if (store_->getString(group_ + QStringLiteral("ClientPort"), &text)) clientPort_ = text;
  open = open_;
  blockType = blockType_;
  serverPort = serverPort_;
  clientPort = clientPort_;
}

void DataSettingsInfo::writeSettings(bool open, int blockType, const QString& serverPort,
                                     const QString& clientPort) {
  // Has to come before the assignments, which would make every comparison equal. The store is
  // written even when nothing changed.
  changed_ = open != open_ || blockType != blockType_ || serverPort != serverPort_ ||
             clientPort != clientPort_;
  open_ = open;
  blockType_ = blockType;
  serverPort_ = serverPort;
  clientPort_ = clientPort;
  store_->setBool(group_ + QStringLiteral("Open"), open_);
  store_->setInt(group_ + QStringLiteral("BlockType"), blockType_);
  store_->setString(group_ + QStringLiteral("ServerPort"), serverPort_);
  store_->setString(group_ + QStringLiteral("ClientPort"), clientPort_);
}

// Members are initialised in the order the class declares them, so group_ must be declared before
// channel_, which is built from it.
BvhSettingsInfo::BvhSettingsInfo(tlsdk::TLSettings* store, std::function<void(bool)> applyOldHeader)
    : store_(store),
      group_(QStringLiteral("Settings/Broadcast/Bvh")),
      channel_(store, group_, 0, QStringLiteral("7001"), QStringLiteral("7002")),
      applyOldHeader_(std::move(applyOldHeader)) {}

void BvhSettingsInfo::readSettings(bool& open, int& blockType, QString& serverPort,
                                   QString& clientPort) {
  channel_.readSettings(open, blockType, serverPort, clientPort);
}

void BvhSettingsInfo::writeSettings(bool open, int blockType, const QString& serverPort,
                                    const QString& clientPort) {
  channel_.writeSettings(open, blockType, serverPort, clientPort);
}

void BvhSettingsInfo::readUseOldHeader(bool& useOldHeader) {
  bool stored = false;
  // Both a missing entry and a stored false give false.
  useOldHeader = store_->getBool(group_ + QStringLiteral("UseOldHeader"), &stored) && stored;
}

void BvhSettingsInfo::writeUseOldHeader(bool useOldHeader) {
  store_->setBool(group_ + QStringLiteral("UseOldHeader"), useOldHeader);
  // The value is stored first, so a callback that reads the setting back sees the new one. An
  // empty callback is allowed.
  if (applyOldHeader_) applyOldHeader_(useOldHeader);
}

void Tcp_UdpSettingsInfo::readSettings(int& protocol) {
  int stored = 0;
  // A missing entry resets the member to 0 here and does not keep the earlier value.
  protocol_ = store_->getInt(kProtocolKey, &stored) ? stored : 0;
  protocol = protocol_;
}

void Tcp_UdpSettingsInfo::writeSettings(int protocol) {
  changed_ = protocol != protocol_;
  protocol_ = protocol;
  store_->setInt(kProtocolKey, protocol_);
}

void UdpIpsSettingsInfo::readSettings(QStringList& addresses) {
  std::list<QString> stored;
  // The default replaces only a missing entry; a list that was stored empty stays empty.
  if (store_->getStringList(kAddressesKey, &stored))
    addresses_ = QStringList(stored.begin(), stored.end());
  else
    addresses_ = QStringList{kDefaultAddress};
  addresses = addresses_;
}

void UdpIpsSettingsInfo::writeSettings(const QStringList& addresses) {
  changed_ = addresses != addresses_;
  // An unchanged list is not stored. Writing the default right after a read that fell back to it
  // leaves the store without an entry.
  if (!changed_) return;
  addresses_ = addresses;
  store_->setStringList(kAddressesKey, std::list<QString>(addresses_.begin(), addresses_.end()));
}
