// The recording property dialog: for the raw recordings of a folder, what the chosen one holds
// (creation time, writer version, frequency, frames, length, actors) and, for the chosen actor,
// its combination mode, front direction, body sizes and the bones that carried a sensor, read
// from the file's header without opening it for playback. It never writes anything.
//
// Four widgets talk through direct signals, so every chain runs to its end inside the emitting
// call; the tlcore::solver::RawFileInfo references and the name-list address a signal carries are
// valid only during that call. GUI thread only.
#pragma once

#include <QDialog>
#include <QFileInfo>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <array>

#include "tlcore/solver/raw_file_info.h"

class QLabel;
class QLineEdit;
class QPushButton;
class SensorListView;

// The recordings ("*.raw") of one folder, by name ignoring case.
class FileList : public QListWidget {
  Q_OBJECT

 public:
  explicit FileList(QWidget* parent = nullptr);
  QString folder() const { return folder_; }

 public slots:
  void setFilePath(const QString& folder);
  void setFileName(QListWidgetItem* item);

 signals:
  void sig_filePathChanged(const QString& path);
  void getFileName(const tlcore::solver::RawFileInfo& info);
  void error(int code);

 private:
  // False when the folder does not exist.
  bool readEntries();

  QString folder_;
  QList<QFileInfo> entries_;
};

// The six rows of the chosen recording, or "This Is An Invalid File!".
class FileDetail : public QListWidget {
  Q_OBJECT

 public:
  explicit FileDetail(QWidget* parent = nullptr);

 public slots:
  void getFileName(const tlcore::solver::RawFileInfo& info);

 signals:
  void setPeopleInfo(const tlcore::solver::RawFileInfo& info);
};

// The sensor places of the chosen actor on a body outline.
class ActorDetail : public QWidget {
  Q_OBJECT

 public:
  explicit ActorDetail(QWidget* parent = nullptr);
  SensorListView* sensorView() const { return view_; }

 public slots:
  void onGetFilePath(const QString& path);
  void setPeopleInfo(const tlcore::solver::RawFileInfo& info);
  void getActor(QListWidgetItem* item);

 signals:
  void getActorName(QList<QString>* names);
  void getPeopleInfo(const tlcore::solver::RawFileInfo& info);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList names_;
  SensorListView* view_;
  QString path_;
};

class VTRawFileInfoDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kBodySizeCount = 12;

  explicit VTRawFileInfoDlg(QWidget* parent = nullptr);

  // Lists the folder (when not empty), writes it into the folder field, then shows the dialog.
  void showForDirectory(const QString& dir);

  FileList* fileList() const { return files_; }
  FileDetail* detailList() const { return details_; }
  ActorDetail* actorView() const { return actorView_; }
  QListWidget* actorList() const { return actors_; }
  QLineEdit* folderField() const { return folder_; }
  // The combination mode, the front direction, then the twelve body sizes.
  QStringList labelTexts() const;

 public slots:
  void setupUI();
  void on_browser_clicked();
  void setActorName(QList<QString>* names);
  void setPeopleInfo(const tlcore::solver::RawFileInfo& info);
  void getError(int code);

 signals:
  void getFilePath(const QString& dir);

 private:
  void clearLabels();

  FileList* files_ = nullptr;
  FileDetail* details_ = nullptr;
  ActorDetail* actorView_ = nullptr;
  QPushButton* browser_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QListWidget* actors_ = nullptr;
  QLabel* mode_ = nullptr;
  QLabel* front_ = nullptr;
  std::array<QLabel*, kBodySizeCount> sizes_{};
};
