// The items of the page "Broadcasting": a titled header over a content area, each bound to one of
// the broadcaster's settings objects through its delegate. GUI thread only.
#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

#include "broadcastex/settings_delegates.h"

// Declares a base item and the kinds built on it: data channels with ports, the BVH channel with
// one more box, the protocol choice and the address list. An item is given its delegate first;
// loadSettings() then copies the stored values into the widgets and saveSettings() copies them
// back. Both cast the delegate to the type the item needs and do nothing when it does not fit.
// User edits stay in the widgets until saveSettings() runs.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;

class SettingsWidgetItem : public QWidget {
  Q_OBJECT

 public:
  using ISettingsDelegate = ::ISettingsDelegate;

  explicit SettingsWidgetItem(const QString& title, QWidget* parent = nullptr);
  void setDelegate(ISettingsDelegate* delegate) { delegate_ = delegate; }
  ISettingsDelegate* delegate() const { return delegate_; }
  virtual void loadSettings() = 0;
  virtual void saveSettings() = 0;
  QString titleText() const;

 protected:
  ISettingsDelegate* delegate_ = nullptr;  // not owned
  QLabel* title_;
  QWidget* header_;
  // Left without a layout here; the derived constructors add one.
  QWidget* content_;
  QHBoxLayout* headerLayout_;
  QVBoxLayout* layout_;
};

class DataSettingsItem : public SettingsWidgetItem {
  Q_OBJECT

 public:
  using DataSettingsDelegate = ::DataSettingsDelegate;

  DataSettingsItem(const QString& title, bool withFormat, QWidget* parent = nullptr);
  void loadSettings() override;
  void saveSettings() override;
  // Virtual because the base's loadSettings() and slot call it, and an item with more widgets must
  // grey those too.
  virtual void setContentEnabled(bool on);
  // Empty message when the ports pass; they are then appended to `ports`.
  QString checkPorts(bool udp, QStringList* ports) const;

  QCheckBox* enableBox() const { return enable_; }
  QComboBox* formatBox() const { return format_; }
  QLineEdit* serverPortField() const { return serverPort_; }
  QLineEdit* clientPortField() const { return clientPort_; }
  QLabel* clientPortLabel() const { return clientPortLabel_; }

 public slots:
  virtual void slotOnActived(bool on);
  // Shows the client port for UDP and hides it for TCP; the text is kept.
  void slotOnEnableTcp_Udp(bool udp);

 protected:
  void retranslate();

  QGridLayout* grid_;
  QCheckBox* enable_;
  QLabel* serverPortLabel_;
  QLineEdit* serverPort_;
  QLabel* clientPortLabel_;
  QLineEdit* clientPort_;
  // Both format widgets stay null when the item is built without a format, so code that uses them
  // tests format_ first.
  QLabel* formatLabel_ = nullptr;
  QComboBox* format_ = nullptr;
};

class BvhSettingsItem : public DataSettingsItem {
  Q_OBJECT

 public:
  using BvhSettingsDelegate = ::BvhSettingsDelegate;

  explicit BvhSettingsItem(const QString& title, QWidget* parent = nullptr);
  void loadSettings() override;
  void saveSettings() override;
  void setContentEnabled(bool on) override;
  QCheckBox* oldHeaderBox() const { return oldHeader_; }

 public slots:
  void slotOnActived(bool on) override;

 private:
  QCheckBox* oldHeader_;
};

class ProtocolSettingsItem : public SettingsWidgetItem {
  Q_OBJECT

 public:
  using ProtocolSettingsDelegate = ::ProtocolSettingsDelegate;

  explicit ProtocolSettingsItem(const QString& title, QWidget* parent = nullptr);
  void loadSettings() override;
  void saveSettings() override;
  QRadioButton* tcpButton() const { return tcp_; }
  QRadioButton* udpButton() const { return udp_; }

 private:
  QRadioButton* tcp_;
  QRadioButton* udp_;
};

class UdpIpsSettingsItem : public SettingsWidgetItem {
  Q_OBJECT

 public:
  using UdpIpsSettingsDelegate = ::UdpIpsSettingsDelegate;

  explicit UdpIpsSettingsItem(const QString& title, QWidget* parent = nullptr);
  void loadSettings() override;
  void saveSettings() override;
  QPushButton* addButton() const { return add_; }
  QTableWidget* table() const { return table_; }
  // The texts of the rows, top to bottom.
  QStringList addresses() const;

 public slots:
  void slotOnAddIp();
  void slotORemoveIp();

 private:
  // Appends one row: an address field in column 0 and its remove button in column 1.
  void addRow(const QString& text);

  QPushButton* add_;
  QTableWidget* table_;
  // Row of each remove button. The numbers must match the table's rows, so they are shifted when a
  // row above goes.
  QMap<QPushButton*, int> rows_;
};
