/*
 * Writes the centre of mass of each target actor to a text file of its own, one line of three
 * numbers per report. Start opens the files and then puts a listener on the output pipe; the
 * handler finds the file by avatar index and appends to it. Stop removes the listener before it
 * closes the files, because the handler uses the same map without a lock.
 */
#include "export/center_of_mass_exporter.h"

#include <QDebug>
#include <QString>

namespace ts = tlcore::solver;

CenterOfMassExporter::CenterOfMassExporter(ts::CoreSolver* core, ts::PlayController* controller,
                                           ts::internal::RawPlayController* rawPlayer,
                                           ts::OutputPipe* pipe)
    : BaseExporter(core, controller, rawPlayer), pipe_(pipe) {}

CenterOfMassExporter::~CenterOfMassExporter() {
  EndExportBeforeDestruction();
  Stop();
}

void CenterOfMassExporter::Start() {
  // Ends a former run first, since its listener pointer would otherwise be overwritten below.
  Stop();
  for (const auto& [actor, path] : targets) {
    auto file = std::make_unique<QFile>(QString::fromLocal8Bit(path.c_str()));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      qWarning().noquote() << "The centre-of-mass file" << file->fileName()
                           << "cannot be written:" << file->errorString();
      continue;
    }
    files[actor->GetAvatarIndex()] = std::move(file);
  }
  listener = pipe_->CreateListener(0);
  listener->SetCenterOfMassHandler(
      [this](int avatar, float* position) { OnCenterOfMass(avatar, position); });
}

void CenterOfMassExporter::Stop() {
  if (listener != nullptr) {
    // Once it is out of the pipe's list, no report is under way or to come.
    pipe_->DestroyListener(listener);
    listener = nullptr;
  }
  for (auto& [avatar, file] : files) file->close();
  files.clear();
}

void CenterOfMassExporter::OnCenterOfMass(int avatar, const float* position) {
  const auto found = files.find(avatar);
  // Reports for avatars that are no target, or whose file could not be opened, are dropped.
  if (found == files.end()) return;
  const QString line = QString("%1 %2 %3\n")
                           .arg(static_cast<double>(position[0]))
                           .arg(static_cast<double>(position[1]))
                           .arg(static_cast<double>(position[2]));
  found->second->write(line.toLocal8Bit());
}
