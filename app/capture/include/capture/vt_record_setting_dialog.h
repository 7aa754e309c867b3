// Where a new recording goes: a folder (the current work directory to begin with) and a file name
// without extension, proposed as the name last used in that folder (else "Scene") made unique
// against the ".raw" files there. Remembers the last name of the five most recently used folders
// in the settings store ("UserTrack/FileNameRecordset", each entry "<folder/name>"). The keys of a
// presentation remote (keypad Enter, B, Tab, Ctrl+Shift+B) accept it; Escape does not close it.
// Folders are compared exactly: paths on this system are case-sensitive. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;

class VTRecordSettingDialog : public QDialog {
  Q_OBJECT

 public:
  explicit VTRecordSettingDialog(QWidget* parent = nullptr);

  // As accepted.
  QString folder() const { return folder_; }
  QString fileName() const { return fileName_; }

  // The name records, oldest first, each "folder/name".
  const QStringList& records() const { return records_; }
  // False for a name holding one of / \ " : * ? < > | or a tab.
  static bool IsValidFileName(const QString& name);

  QLineEdit* folderEdit() const { return folderEdit_; }
  QLineEdit* nameEdit() const { return nameEdit_; }

 public slots:
  // Checks the folder and the name; each refusal warns and keeps the dialog open.
  void accept() override;
  // The accepting keys' slot: the virtual accept.
  void OnDialgAccepted();
  void on_pushButton_Folder_clicked();

 protected:
  // A press of Escape is consumed.
  bool event(QEvent* event) override;

 private:
  void LoadRecords();
  void InitFields();
  // The name last used in the current folder, else "Scene", made unique; the counter restarts.
  QString DefaultFileName();
  QString MakeUniqueName(const QString& name);
  void SaveRecord();

  QLineEdit* folderEdit_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QString folder_;
  QString fileName_;
  QStringList records_;
  int nameCounter_ = 1;
};
