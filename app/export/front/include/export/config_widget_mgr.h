// The export's format registry: for each format name the configuration widget that shows the
// format's options in the export dialog and the exporter that writes its files. It starts an
// export with the options of the selected widget, passes the exporter's progress on to the dialog
// (rising values and the final 1.0 only) and cancels a running export.
//
// One instance per process (GetInstance, Release). It owns every widget and exporter of its maps;
// one widget object may stand for several formats and is deleted once.
//
// Threads: Register, Select, StartExport, Cancel, MissingFiles and the widgets run on the GUI
// thread. OnExportProgress runs on the thread that replays the recording: it finishes the export
// there (which the exporter queues to the GUI thread) and emits SigToNoitifyProcess, which
// reaches the dialog queued, after the finish. lastReported is touched only by the thread that
// reports progress; exporting is atomic.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <map>

#include "tlcore/solver/base_exporter.h"

class ConfigWidgetMgr : public QObject, public tlcore::solver::BaseExporter::IDelegate {
  Q_OBJECT

 public:
  // A format's options: built on the first Prepare, carried into the exporter by Apply.
  class BaseConfigWidget : public QWidget {
   public:
    using QWidget::QWidget;
    virtual bool Apply() = 0;
    virtual bool Prepare(const QString& formatName) = 0;
    virtual void SetExporter(tlcore::solver::BaseExporter* exporter) = 0;
    virtual void Retranslate() = 0;
  };

  static ConfigWidgetMgr* GetInstance();
  static void Release();

  ConfigWidgetMgr();
  ~ConfigWidgetMgr() override;
  ConfigWidgetMgr(const ConfigWidgetMgr&) = delete;
  ConfigWidgetMgr& operator=(const ConfigWidgetMgr&) = delete;

  // Takes both; false, with nothing changed and nothing taken, for a name already registered.
  bool Register(const QString& name, BaseConfigWidget* widget,
                tlcore::solver::BaseExporter* exporter);
  // Hides the current widget and makes the name's widget current, with its exporter set and
  // prepared; null for a name that is not registered.
  BaseConfigWidget* Select(const QString& name);
  // Applies the current widget's options and exports the range of the name's exporter into the
  // targets. False, with nothing started, for a format that is not available, a name that is not
  // the selected one, or an export the exporter refuses.
  bool StartExport(const tlcore::solver::BaseExporter::Targets& targets, const QString& name,
                   int start, int end);
  // Cancels a running export.
  void Cancel();
  BaseConfigWidget* CurrentWidget() const { return currentWidget; }
  tlcore::solver::BaseExporter* Exporter(const QString& name) const;
  bool IsExporting() const { return exporting.load(); }

  // False for the formats that have no writer here (FBX 6.0 and encrypted FBX).
  static bool IsAvailable(const QString& name);
  // The targets of the last export that it did not write (not on disk, or reported unwritten by
  // the exporter), in target order and native separators.
  QStringList MissingFiles() const;

  void OnExportProgress(tlcore::solver::BaseExporter* exporter, double progress) override;

 signals:
  void SigToNoitifyProcess(double progress);

 private:
  BaseConfigWidget* currentWidget = nullptr;
  std::map<QString, BaseConfigWidget*> widgets;
  std::map<QString, tlcore::solver::BaseExporter*> exporters;
  QString currentName;
  tlcore::solver::BaseExporter* currentExporter = nullptr;
  std::atomic<bool> exporting{false};
  double lastReported = -1.0;
  tlcore::solver::BaseExporter::Targets lastTargets;
};
