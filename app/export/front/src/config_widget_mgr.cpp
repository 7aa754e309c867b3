/*
 * Maps format names to option widgets and exporters and runs an export through the selected pair.
 * Select has to come before StartExport, which carries the widget's options into the exporter,
 * remembers the targets and passes this object as the delegate. Progress then comes back through
 * OnExportProgress, which finishes the exporter at 1.0 before it tells the dialog. MissingFiles
 * afterwards checks the remembered targets.
 */
#include "export/config_widget_mgr.h"

#include <QDir>
#include <QFileInfo>

#include <set>

#include "export/config_widgets.h"
#include "export/fbx_file_exporter.h"

namespace ts = tlcore::solver;

namespace {
ConfigWidgetMgr* instance = nullptr;
}  // namespace

ConfigWidgetMgr* ConfigWidgetMgr::GetInstance() {
  if (instance == nullptr) instance = new ConfigWidgetMgr;
  return instance;
}

void ConfigWidgetMgr::Release() {
  delete instance;
  instance = nullptr;
}

ConfigWidgetMgr::ConfigWidgetMgr() = default;

ConfigWidgetMgr::~ConfigWidgetMgr() {
  // Exporters first: one still exporting ends its export while its delegate (this) is alive.
  std::set<ts::BaseExporter*> deletedExporters;
  for (auto& [name, exporter] : exporters) {
    // insert().second is true at a pointer's first appearance, so an exporter registered under two
    // names is deleted once.
    if (deletedExporters.insert(exporter).second) delete exporter;
  }
  std::set<BaseConfigWidget*> deletedWidgets;
  for (auto& [name, widget] : widgets) {
    if (deletedWidgets.insert(widget).second) delete widget;
  }
}

bool ConfigWidgetMgr::Register(const QString& name, BaseConfigWidget* widget,
                               ts::BaseExporter* exporter) {
  if (widgets.count(name) != 0) return false;
  widgets[name] = widget;
  exporters[name] = exporter;
  return true;
}

ConfigWidgetMgr::BaseConfigWidget* ConfigWidgetMgr::Select(const QString& name) {
  if (currentWidget != nullptr) currentWidget->hide();
  const auto found = widgets.find(name);
  // An unknown name leaves no current widget, which makes StartExport refuse; currentExporter
  // keeps its previous value.
  currentWidget = found != widgets.end() ? found->second : nullptr;
  currentName = currentWidget != nullptr ? name : QString();
  if (currentWidget != nullptr) {
    currentExporter = exporters[name];
    // The exporter is set before Prepare, because the BVH widget shows the format of that
    // exporter.
    currentWidget->SetExporter(currentExporter);
    currentWidget->Prepare(name);
  }
  return currentWidget;
}

ts::BaseExporter* ConfigWidgetMgr::Exporter(const QString& name) const {
  const auto found = exporters.find(name);
  return found != exporters.end() ? found->second : nullptr;
}

bool ConfigWidgetMgr::IsAvailable(const QString& name) {
  // Names outside FBX pass here even if unregistered; StartExport stops those by comparing with
  // the selected name.
  if (!name.endsWith("(*.fbx)")) return true;
  return name == "FBX binary (*.fbx)" || name == "FBX ascii (*.fbx)";
}

bool ConfigWidgetMgr::StartExport(const ts::BaseExporter::Targets& targets, const QString& name,
                                  int start, int end) {
  // Negative frames are refused before the cast to unsigned, where -1 would become 4294967295.
  if (!IsAvailable(name) || currentWidget == nullptr || currentExporter == nullptr ||
      name != currentName || start < 0 || end < 0) {
    return false;
  }
  exporting.store(false);
  if (name == "3ds max biped(*.bvh)") {
    if (auto* bvh = dynamic_cast<BvhConfigWidget*>(currentWidget)) bvh->ApplyForBiped();
  } else {
    currentWidget->Apply();
  }
  lastTargets = targets;
  // Set before Export, since the final report may arrive on another thread before Export returns;
  // setting it afterwards would leave it true after the end.
  exporting.store(true);
  if (!currentExporter->Export(targets, this, static_cast<std::uint32_t>(start),
                               static_cast<std::uint32_t>(end))) {
    exporting.store(false);
    return false;
  }
  return true;
}

void ConfigWidgetMgr::Cancel() {
  if (currentExporter != nullptr && exporting.load()) currentExporter->Cancel();
}

QStringList ConfigWidgetMgr::MissingFiles() const {
  // A target that is not on disk, or one that the FBX conversion reports unwritten (a file that
  // appeared there meanwhile is the user's, not the export's).
  std::set<std::string> failed;
  // For other exporters the cast gives null and the check on disk decides alone.
  if (auto* fbx = dynamic_cast<FbxFileExporter*>(currentExporter)) {
    for (const std::string& path : fbx->Failed()) failed.insert(path);
  }
  QStringList missing;
  for (const auto& [actor, path] : lastTargets) {
    const QString file = QString::fromLocal8Bit(path.c_str());
    if (failed.count(path) != 0 || !QFileInfo::exists(file)) {
      missing << QDir::toNativeSeparators(file);
    }
  }
  return missing;
}

void ConfigWidgetMgr::OnExportProgress(ts::BaseExporter* exporter, double progress) {
  if (progress >= 1.0) {
    exporter->Finish();
    exporting.store(false);
    // Back to -1.0, so that the next export's first report of 0.0 passes the comparison below.
    lastReported = -1.0;
    emit SigToNoitifyProcess(progress);
    return;
  }
  // Reports of 0.3, 0.3, 0.2 and 0.4 reach the dialog as 0.3 and 0.4.
  if (progress > lastReported) {
    lastReported = progress;
    emit SigToNoitifyProcess(progress);
  }
}
