// The data server's module: it owns the server and its settings page "Data Server", starts the
// server at start-up when enabled and restarts it when the page applies other ports. GUI thread.
#pragma once

#include <QWidget>

#include <functional>

#include "dataserver/tl_data_server.h"
#include "tlsdk/module.h"
#include "tlsdk/settings_panel.h"

namespace tlsdk {
class TLSettings;
}

class QCheckBox;
class QLabel;
class QLineEdit;

class DataServerSettingsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DataServerSettingsPanel(QWidget* parent = nullptr);
  bool enabled() const;
  void setEnabledChecked(bool checked);
  // The field's text as a base-10 number; 0 when it is none. `ok` tells whether the text is a
  // port (1 to 65535).
  int commandPort(bool* ok = nullptr) const;
  int dataPort(bool* ok = nullptr) const;
  void setCommandPort(int port);
  void setDataPort(int port);
  void retranslateUi();

 private:
  QLabel* label_3_;
  QCheckBox* checkBox_enable_;
  QLabel* label_;
  QLineEdit* lineEdit_cmd_port_;
  QLabel* label_2_;
  QLineEdit* lineEdit_data_port_;
};

class dataservermodule : public tlsdk::IModule, public tlsdk::ISettingsPanel {
 public:
  dataservermodule() = default;
  ~dataservermodule() override;

  bool initialize(tlsdk::TLApplication* app) override;
  void uninitialize() override;
  void release() override;

  QWidget* widget() override;
  void load() override;
  void releaseWidget() override {}
  bool apply() override;
  QString title() override;

  TlDataServer* server() const { return server_; }
  DataServerSettingsPanel* panel() const { return panel_; }
  // Where the page's error goes; by default an error box of the UI manager.
  void setMessageSink(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }
  // The store used without an application (tests).
  void setSettings(tlsdk::TLSettings* settings) { settings_ = settings; }
  // For tests: the page alone, without a server.
  void createPanelOnly() { panel_ = new DataServerSettingsPanel(); }

 private:
  DataServerSettingsPanel* panel_ = nullptr;
  TlDataServer* server_ = nullptr;
  tlsdk::TLApplication* app_ = nullptr;
  tlsdk::TLSettings* settings_ = nullptr;
  std::function<void(const QString&)> sink_;
};
