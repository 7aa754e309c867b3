// The hub Wi-Fi setup wizard: two pages that bring a Tamber hub on a serial port onto a Wi-Fi
// router. Page 1 shows this computer's address and how to prepare the router; page 2 lists the
// routers the hub sees in a router list of its own, where the user picks one, types one in
// ("Manual input") or keeps the hub's router ("Skip"). The router list completes the set-up and
// closes the wizard with "Finish".
//
//   candidatewizard wizard(&list, row, &list);   // opened by the list's Setup button
//   if (!wizard.IsStopped()) wizard.exec();      // stopped: no usable network address
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidgetItem;
class otherssidlg;
class vtCandidateActorList;

class candidatewizard : public QDialog {
  Q_OBJECT

 public:
  // The source list is the list whose Setup button opened the wizard; the source row carries the
  // hub's EquipmentExt in column 1 (Qt::UserRole). Ends by showing page 1.
  candidatewizard(vtCandidateActorList* sourceList, QTreeWidgetItem* sourceRow, QWidget* parent);

  // Page 1 found no usable network address while the wizard was made: the opener does not run it.
  bool IsStopped() const { return stopped_; }
  // "Back", "Manual input" and "Skip" together.
  void SetButtonsEnabled(bool enabled);
  // Closes the own list's password dialog and an open manual-input dialog (with its message).
  void Cleanup();
  void ShowPage(int page);

  int Page() const { return page_; }
  QTreeWidgetItem* SourceRow() const { return sourceRow_; }
  vtCandidateActorList* RouterList() const { return list_; }
  otherssidlg* ManualInputDialog() const { return manual_; }
  QPushButton* backButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* skipButton() const { return skip_; }
  QPushButton* manualInputButton() const { return choose_; }
  QLabel* infoLabel() const { return info_; }
  QLabel* noteLabel() const { return note_; }
  QLabel* pictureLabel() const { return picture_; }

 public:
  // Scans the routers again (the own list's "Refresh SSID" row and its retry question). No slot:
  // no button of that name exists to connect it to.
  void on_refresh_bt_clicked();

 private slots:
  void on_Previous_clicked();
  void on_Next_clicked();
  void on_choose_bt_clicked();
  void on_Skip_clicked();

 private:
  void ShowSourceRouters();

  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* choose_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* info_ = nullptr;
  QLabel* note_ = nullptr;
  vtCandidateActorList* list_ = nullptr;  // a child of the wizard, in routers mode
  int page_ = 1;
  QTreeWidgetItem* sourceRow_;        // not owned
  vtCandidateActorList* sourceList_;  // not owned
  bool stopped_ = false;
  otherssidlg* manual_ = nullptr;  // the open manual-input dialog, a child of the wizard
};
