// The eleven export formats, in the order of the export dialog's "File Type" list, with their
// option widgets and exporters, and the file names the dialog and the command-line export give
// their targets.
#pragma once

#include <QString>
#include <QStringList>

class ConfigWidgetMgr;

namespace tlcore {
namespace solver {
class ActorSolver;
class BaseExporter;
class CoreSolver;
class OutputPipe;
class OutputSettings;
class PlayController;
namespace internal {
class RawPlayController;
}
}  // namespace solver
}  // namespace tlcore

// The solver layer's objects that the exporters work with.
struct ExportObjects {
  tlcore::solver::CoreSolver* core = nullptr;
  tlcore::solver::PlayController* controller = nullptr;
  tlcore::solver::internal::RawPlayController* rawPlayer = nullptr;
  tlcore::solver::OutputSettings* settings = nullptr;
  tlcore::solver::ActorSolver* actorSolver = nullptr;
  tlcore::solver::OutputPipe* pipe = nullptr;

  // The process-wide objects.
  static ExportObjects processWide();
};

// The eleven format names in registry order.
QStringList exportFormatNames();
// Registers the eleven formats with new widgets and exporters over the objects; returns the names
// registered, in order.
QStringList registerExportFormats(ConfigWidgetMgr& registry, const ExportObjects& objects);
// A new exporter of the format, null for a name that is not one of the eleven.
tlcore::solver::BaseExporter* createFormatExporter(const QString& name,
                                                   const ExportObjects& objects);
// The extension of a format name: what follows "(*" up to the closing parenthesis (".bvh"), empty
// when there is none.
QString formatExtension(const QString& name);
// The target file name of a base name in a format: name + extension, "_biped" before the
// extension for "3ds max biped(*.bvh)".
QString exportFileName(const QString& name, const QString& format);
