/*
 * Settings page for the host's network address and port. The fields are filled from the backend's
 * current address, not from the settings store. Showing the page lets the backend replace an
 * address that is empty or no longer local, and apply stores the typed texts and hands them to the
 * backend. Both leave the backend's address alone while wifi is disabled, and both turn its status
 * code into a message for the user.
 */
#include "host/settings_general.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

#include "host/vt_gui_manager.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/host_backend.h"

namespace {

const char kAddressKey[] = "Settings/General/KinodeHostAddress";
const char kPortKey[] = "Settings/General/KinodeHostPort";
const char kWifiKey[] = "Settings/General/EnableWifi";

// The device layer's address statuses.
constexpr int kChanged = 1;
constexpr int kChosen = 2;
constexpr int kNoneAvailable = 3;

// GUI manager box types.
constexpr int kWarningBox = 2;
constexpr int kErrorBox = 3;

// Port 0 counts as empty too, so an address without a port is not usable.
bool isEmptyAddress(const HostBackend::LocalNetAddress& address) {
  return address.address.isEmpty() || address.port == 0;
}

}  // namespace

// The order matters: setupControls writes the values from readSettings into the edits that
// buildForm creates.
SettingsGeneral::SettingsGeneral() {
  buildForm();
  readSettings();
  setupControls();
}

void SettingsGeneral::buildForm() {
  setObjectName("SettingsGeneral");
  resize(466, 308);
  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout_3");
  auto* box = new QGroupBox(tr("Kinode Host Address"), this);
  box->setObjectName("groupBox");
  box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* fields = new QGridLayout(box);
  fields->setObjectName("gridLayout");
  auto* addressLabel = new QLabel(tr("IP:"), box);
  addressLabel->setObjectName("label_Address");
  addressEdit_ = new QLineEdit(box);
  addressEdit_->setObjectName("lineEdit_Address");
  auto* portLabel = new QLabel(tr("Port:"), box);
  portLabel->setObjectName("label_Port");
  portEdit_ = new QLineEdit(box);
  portEdit_->setObjectName("lineEdit_Port");
  fields->addWidget(addressLabel, 0, 0);
  fields->addWidget(addressEdit_, 0, 1);
  fields->addWidget(portLabel, 1, 0);
  fields->addWidget(portEdit_, 1, 1);

  // The box sits in the middle column of its row, spacers around it.
  for (int row : {0, 2, 4}) {
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 1);
  }
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 0);
  grid->addWidget(box, 3, 1);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 2);
  // The last row takes 3 of the 6 stretch shares, which keeps the box above the middle of the
  // page. Row 1 holds nothing and gets no share.
  const int rowStretches[] = {1, 0, 1, 1, 3};
  for (int row = 0; row < 5; ++row) grid->setRowStretch(row, rowStretches[row]);
  const int columnStretches[] = {1, 3, 1};
  for (int column = 0; column < 3; ++column)
    grid->setColumnStretch(column, columnStretches[column]);
}

void SettingsGeneral::readSettings() {
  const HostBackend::LocalNetAddress current = backend().netAddress();
  address_ = current.address;
  port_ = current.port;
}

void SettingsGeneral::setupControls() {
  addressEdit_->setText(address_);
  portEdit_->setText(QString::number(port_));
}

QString SettingsGeneral::title() { return tr("General"); }

bool SettingsGeneral::wifiEnabled() const { return settingsStore().boolValue(kWifiKey, true); }

// Without a GUI manager the message is dropped, so callers need no check of their own.
void SettingsGeneral::showStatus(const QString& text) {
  if (VTGuiManager* gui = guiManager()) gui->showStatusMessage(text, 0, true, true);
}

void SettingsGeneral::warnNoAddress() {
  if (VTGuiManager* gui = guiManager()) {
    gui->messageBox(tr("There's no available net address!Please check your network settings."),
                    kWarningBox);
  }
}

// Runs each time the page is shown, because the machine's addresses may have changed since the
// last time.
void SettingsGeneral::showEvent(QShowEvent* event) {
  SettingsPageTemplate::showEvent(event);
  if (!wifiEnabled()) return;
  HostBackend& layer = backend();
  const HostBackend::LocalNetAddress before = layer.netAddress();
  // A complete address that is still local is kept. Either an empty part or a foreign address
  // leads to the request below.
  if (!isEmptyAddress(before) && layer.isLocalAddress(before.address)) return;
  // Passes no address, only the previous port. The address the backend settled on is read back for
  // the edit.
  switch (layer.setNetAddress(QString(), before.port)) {
    case kChosen:
      // The text depends on the state before the call: a first address is announced as new, a
      // replaced one as changed.
      showStatus(isEmptyAddress(before) ? tr("A new net address is configed!")
                                        : tr("Net address changed!"));
      addressEdit_->setText(layer.netAddress().address);
      break;
    case kNoneAvailable:
      warnNoAddress();
      addressEdit_->clear();
      break;
    default:
      break;
  }
}

// Returns false only when wifi is enabled and the address is not local. Having no available
// address brings a warning but still returns true.
bool SettingsGeneral::apply() {
  const QString address = addressEdit_->text();
  const QString port = portEdit_->text();
  VTSettings& store = settingsStore();
  // The texts are stored as typed and before the wifi check, so they are kept even when the
  // backend is not told.
  store.setValue(kAddressKey, address);
  store.setValue(kPortKey, port);
  if (!wifiEnabled()) return true;

  HostBackend& layer = backend();
  // Spaces around the address are ignored for the check and the backend, though the stored text
  // keeps them.
  const QString trimmed = address.trimmed();
  if (!layer.isLocalAddress(trimmed)) {
    if (VTGuiManager* gui = guiManager()) {
      gui->messageBox(tr("IP address is not valid! Please find a valid IP address and try again!"),
                      kErrorBox);
    }
    return false;
  }
  // A text that is no number reads as 0; the low 16 bits are the port.
  const auto portNumber = static_cast<std::uint16_t>(port.toLongLong(nullptr, 10));
  // Other statuses pass without a message.
  switch (layer.setNetAddress(trimmed, portNumber)) {
    case kChanged:
      showStatus(tr("Net address changed!"));
      break;
    case kChosen:
      showStatus(tr("A new net address is configed!"));
      break;
    case kNoneAvailable:
      warnNoAddress();
      break;
    default:
      break;
  }
  return true;
}
