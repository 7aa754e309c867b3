// The export dialog: the user exports the actors of the open recording over a frame range into
// one file per actor in one of the registered formats. It checks the input, hands the export to
// the format registry and, while the export runs, keeps the main window disabled, ignores its
// close and shows progress in the status bar. The export ends with "Done." when every file was
// written, and with an error naming the missing files otherwise.
//
// Every message box goes through the UI manager's modal runner. GUI thread only; progress arrives
// from the registry as a queued signal.
#pragma once

#include <QDialog>
#include <QStringList>

#include <map>

#include "export/export_formats.h"
#include "tlsdk/tl_application.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;
class ConfigWidgetMgr;

namespace tlsdk {
class ProgressBar;
}
namespace tlcore {
namespace solver {
class ActorsManager;
class BaseActor;
}  // namespace solver
}  // namespace tlcore

class FileExportDlg : public QDialog, public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  // Over the process-wide solver objects.
  explicit FileExportDlg(QWidget* parent = nullptr);
  // Over these objects (a test's).
  FileExportDlg(QWidget* parent, const ExportObjects& objects,
                tlcore::solver::ActorsManager* actors);
  ~FileExportDlg() override;

  // The menu entry's action: shows the dialog for the open recording, or a warning.
  void ShowForCurrentFile();
  void ResetAndShow();

  void onLanguageChanged() override { OnLanguageChanged(); }

 signals:
  void SigToStartExport();
  void SigToEndExport();
  void sig_onTranslate();

 public slots:
  void ReleaseExport();
  void OnLanguageChanged();
  void SlotOnExploreFileDir();
  void SlotOnRefreshFileName(const QString& text);
  void SlotOnRefreshConfig(const QString& name);
  void SlotOnExport();
  void SlotOnCancel();
  void SlotOnStartExport();
  void SlotOnExporting(double progress);
  void SlotOnEndExport();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void RegisterFormats();
  void InitFrameRange();
  void InitDirectoryAndName();
  void InitActorsTable();
  void SetHeaders();
  void Retranslate();
  void Warn(const QString& text);
  void PutConfig(QWidget* widget);
  QWidget* MainWindow() const;

  ExportObjects objects_;
  tlcore::solver::ActorsManager* actors_;
  QLineEdit* FrameFrom = nullptr;
  QLineEdit* FrameTo = nullptr;
  QLineEdit* FileDir = nullptr;
  QPushButton* ExploreFileDir = nullptr;
  QLineEdit* FileName = nullptr;
  QTableWidget* ActorsTable = nullptr;
  QScrollArea* ExportConfig = nullptr;
  QComboBox* fileType = nullptr;
  QPushButton* Export = nullptr;
  QPushButton* Cancel = nullptr;
  QLabel* frameLabel = nullptr;
  QLabel* dashLabel = nullptr;
  QLabel* dirLabel = nullptr;
  QLabel* nameLabel = nullptr;
  QLabel* typeLabel = nullptr;

  ConfigWidgetMgr* registry;
  std::map<QTableWidgetItem*, tlcore::solver::BaseActor*> rowActors;
  QStringList formatNames;
  tlsdk::ProgressBar* progress = nullptr;
  QWidget* disabledWindow = nullptr;  // the main window while an export runs
};

// The names a file may have: no \ / : * ? " > | and none of twenty symbols; the FBX pattern
// allows "|".
QString exportNamePattern();
QString exportFbxNamePattern();
