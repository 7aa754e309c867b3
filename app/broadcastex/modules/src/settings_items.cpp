/*
 * Builds the page's items and carries their values between widgets and settings delegates. The
 * base item lays out the header and an empty content area, which the derived constructors fill. A
 * data item also checks its ports on request, and its greying runs through one virtual method,
 * used by both loading and the enable box, so the BVH item can add its own box to it. The address
 * item keeps a map from remove buttons to rows, changed when rows are added or removed.
 */
#include "outputmodules/settings_items.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char* const kHeaderStyle =
    "QWidget{background-color:#58616b;border:2px;border-radius:2px; }QPushButton{border: 1px "
    "solid #222528;border-radius: 2px;padding: 4px;background: qlineargradient(spread:pad, x1:0, "
    "y1:0, x2:0, y2:1, stop:0 #3E434A, stop:1 #505761);}QPushButton:hover {background: "
    "#58616B;}QPushButton:pressed {background: #34393F;}QLabel {border-radius: 0px;border-style: "
    "none;background: transparent;}";

// Accepts 5000 to 65535, split by leading digits: 5000-9999, 10000-59999, 60000-64999,
// 65000-65499, 65500-65529 and 65530-65535. As a validator it still lets an unfinished entry such
// as 70 stand in the field, so checkPorts() tests the number again, with 5001 as its lower limit.
const char* const kPortPattern =
    "([5-9][0-9][0-9][0-9])|([1-5][0-9][0-9][0-9][0-9])|([6][0-4][0-9][0-9][0-9])|([6][5][0-4]["
    "0-9][0-9])|([6][5][5][0-2][0-9])|([6][5][5][3][0-5])";

// Three numbers each followed by a dot, then a fourth, each from 0 to 255: 255 matches and 256
// does not. Three-digit forms with leading zeros such as 007 match too.
const char* const kAddressPattern =
    "((2[0-4][0-9]|25[0-5]|[01][0-9][0-9]|[0-9]{1,2})\\.){3}(2[0-4][0-9]|25[0-5]|[01][0-9][0-9]|"
    "[0-9]{1,2})";

QString translated(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

}  // namespace

SettingsWidgetItem::SettingsWidgetItem(const QString& title, QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(2);
  header_ = new QWidget(this);
  header_->setFixedHeight(30);
  header_->setStyleSheet(QLatin1String(kHeaderStyle));
  headerLayout_ = new QHBoxLayout(header_);
  headerLayout_->setContentsMargins(5, 5, 5, 5);
  title_ = new QLabel(title, header_);
  headerLayout_->addWidget(title_);
  content_ = new QWidget(this);
  layout_->addWidget(header_);
  layout_->addWidget(content_);
}

// checkPorts() puts this text in front of its messages, as in "BVH's server-port is empty."
QString SettingsWidgetItem::titleText() const { return title_->text().trimmed(); }

DataSettingsItem::DataSettingsItem(const QString& title, bool withFormat, QWidget* parent)
    : SettingsWidgetItem(title, parent) {
  content_->setMaximumHeight(65);
  grid_ = new QGridLayout(content_);
  grid_->setContentsMargins(6, 6, 6, 6);
  grid_->setSpacing(2);
  enable_ = new QCheckBox(content_);
  serverPortLabel_ = new QLabel(content_);
  serverPort_ = new QLineEdit(content_);
  clientPortLabel_ = new QLabel(content_);
  clientPort_ = new QLineEdit(content_);
  const QRegularExpression ports{QString(QLatin1String(kPortPattern))};
  serverPort_->setValidator(new QRegularExpressionValidator(ports, serverPort_));
  clientPort_->setValidator(new QRegularExpressionValidator(ports, clientPort_));
  grid_->addWidget(enable_, 0, 0, 1, 7);
  grid_->addWidget(serverPortLabel_, 0, 9, 1, 2);
  grid_->addWidget(serverPort_, 0, 11, 1, 3);
  if (withFormat) {
    formatLabel_ = new QLabel(content_);
    format_ = new QComboBox(content_);
    // The texts come from retranslate(), which sets items 0 and 1, so both must exist by then.
    format_->addItem(QString());
    format_->addItem(QString());
    grid_->addWidget(formatLabel_, 1, 0);
    grid_->addWidget(format_, 1, 1, 1, 2);
  }
  grid_->addWidget(clientPortLabel_, 1, 9, 1, 2);
  grid_->addWidget(clientPort_, 1, 11, 1, 3);
  // The slot is virtual, so an override in a derived item is called through this connection too.
  connect(enable_, &QCheckBox::toggled, this, &DataSettingsItem::slotOnActived);
  retranslate();
}

void DataSettingsItem::retranslate() {
  enable_->setText(translated("DataSettingsItem", "Enable"));
  serverPortLabel_->setText(translated("DataSettingsItem", "ServerPort:"));
  clientPortLabel_->setText(translated("DataSettingsItem", "ClientPort:"));
  const QString tip =
      translated("DataSettingsItem", "The port should be in valid range(5001~65535)");
  serverPort_->setToolTip(tip);
  clientPort_->setToolTip(tip);
  if (format_ != nullptr) {
    formatLabel_->setText(translated("DataSettingsItem", "Format:"));
    format_->setItemText(0, translated("DataSettingsItem", "Binary"));
    format_->setItemText(1, translated("DataSettingsItem", "String"));
  }
}

void DataSettingsItem::loadSettings() {
  // A missing delegate or one of another type leaves the widgets as they are.
  auto* delegate = dynamic_cast<DataSettingsDelegate*>(delegate_);
  if (delegate == nullptr) return;
  bool open = false;
  int blockType = -1;
  QString server;
  QString client;
  delegate->readSettings(open, blockType, server, client);
  enable_->setChecked(open);
  // Called directly because toggled fires only on a change: a new box is unchecked, and loading a
  // closed channel would otherwise leave the fields enabled.
  setContentEnabled(open);
  // The block type is the list index, 0 for Binary and 1 for String; -1 selects nothing.
  if (format_ != nullptr) format_->setCurrentIndex(blockType);
  serverPort_->setText(server);
  clientPort_->setText(client);
}

void DataSettingsItem::saveSettings() {
  auto* delegate = dynamic_cast<DataSettingsDelegate*>(delegate_);
  if (delegate == nullptr) return;
  // An item without a format writes -1 as its block type.
  delegate->writeSettings(enable_->isChecked(), format_ != nullptr ? format_->currentIndex() : -1,
                          serverPort_->text(), clientPort_->text());
}

void DataSettingsItem::setContentEnabled(bool on) {
  if (format_ != nullptr) {
    formatLabel_->setEnabled(on);
    format_->setEnabled(on);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{serverPortLabel_, serverPort_,
                                                         clientPortLabel_, clientPort_})
    widget->setEnabled(on);
}

void DataSettingsItem::slotOnActived(bool on) { setContentEnabled(on); }

void DataSettingsItem::slotOnEnableTcp_Udp(bool udp) {
  clientPortLabel_->setVisible(udp);
  clientPort_->setVisible(udp);
}

// A disabled item passes with no ports, so its numbers cannot clash with another item's. Otherwise
// both fields must be filled and in range for TCP as well, but the client port is listed for UDP
// only. With 7001 and 7002, UDP appends both and TCP appends just 7001. A failure leaves the list
// unchanged.
QString DataSettingsItem::checkPorts(bool udp, QStringList* ports) const {
  if (!enable_->isChecked()) return QString();
  const QString title = titleText();
  const QString server = serverPort_->text().trimmed();
  const QString client = clientPort_->text().trimmed();
  if (server.isEmpty()) return title + QStringLiteral("'s server-port is empty.");
  if (client.isEmpty()) return title + QStringLiteral("'s client-port is empty.");
  auto invalid = [](const QString& text) {
    const int port = text.toInt(nullptr, 10);
    return port < 5001 || port > 65535;
  };
  if (invalid(server) || invalid(client)) return title + QStringLiteral("'s port is invalid.");
  ports->append(serverPort_->text());
  if (udp) ports->append(clientPort_->text());
  return QString();
}

BvhSettingsItem::BvhSettingsItem(const QString& title, QWidget* parent)
    : DataSettingsItem(title, true, parent) {
  // More height than the plain data item has, for the extra box below the format row.
  content_->setMaximumHeight(100);
  oldHeader_ = new QCheckBox(translated("BvhSettingsItem", "Use old header"), content_);
  grid_->addWidget(oldHeader_, 2, 0, 5, 7);
}

void BvhSettingsItem::loadSettings() {
  // This also sets the enabled state through the virtual setContentEnabled(), so the header box is
  // greyed along with the rest.
  DataSettingsItem::loadSettings();
  if (auto* delegate = dynamic_cast<BvhSettingsDelegate*>(delegate_)) {
    bool old = false;
    delegate->readUseOldHeader(old);
    oldHeader_->setChecked(old);
  }
}

void BvhSettingsItem::saveSettings() {
  DataSettingsItem::saveSettings();
  if (auto* delegate = dynamic_cast<BvhSettingsDelegate*>(delegate_))
    delegate->writeUseOldHeader(oldHeader_->isChecked());
}

void BvhSettingsItem::setContentEnabled(bool on) {
  DataSettingsItem::setContentEnabled(on);
  oldHeader_->setEnabled(on);
}

void BvhSettingsItem::slotOnActived(bool on) { setContentEnabled(on); }

ProtocolSettingsItem::ProtocolSettingsItem(const QString& title, QWidget* parent)
    : SettingsWidgetItem(title, parent) {
  content_->setMaximumHeight(40);
  auto* row = new QHBoxLayout(content_);
  tcp_ = new QRadioButton(QStringLiteral("TCP"), content_);
  udp_ = new QRadioButton(QStringLiteral("UDP"), content_);
  row->addWidget(tcp_);
  row->addWidget(udp_);
  tcp_->setChecked(true);
}

void ProtocolSettingsItem::loadSettings() {
  auto* delegate = dynamic_cast<ProtocolSettingsDelegate*>(delegate_);
  if (delegate == nullptr) return;
  int protocol = -1;
  delegate->readSettings(protocol);
  // Only 0 means TCP; any other number, the initial -1 included, selects UDP. Radio buttons with
  // the same parent exclude each other, so the call passing true does the switch and the one
  // passing false changes nothing.
  udp_->setChecked(protocol != 0);
  tcp_->setChecked(protocol == 0);
}

void ProtocolSettingsItem::saveSettings() {
  if (auto* delegate = dynamic_cast<ProtocolSettingsDelegate*>(delegate_))
    delegate->writeSettings(udp_->isChecked() ? 1 : 0);
}

UdpIpsSettingsItem::UdpIpsSettingsItem(const QString& title, QWidget* parent)
    : SettingsWidgetItem(title, parent) {
  content_->setMinimumHeight(120);
  headerLayout_->addItem(new QSpacerItem(350, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
  add_ = new QPushButton(QStringLiteral("+"), header_);
  headerLayout_->addWidget(add_);
  auto* box = new QVBoxLayout(content_);
  box->setSpacing(0);
  box->setContentsMargins(4, 4, 4, 4);
  box->setAlignment(Qt::AlignBottom);
  table_ = new QTableWidget(0, 2, content_);
  // Addresses are edited through the line edits set into the cells, so the table's own editing is
  // off.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(false);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->setColumnWidth(0, 360);
  table_->horizontalHeader()->setStretchLastSection(true);
  box->addWidget(table_);
  connect(add_, &QPushButton::clicked, this, &UdpIpsSettingsItem::slotOnAddIp);
}

void UdpIpsSettingsItem::addRow(const QString& text) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  auto* field = new QLineEdit(text);
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QLatin1String(kAddressPattern)), field));
  table_->setCellWidget(row, 0, field);
  auto* remove = new QPushButton(QStringLiteral("-"));
  table_->setCellWidget(row, 1, remove);
  rows_.insert(remove, row);
  connect(remove, &QPushButton::clicked, this, &UdpIpsSettingsItem::slotORemoveIp);
}

void UdpIpsSettingsItem::loadSettings() {
  auto* delegate = dynamic_cast<UdpIpsSettingsDelegate*>(delegate_);
  if (delegate == nullptr) return;
  QStringList addresses;
  delegate->readSettings(addresses);
  // Rows are appended to those already in the table.
  for (const QString& address : addresses) addRow(address);
}

QStringList UdpIpsSettingsItem::addresses() const {
  QStringList list;
  for (int row = 0; row < table_->rowCount(); ++row)
    if (auto* field = qobject_cast<QLineEdit*>(table_->cellWidget(row, 0))) list << field->text();
  return list;
}

void UdpIpsSettingsItem::saveSettings() {
  // Rows are passed on as they stand, empty ones and unfinished addresses included.
  if (auto* delegate = dynamic_cast<UdpIpsSettingsDelegate*>(delegate_))
    delegate->writeSettings(addresses());
}

void UdpIpsSettingsItem::slotOnAddIp() {
  addRow(QString());
  // The new row is the last one; focus lets the user type at once.
  table_->cellWidget(table_->rowCount() - 1, 0)->setFocus();
}

void UdpIpsSettingsItem::slotORemoveIp() {
  auto* button = qobject_cast<QPushButton*>(sender());
  if (button == nullptr || !rows_.contains(button)) return;
  // The button leaves the map before removeRow() disposes of it, so no key is left for a deleted
  // widget.
  const int row = rows_.take(button);
  table_->removeRow(row);
  // Rows below the removed one move up by one: with rows 0, 1 and 2, removing 1 keeps 0 and turns
  // 2 into 1.
  for (auto it = rows_.begin(); it != rows_.end(); ++it)
    if (it.value() > row) --it.value();
}
