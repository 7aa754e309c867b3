/*
 * Keeps the data server in step with an enable box and two port fields. Start-up builds the page,
 * creates the server, loads the stored values into the fields and starts the server from those
 * fields if the box is checked. Applying reads the fields back, refuses bad ports, stores the
 * values and then starts, restarts, stops or leaves the server as needed. These steps share one
 * page object, and after uninitialize() both the page and the server pointer are null.
 */
#include "outputmodules/data_server_module.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

#include "tlsdk/tl_application.h"
#include "tlsdk/tl_settings.h"
#include "tlsdk/ui_manager.h"

namespace {
const QString kEnableKey = QStringLiteral("dataservermodule/enable");
const QString kCommandPortKey = QStringLiteral("dataservermodule/cmdport");
const QString kDataPortKey = QStringLiteral("dataservermodule/dataport");

// The returned number is not limited to the range; only `ok` tells that. 70000 comes back as 70000
// with ok false, abc as 0 with ok false, and 8013 as 8013 with ok true.
int portOf(const QLineEdit* field, bool* ok) {
  bool number = false;
  const int port = field->text().toInt(&number, 10);
  if (ok != nullptr) *ok = number && port >= 1 && port <= 65535;
  return number ? port : 0;
}
}  // namespace

DataServerSettingsPanel::DataServerSettingsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DataServerSettingsPanel"));
  resize(310, 300);
  auto* grid = new QGridLayout(this);
  grid->setObjectName(QStringLiteral("gridLayout"));
  label_3_ = new QLabel(this);
  label_3_->setObjectName(QStringLiteral("label_3"));
  checkBox_enable_ = new QCheckBox(this);
  checkBox_enable_->setObjectName(QStringLiteral("checkBox_enable"));
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("label"));
  lineEdit_cmd_port_ = new QLineEdit(QStringLiteral("8001"), this);
  lineEdit_cmd_port_->setObjectName(QStringLiteral("lineEdit_cmd_port"));
  lineEdit_cmd_port_->setMaxLength(5);
  label_2_ = new QLabel(this);
  label_2_->setObjectName(QStringLiteral("label_2"));
  lineEdit_data_port_ = new QLineEdit(QStringLiteral("8002"), this);
  lineEdit_data_port_->setObjectName(QStringLiteral("lineEdit_data_port"));
  lineEdit_data_port_->setMaxLength(5);
  grid->addWidget(label_3_, 0, 0);
  grid->addWidget(checkBox_enable_, 0, 1);
  grid->addWidget(label_, 1, 0);
  grid->addWidget(lineEdit_cmd_port_, 1, 1);
  grid->addWidget(label_2_, 2, 0);
  grid->addWidget(lineEdit_data_port_, 2, 1);
  // The expanding spacer takes the spare height and keeps the three rows at the top.
  grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
  for (QWidget* dependent :
       std::initializer_list<QWidget*>{lineEdit_cmd_port_, lineEdit_data_port_, label_, label_2_})
    connect(checkBox_enable_, &QCheckBox::toggled, dependent, &QWidget::setEnabled);
  retranslateUi();
}

bool DataServerSettingsPanel::enabled() const { return checkBox_enable_->isChecked(); }

void DataServerSettingsPanel::setEnabledChecked(bool checked) {
  checkBox_enable_->setChecked(checked);
  // The fields follow the box even when its state does not change.
  for (QWidget* dependent :
       std::initializer_list<QWidget*>{lineEdit_cmd_port_, lineEdit_data_port_, label_, label_2_})
    dependent->setEnabled(checked);
}

int DataServerSettingsPanel::commandPort(bool* ok) const { return portOf(lineEdit_cmd_port_, ok); }

int DataServerSettingsPanel::dataPort(bool* ok) const { return portOf(lineEdit_data_port_, ok); }

void DataServerSettingsPanel::setCommandPort(int port) {
  lineEdit_cmd_port_->setText(QString::number(port));
}

void DataServerSettingsPanel::setDataPort(int port) {
  lineEdit_data_port_->setText(QString::number(port));
}

void DataServerSettingsPanel::retranslateUi() {
  setWindowTitle(QCoreApplication::translate("DataServerSettingsPanel", "Form"));
  label_3_->setText(QCoreApplication::translate("DataServerSettingsPanel", "Enable"));
  label_->setText(QCoreApplication::translate("DataServerSettingsPanel", "Command port:"));
  label_2_->setText(QCoreApplication::translate("DataServerSettingsPanel", "Data stream port:"));
}

dataservermodule::~dataservermodule() {
  delete panel_;
  delete server_;
}

bool dataservermodule::initialize(tlsdk::TLApplication* app) {
  app_ = app;
  panel_ = new DataServerSettingsPanel();
  // widget() hands out panel_, so the page is created before the UI manager learns of it.
  if (app_ != nullptr && app_->uiManager() != nullptr) app_->uiManager()->addSettingsPanel(this);
  server_ = new TlDataServer();
  // Both slots take their bool from the signal and act on the whole page, apart from the box's
  // hold on the single fields.
  QObject::connect(server_, &TlDataServer::signalOnBeginOperation, panel_, &QWidget::setDisabled);
  QObject::connect(server_, &TlDataServer::signalOnEndOperation, panel_, &QWidget::setEnabled);
  // With the panel as context the connection ends when the panel is deleted, so the lambda is not
  // called for a page that is gone.
  QObject::connect(server_, &TlDataServer::pipeFailed, panel_, [this](const QString& text) {
    if (app_ != nullptr && app_->uiManager() != nullptr)
      app_->uiManager()->showStatusMessage(text, 2, true, true);
  });
  // The start below reads its ports from the fields, so they must hold the stored values first.
  load();
  if (panel_->enabled()) server_->startServer(panel_->commandPort(), panel_->dataPort());
  return true;
}

void dataservermodule::uninitialize() {
  // Clearing the pointers keeps the destructor from deleting twice and makes load() and apply()
  // return early.
  delete panel_;
  panel_ = nullptr;
  delete server_;  // stops the server and waits for its tasks
  server_ = nullptr;
  if (app_ != nullptr && app_->uiManager() != nullptr) app_->uiManager()->removeSettingsPanel(this);
}

// The module must have been made with new and must not be used afterwards.
void dataservermodule::release() { delete this; }

QWidget* dataservermodule::widget() { return panel_; }

void dataservermodule::load() {
  if (panel_ == nullptr) return;
  // The store from setSettings() counts only without an application; an application whose settings
  // are null does not fall back to it.
  tlsdk::TLSettings* settings = app_ != nullptr ? app_->settings() : settings_;
  // These values stand when there is no store, and a port's value also when getInt() returns
  // false.
  bool enabled = true;
  int commandPort = 8013;
  int dataPort = 8012;
  if (settings != nullptr) {
    settings->getBool(kEnableKey, &enabled);
    int stored = 0;
    if (settings->getInt(kCommandPortKey, &stored)) commandPort = stored;
    if (settings->getInt(kDataPortKey, &stored)) dataPort = stored;
  }
  panel_->setEnabledChecked(enabled);
  panel_->setCommandPort(commandPort);
  panel_->setDataPort(dataPort);
  panel_->retranslateUi();
}

bool dataservermodule::apply() {
  if (panel_ == nullptr) return true;
  const bool enabled = panel_->enabled();
  bool commandOk = false;
  bool dataOk = false;
  const int commandPort = panel_->commandPort(&commandOk);
  const int dataPort = panel_->dataPort(&dataOk);
  // Both ports must be valid even when the box is off, since they are stored either way. Nothing
  // has been written or restarted at this point.
  if (!commandOk || !dataOk) {
    const QString text = QCoreApplication::translate("DataServerSettingsPanel",
                                                     "The ports must be numbers from 1 to 65535.");
    if (sink_)
      sink_(text);
    else if (app_ != nullptr && app_->uiManager() != nullptr)
      app_->uiManager()->showMessageBox(text, 3, panel_);
    return false;
  }
  if (tlsdk::TLSettings* settings = app_ != nullptr ? app_->settings() : settings_) {
    settings->setBool(kEnableKey, enabled);
    settings->setInt(kCommandPortKey, commandPort);
    settings->setInt(kDataPortKey, dataPort);
  }
  if (server_ == nullptr) return true;
  if (enabled) {
    server_->waitForTasks();  // the running flag and the handles are settled
    // Running on 8013 and 8012 with both pipes open, unchanged fields leave the server alone; a
    // command port of 8020 leads to a stop and a new start.
    const bool same = server_->isRunning() && server_->commandPort() == commandPort &&
                      server_->dataPort() == dataPort;
    // A pipe that could not open is tried again.
    if (same && server_->hasCommandPipe() && server_->hasDataPipe()) return true;
    if (server_->isRunning()) server_->stopServer();
    server_->startServer(commandPort, dataPort);
  } else if (server_->isRunning()) {
    server_->stopServer();
  }
  return true;
}

QString dataservermodule::title() {
  return QCoreApplication::translate("DataServerSettingsPanel", "Data Server");
}
