// "Equipment list": the device picker that the capture tool bar's Connect opens. It hosts one
// discovered-device list in equipments mode, makes it the equipments listener of the solver
// layer's holder while it lives (giving the previous listener back when it goes) and plays the
// searching animation beside OK. A row's Connect button closes the picker and connects that
// device; OK closes it and connects nothing.
//
//   CandidateActorsDlg picker(mainWindow, {});   // the list's default filter
//   picker.Exec();
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <map>

#include "tlcore/solver/equipments_manager_ext.h"

class QGridLayout;
class QLabel;
class QMovie;
class QPushButton;
class vtCandidateActorList;

class CandidateActorsDlg : public QDialog {
  Q_OBJECT

 public:
  // A non-empty filter replaces the list's default before the first fill. The holder and the
  // manager are the process-wide ones when null (tests give their own; not owned).
  CandidateActorsDlg(QWidget* parent, std::map<int, int> familyFilter,
                     tlcore::EquipmentsManagerExt* holder = nullptr,
                     tlcore::comm::EquipmentsManager* manager = nullptr);
  // Gives the holder its previous equipments listener back.
  ~CandidateActorsDlg() override;

  // Runs the dialog modally through the module kit's runner; returns its result.
  int Exec();

  vtCandidateActorList* List() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* movieLabel() const { return label_; }
  QMovie* movie() const { return movie_; }

 private slots:
  void onListChange(quint32 mode);
  void on_OK_clicked();

 private:
  QPushButton* ok_ = nullptr;
  QLabel* label_ = nullptr;
  QWidget* layoutWidget_ = nullptr;
  QGridLayout* gridLayout_ = nullptr;
  QMovie* movie_ = nullptr;
  std::map<int, int> filter_;
  tlcore::EquipmentsManagerExt* holder_;
  tlcore::EquipmentsManagerExt::IEquipmentsDelegate* previous_ = nullptr;  // not owned
  vtCandidateActorList* list_ = nullptr;                                   // a child of the dialog
};
