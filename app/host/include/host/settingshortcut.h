// The settings dialog's "Shortcuts" page: one row per shortcut registered with the shortcut
// manager, in the registry's order, with its description and an editor for its key. Rows whose
// keys coincide (two empty keys included) are marked after every edit, and "OK" is refused while
// any do; otherwise "OK" gives each shortcut its edited key and has the manager write the user's
// shortcut file. "Set default" puts every row back to its default key. GUI thread only.
#pragma once

#include <QMap>

#include "host/settings_page_template.h"
#include "host/vt_shortcut_manager.h"

class QTreeWidget;
class QTreeWidgetItem;
class qkeysequenceeditex;

class settingshortcut : public SettingsPageTemplate {
  Q_OBJECT

 public:
  settingshortcut();

  // False, with the box "Shortcut conflict!", while the last check found two rows with one key.
  bool apply() override;
  void setupControls() override;
  QString title() override;

  // The rows' icons: no conflict, conflict.
  static const char kRightIcon[];
  static const char kErrorIcon[];

 public slots:
  // The conflict check over all rows.
  void DoJudge();

 protected:
  virtual void fillRows();

 private slots:
  // "Set default".
  void on_pushButton_clicked();

 private:
  void buildForm();
  qkeysequenceeditex* editorOf(QTreeWidgetItem* row) const;

  QTreeWidget* tree_ = nullptr;
  // Each row's record in the shortcut manager (not owned).
  QMap<QTreeWidgetItem*, ShortcutRecord> records_;
  bool conflict_ = false;
};
