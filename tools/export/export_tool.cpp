/*
 * Runs a command line export of a recording's actors to motion files. The words are parsed into
 * one options struct, and the format and output folder are checked before the solver layer starts.
 * Then the recording is opened, the frame range settled and one target file chosen per actor. The
 * exporter made for the format works while this thread pumps Qt events, and it reports to a
 * delegate that prints progress and finishes the export. At the end each expected file is checked,
 * and the outcome becomes the exit code.
 */
#include "export_tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "export/biped_bvh_exporter.h"
#include "export/config_widget_mgr.h"
#include "export/custom_bvh_exporter.h"
#include "export/export_formats.h"
#include "export/fbx_file_exporter.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/contact_editor.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/play_controller.h"

namespace exporttool {

namespace ts = tlcore::solver;

namespace {

// The index in this list is the number passed on as the rotation order, YXZ being 1, so reordering
// the entries would change the exported files.
const QStringList kRotations = {"XZY", "YXZ", "XYZ", "YZX", "ZXY", "ZYX"};
// Here too the index is passed on, as the T-pose mode; head is 1.
const QStringList kTPoses = {"none", "head", "tail", "both"};

// A -1 means the option was not given: from then falls back to frame 0, to falls back to the last
// frame, and rotation keeps the order already set.
struct Options {
  QString recording;
  QString out;
  QString format = "Biovision BVH(*.bvh)";
  int from = -1;
  int to = -1;
  int rotation = -1;
  bool displacement = false;
  int tpose = 0;
  bool list = false;
  bool help = false;
};

// Negative numbers are refused, which leaves -1 free to mean not given. On text that is no number
// toInt yields 0, so value is overwritten even then.
bool readInt(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok && value >= 0;
}

// Empty when the command line is sound, else what is wrong with it.
QString parse(const QStringList& arguments, Options& options) {
  const QStringList names = exportFormatNames();
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& word = arguments[i];
    // Takes the next word as the option's value and moves i past it, so the loop does not read it
    // as an option or a recording. The word is taken as it is, even when it starts with a dash.
    const auto value = [&](QString& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    QString text;
    if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--list-formats") {
      options.list = true;
    } else if (word == "--displacement") {
      options.displacement = true;
    } else if (word == "--out") {
      if (!value(options.out)) return "--out needs a folder";
    } else if (word == "--format") {
      if (!value(text)) return "--format needs a name or a number";
      int number = 0;
      // Numbers count from 1 as in the printed list, so 1 picks names.at(0). Text that is not a
      // number in that range is still tried as a name.
      if (readInt(text, number) && number >= 1 && number <= names.size()) {
        options.format = names.at(number - 1);
      } else if (names.contains(text)) {
        options.format = text;
      } else {
        return "unknown format: " + text;
      }
    } else if (word == "--from" || word == "--to") {
      int frame = 0;
      if (!value(text) || !readInt(text, frame)) return word + " needs a frame number";
      (word == "--from" ? options.from : options.to) = frame;
    } else if (word == "--rotation") {
      if (!value(text) || !kRotations.contains(text)) {
        return "--rotation takes one of " + kRotations.join(" ");
      }
      options.rotation = kRotations.indexOf(text);
    } else if (word == "--tpose") {
      if (!value(text) || !kTPoses.contains(text))
        return "--tpose takes one of " + kTPoses.join(" ");
      options.tpose = kTPoses.indexOf(text);
    } else if (word.startsWith("-")) {
      return "unknown option: " + word;
    } else if (options.recording.isEmpty()) {
      options.recording = word;
    } else {
      return "one recording only: " + word;
    }
  }
  // Help and the format list need no recording or folder, but a bad word anywhere on the line has
  // already returned its fault.
  if (options.help || options.list) return QString();
  if (options.recording.isEmpty()) return "no recording given";
  if (options.out.isEmpty()) return "no --out folder given";
  return QString();
}

// The solver layer's process-wide objects, started as the application starts them and released
// in its order.
class SolverLayer {
 public:
  explicit SolverLayer(const QString& dataFolder) {
    ts::CoreSolver* core = ts::CoreSolver::GetInstance();
    core->Initialize();
    ts::ActorSolver::GetInstance()->Initialize();
    ts::ActorsManager::GetInstance()->Initialize();
    ts::ContactEditor::GetInstance();
    ts::OutputPipe::GetInstance()->Initialize();
    ts::OutputSettings::GetInstance();
    ts::PlayController::GetInstance()->Initialize();
    // The slash is added before the conversion, so the folder ends in the platform's own
    // separator.
    const std::string folder =
        QDir::toNativeSeparators(dataFolder + "/").toLocal8Bit().toStdString();
    core->SetDataFolders(folder.c_str(), folder.c_str());
  }
  // Runs on every return from run once the layer exists, the failed ones included. The controller
  // is closed before the actors go and uninitialised after them, and the core, started first, is
  // released last.
  ~SolverLayer() {
    ts::PlayController* controller = ts::PlayController::GetInstance();
    controller->Close(ts::PlayController::kCloseForLiveWork);
    ts::ActorsManager::GetInstance()->Uninitialize();
    ts::OutputPipe::GetInstance()->Release();
    controller->Uninitialize();
    ts::CoreSolver::GetInstance()->Release();
  }
  SolverLayer(const SolverLayer&) = delete;
  SolverLayer& operator=(const SolverLayer&) = delete;
};

// Prints rising progress in whole percent and finishes the export at 1, as the registry does.
class Progress : public ts::BaseExporter::IDelegate {
 public:
  explicit Progress(QTextStream& out) : out_(out) {}
  void OnExportProgress(ts::BaseExporter* exporter, double progress) override {
    const int percent = static_cast<int>(progress * 100);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // last_ starts at -10 so that 0 is printed. After that, reports of 4 and 9 percent stay
      // silent and 12 prints, which moves the next step to 22.
      if (percent >= last_ + 10 || progress >= 1.0) {
        last_ = percent;
        out_ << "progress " << percent << "%\n";
        out_.flush();
      }
    }
    // Called after the lock is released, so that a report made while finishing can still take the
    // mutex.
    if (progress >= 1.0) exporter->Finish();
  }

 private:
  std::mutex mutex_;  // guards the stream and last_ against the replay thread's reports
  QTextStream& out_;
  int last_ = -10;
};

// The options into the exporter, through the calls the option widgets make.
void applyOptions(ts::BaseExporter* exporter, const Options& options,
                  ts::OutputSettings* settings) {
  const QString& format = options.format;
  const auto rotation = [&](std::uint32_t current) {
    return options.rotation >= 0 ? static_cast<std::uint32_t>(options.rotation) : current;
  };
  if (auto* processed = dynamic_cast<CustomBvhExporter*>(exporter)) {
    processed->SetBvhFormat(options.displacement,
                            rotation(static_cast<std::uint32_t>(settings->GetRotationOrder())));
    processed->SetTPoseMode(static_cast<std::uint32_t>(options.tpose));
  } else if (auto* bvh = dynamic_cast<ts::BvhExporter*>(exporter)) {
    // The format is read, changed and written back so that its other fields keep their values.
    ts::BvhExporter::BvhFormat chosen = bvh->GetBvhFormat();
    chosen.rotationOrder = rotation(chosen.rotationOrder);
    // The displacement is the user's for the plain BVH only; the biped has none, each FBX format
    // keeps its own.
    if (format == "Biovision BVH(*.bvh)") chosen.withDisplacement = options.displacement;
    if (format == "3ds max biped(*.bvh)") chosen.withDisplacement = false;
    bvh->SetBvhFormat(chosen);
  }
}

}  // namespace

QString usage() {
  return "Usage: kinode-export RECORDING.raw --out DIR [--format NAME|N] [--from N] [--to N]\n"
         "         [--rotation XZY|YXZ|XYZ|YZX|ZXY|ZYX] [--displacement]\n"
         "         [--tpose none|head|tail|both] [--list-formats]\n"
         "\n"
         "Exports every actor of a recording into DIR, one file per actor named as the export\n"
         "dialog names it: the recording's name followed by the actor's name (\"_biped\" added\n"
         "for the biped format). Existing files are never replaced.\n"
         "\n"
         "  --format       a name or number of --list-formats (default \"Biovision BVH(*.bvh)\")\n"
         "  --from, --to   the frame range (default the whole recording)\n"
         "  --rotation     the rotation order of the BVH kinds and FBX\n"
         "  --displacement translation channels on every joint (BVH and processed BVH)\n"
         "  --tpose        T-pose frames of the processed BVH\n"
         "\n"
         "Exit codes: 0 written, 2 bad usage, 3 the recording cannot be opened, 4 a file could\n"
         "not be written, 5 the format is not available.\n";
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  Options options;
  const QString fault = parse(arguments, options);
  if (!fault.isEmpty()) {
    err << "kinode-export: " << fault << "\n\n" << usage();
    return kBadUsage;
  }
  if (options.help) {
    out << usage();
    return kWritten;
  }
  if (options.list) {
    const QStringList names = exportFormatNames();
    for (int i = 0; i < names.size(); ++i) {
      out << (i + 1) << "  " << names[i];
      if (!ConfigWidgetMgr::IsAvailable(names[i])) out << "  (not available)";
      out << "\n";
    }
    return kWritten;
  }
  if (!ConfigWidgetMgr::IsAvailable(options.format)) {
    err << "kinode-export: the format " << options.format << " is not available\n";
    return kNotAvailable;
  }
  const QDir outDir(options.out);
  // The folder is not created, so a mistyped path ends here before the solver starts.
  if (!outDir.exists()) {
    err << "kinode-export: the folder " << options.out << " does not exist\n";
    return kNotWritten;
  }
  // Declared before the layer, so it is destroyed after it and the solver's data folder exists
  // until the shutdown is done.
  QTemporaryDir dataFolder;
  if (!dataFolder.isValid()) {
    err << "kinode-export: no temporary folder: " << dataFolder.errorString() << "\n";
    return kNotWritten;
  }
  SolverLayer layer(dataFolder.path());
  ts::PlayController* controller = ts::PlayController::GetInstance();
  const QFileInfo recording(options.recording);
  if (!recording.isFile() ||
      !controller->Open(recording.absoluteFilePath().toLocal8Bit().toStdString(), true)) {
    err << "kinode-export: the recording " << options.recording << " cannot be opened\n";
    return kNotOpened;
  }
  QCoreApplication::processEvents();
  const int total = controller->GetTotalFrames();
  int from = options.from >= 0 ? options.from : 0;
  int to = options.to >= 0 ? options.to : total - 1;
  // A reversed range is swapped: 200 to 100 becomes 100 to 200. With 300 frames and only --from
  // 500, to is 299 and the swap gives 299 to 500, which the next check refuses. After the swap,
  // testing to covers both ends.
  if (from > to) std::swap(from, to);
  if (total <= 0 || to >= total) {
    err << "kinode-export: the range is out of the recording's frames 0 to " << (total - 1) << "\n";
    return kBadUsage;
  }

  ts::ActorsManager* actors = ts::ActorsManager::GetInstance();
  // The actor's name follows directly: walk.raw with an actor A1 gives walkA1.
  const QString base = recording.fileName().remove(".raw");
  ts::BaseExporter::Targets targets;
  QStringList files;
  for (int i = 0; i < actors->GetActorCount(); ++i) {
    ts::Actor* actor = actors->GetActor(i);
    const QString name = base + QString::fromLocal8Bit(actor->GetName().c_str());
    const QString file = outDir.absoluteFilePath(exportFileName(name, options.format));
    // All names are checked before the export starts, so one clash leaves no partial set of files.
    if (QFileInfo::exists(file)) {
      err << "kinode-export: " << QDir::toNativeSeparators(file) << " exists already\n";
      return kNotWritten;
    }
    targets[actor] = file.toLocal8Bit().toStdString();
    files << file;
  }
  if (targets.empty()) {
    err << "kinode-export: the recording has no actor\n";
    return kNotOpened;
  }

  const ExportObjects objects = ExportObjects::processWide();
  std::unique_ptr<ts::BaseExporter> exporter(createFormatExporter(options.format, objects));
  applyOptions(exporter.get(), options, objects.settings);
  out << "Exporting frames " << from << " to " << to << " of " << recording.fileName() << " as "
      << options.format << "\n";
  out.flush();
  // The exporter is given the address of this delegate, so it must live until the export ends; the
  // wait below sees to that.
  Progress progress(out);
  if (!exporter->Export(targets, &progress, static_cast<std::uint32_t>(from),
                        static_cast<std::uint32_t>(to))) {
    err << "kinode-export: the export could not start\n";
    return kNotWritten;
  }
  // Pumping events lets work queued to this thread go on while the export runs; the short sleep
  // keeps the loop from spinning.
  while (exporter->IsExporting()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  std::vector<std::string> failed;
  // Only this exporter is asked for its failures; for the others the file's presence alone
  // decides.
  if (auto* fbx = dynamic_cast<FbxFileExporter*>(exporter.get())) failed = fbx->Failed();
  int code = kWritten;
  for (const QString& file : files) {
    const bool reported =
        std::find(failed.begin(), failed.end(), file.toLocal8Bit().toStdString()) != failed.end();
    // One missing file sets the code, yet the loop goes on so that every file gets its line.
    if (reported || !QFileInfo::exists(file)) {
      err << "kinode-export: " << QDir::toNativeSeparators(file) << " was not written\n";
      code = kNotWritten;
    } else {
      out << "wrote " << QDir::toNativeSeparators(file) << "\n";
    }
  }
  return code;
}

}  // namespace exporttool
