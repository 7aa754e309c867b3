// The main window's modal settings dialog: sections on the left, the selected section's page on
// the right. The first four sections are the dialog's own pages (General, Output Format,
// Shortcuts, Advanced); after them come the pages modules registered in the framework's one
// process-wide list (tlsdk/settings_panel.h), read once when the dialog is built. The dialog is
// made anew for every opening, so each page shows the stored values of that moment.
//
// Pages are hidden and shown, never rebuilt, so edits survive switching sections. "OK" applies
// every own page; only when all of them accepted are the modules' pages applied, and only when
// those accepted too does the dialog close. "Cancel" applies nothing. However the dialog closes
// (OK, Cancel, the close button, Escape) or is destroyed, each module's page widget is first
// detached from it and handed back to its module (releaseWidget): the dialog never destroys a
// module's widget. GUI thread only.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

class QListWidget;
class QListWidgetItem;
class QScrollArea;
class SettingsPageTemplate;

namespace tlsdk {
class ISettingsPanel;
}

class VTSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit VTSettingsDlg(QWidget* parent = nullptr);
  ~VTSettingsDlg() override;

  // Appends the page; a page added twice is listed twice.
  static void addSettingsPanel(tlsdk::ISettingsPanel* panel);
  // Removes every occurrence of the page; nothing happens for one not listed.
  static void removeSettingsPanel(tlsdk::ISettingsPanel* panel);
  static QList<tlsdk::ISettingsPanel*> settingsPanels();

  // Every way of closing ends here: the modules' pages go back to them first.
  void done(int result) override;

 private slots:
  void on_buttonOK_clicked();
  void on_buttonCancel_clicked();
  void on_mSectionList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

 private:
  // A module's page as this dialog borrowed it.
  struct BorrowedPanel {
    tlsdk::ISettingsPanel* panel;
    QPointer<QWidget> widget;  // null once a release destroyed it
  };

  void buildForm();
  void buildPages();
  void addSection(const QString& title, QWidget* page);
  void releasePanels();

  QListWidget* sectionList_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  // The dialog's own pages, owned here (not by the scroll area).
  QList<SettingsPageTemplate*> pages_;
  QList<BorrowedPanel> panels_;
  // Null for a module's page once released.
  QHash<QListWidgetItem*, QPointer<QWidget>> sectionPages_;
  bool panelsReleased_ = false;
};
