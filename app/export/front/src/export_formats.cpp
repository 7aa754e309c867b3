/*
 * Ties the format names of the file type list to exporters, settings widgets and file names.
 * registerExportFormats walks the names, has createFormatExporter build an exporter for each and
 * hands it with a widget to the registry. The full name is the key throughout, including the
 * "(*.ext)" tail that formatExtension reads, so a changed name has to change wherever it is
 * compared.
 */
#include "export/export_formats.h"

#include <QRegularExpression>

#include "export/biped_bvh_exporter.h"
#include "export/center_of_mass_exporter.h"
#include "export/config_widget_mgr.h"
#include "export/config_widgets.h"
#include "export/custom_bvh_exporter.h"
#include "export/fbx_file_exporter.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/calc_exporter.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/play_controller.h"
#include "tlcore/solver/raw_play_controller.h"

namespace ts = tlcore::solver;

ExportObjects ExportObjects::processWide() {
  ExportObjects objects;
  objects.core = ts::CoreSolver::GetInstance();
  objects.controller = ts::PlayController::GetInstance();
  objects.rawPlayer = ts::internal::RawPlayController::GetInstance();
  objects.settings = ts::OutputSettings::GetInstance();
  objects.actorSolver = ts::ActorSolver::GetInstance();
  objects.pipe = ts::OutputPipe::GetInstance();
  return objects;
}

// The order is tied to the switch in createFormatExporter: positions 0 to 4 have a case of their
// own, and the FBX names from 5 on share the default. A new non-FBX name appended here would get
// an FBX exporter.
QStringList exportFormatNames() {
  return {"Biovision BVH(*.bvh)",       "3ds max biped(*.bvh)",      "Processed BVH(*.bvh)",
          "Calculation Files (*.calc)", "Center of mass (*.txt)",    "FBX 6.0 ascii (*.fbx)",
          "FBX 6.0 binary (*.fbx)",     "FBX 6.0 encrypted (*.fbx)", "FBX binary (*.fbx)",
          "FBX ascii (*.fbx)",          "FBX encrypted (*.fbx)"};
}

ts::BaseExporter* createFormatExporter(const QString& name, const ExportObjects& o) {
  const QStringList names = exportFormatNames();
  switch (names.indexOf(name)) {
    case 0:
      return new ts::BvhExporter(o.core, o.controller, o.rawPlayer, o.settings);
    case 1:
      return new BipedBvhExporter(o.core, o.controller, o.rawPlayer, o.settings);
    case 2:
      return new CustomBvhExporter(o.core, o.controller, o.rawPlayer, o.settings, o.actorSolver,
                                   o.pipe);
    case 3:
      return new ts::CalcExporter(o.core, o.controller, o.rawPlayer, o.settings);
    case 4:
      return new CenterOfMassExporter(o.core, o.controller, o.rawPlayer, o.pipe);
    // indexOf gives -1 for an unknown name, which must not fall into the FBX default.
    case -1:
      return nullptr;
    default:
      return new FbxFileExporter(o.core, o.controller, o.rawPlayer, o.settings, name.toStdString());
  }
}

QStringList registerExportFormats(ConfigWidgetMgr& registry, const ExportObjects& objects) {
  // One BVH widget serves the BVH, biped and FBX formats; it shows the format of the selected
  // format's own exporter.
  auto* bvhWidget = new BvhConfigWidget;
  QStringList registered;
  for (const QString& name : exportFormatNames()) {
    ConfigWidgetMgr::BaseConfigWidget* widget = bvhWidget;
    if (name == "Processed BVH(*.bvh)") widget = new CustomBvhConfigWidget;
    if (name == "Calculation Files (*.calc)") widget = new CalcConfigWidget;
    if (name == "Center of mass (*.txt)") widget = new CenterOfMassConfigWidget;
    // A name the registry turns down is left out of the result, and so out of the dialog's file
    // type list.
    if (registry.Register(name, widget, createFormatExporter(name, objects))) registered << name;
  }
  return registered;
}

QString formatExtension(const QString& name) {
  // Takes ".fbx" from "FBX binary (*.fbx)", with the dot but without star and brackets. A name
  // without such a tail gives an empty extension.
  static const QRegularExpression pattern(R"(\(\*(\.\w+)\))");
  const QRegularExpressionMatch match = pattern.match(name);
  return match.hasMatch() ? match.captured(1) : QString();
}

QString exportFileName(const QString& name, const QString& format) {
  QString full = name + formatExtension(format);
  // "walk" has become "walk.bvh", 8 characters; inserting at 8 - 4 puts the suffix before the
  // extension: "walk_biped.bvh".
  if (format == "3ds max biped(*.bvh)") full.insert(full.size() - 4, "_biped");
  return full;
}
