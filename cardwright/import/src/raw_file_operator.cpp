/*
 * Replays a recording through the solver while the library's raw export is running, then moves the
 * exported file to its target. The GUI thread prepares an actor and its sensor bindings first; the
 * queued slot then works on the current actor from start to end. Inside one import the order
 * matters: body size, sensors, data rate, ranges and mode are set before the poses calibrate, and
 * the export opens only after all poses have passed. A failure or a stop comes back as a text,
 * which becomes the warning signal.
 */
#include "cardwright/raw_file_operator.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <array>

#include "cardwright/body_dimension.h"
#include "cardwright/sd_reader.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/move_file.h"
#include "tlcore/solver/records.h"

namespace {

using tlcore::solver::Actor;
using tlcore::solver::CoreSolver;

constexpr int kTPose = 0, kAPose = 1, kSPose = 2;
constexpr int kHubFamily = 1;
// Both ends belong to the range, so bones 160 to 164 count as props.
constexpr int kFirstPropBone = 160, kLastPropBone = 164;

// The hub family's sensor-to-bone map, filled from its bone-to-sensor side when empty; a copy.
tlcore::solver::JoinSensorMap::SensorToBone hubSensorMap() {
  // Without a map for the family the result is empty, and callers then bind nothing from it.
  tlcore::solver::JoinSensorMap* map = CoreSolver::GetInstance()->GetJoinSensorMap(kHubFamily);
  if (!map) return {};
  if (map->GetSensorToBone().empty()) map->UpdateSensorToBone();
  return map->GetSensorToBone();
}

// The range the sensors of a hub of this version measure in: 16 g before 1.0.0.36, else 8 g.
int acceleratorRange(const std::array<std::uint16_t, 4>& version) {
  static constexpr std::array<std::uint16_t, 4> kEightG = {1, 0, 0, 36};
  return std::lexicographical_compare(version.begin(), version.end(), kEightG.begin(),
                                      kEightG.end())
             ? 16
             : 8;
}

const char* poseName(int pose) { return pose == kAPose ? "A" : pose == kSPose ? "S" : "T"; }

}  // namespace

RawFileOperator* RawFileOperator::instance() {
  static RawFileOperator* op =
      new RawFileOperator(SDReader::instance(), tlcore::solver::ActorSolver::GetInstance(),
                          tlcore::solver::ActorsManager::GetInstance());
  return op;
}

RawFileOperator::RawFileOperator(SDReader* reader, tlcore::solver::ActorSolver* solver,
                                 tlcore::solver::ActorsManager* actors)
    : reader_(reader), solver_(solver), actors_(actors) {
  cardwright::registerJoinsGroupTag();
  // Queued calls to onStartImportFile wait until the thread is started and its event loop runs.
  moveToThread(this);
  solver_->AddCalibrationDelegate(this);
}

RawFileOperator::~RawFileOperator() {
  // The stop request comes first because quit takes effect only after the running slot returns;
  // without it, wait would last for the whole capture. The delegate is removed after the wait,
  // since calibration callbacks can arrive until the thread has ended.
  requestStop();
  quit();
  wait();
  solver_->RemoveCalibrationDelegate(this);
}

QString RawFileOperator::targetPath(const QString& folder, const QString& name) {
  // Cleaning gives one spelling for one place: folder "/data/x/../out" with name "walk" becomes
  // "/data/out/walk.raw".
  return QDir::cleanPath(QDir(folder).filePath(name + QStringLiteral(".raw")));
}

void RawFileOperator::addActor() { actors_->AddActor(new ActorInfo(), false); }

void RawFileOperator::bindFromSensorIds(const QByteArray& sensorIds) {
  CoreSolver::SensorToBone map = hubSensorMap();
  const CoreSolver::SensorIds ids(sensorIds.begin(), sensorIds.end());
  const int candidates = CoreSolver::ComputeTamberJoinMap(ids, map);
  QByteArray sensors;
  QList<int> bones;
  Actor* actor = actors_->GetCurrentActor();
  for (const auto& entry : map) {
    // The map also covers sensors this recording lacks; these are skipped. The cast matches the
    // byte array's char elements, so ids above 127 compare correctly.
    if (!sensorIds.contains(static_cast<char>(entry.first))) continue;
    if (actor) solver_->BindSensor(entry.second, entry.first, actor);
    sensors.append(static_cast<char>(entry.first));
    bones << entry.second;
  }
  // The solver work is done before the lock is taken, and the three results are replaced together.
  std::lock_guard<std::mutex> lock(stateLock_);
  candidates_ = candidates;
  boundSensors_ = sensors;
  boundBones_ = bones;
}

int RawFileOperator::candidatesFlag() const {
  std::lock_guard<std::mutex> lock(stateLock_);
  return candidates_;
}

QList<int> RawFileOperator::boundBones() const {
  std::lock_guard<std::mutex> lock(stateLock_);
  return boundBones_;
}

QByteArray RawFileOperator::boundSensors() const {
  std::lock_guard<std::mutex> lock(stateLock_);
  return boundSensors_;
}

void RawFileOperator::OnCalibrationProgress(Actor*, double progress) {
  if (progress >= 1.0) poseDone_ = true;
}

bool RawFileOperator::runPose(int pose, const QByteArray& data, Actor* actor) {
  if (!solver_->CanSwitchCombinationMode(pose, actor)) {
    qDebug() << "the" << poseName(pose) << "pose does not apply";
    return true;
  }
  // Cleared before the calibration starts, so that the completion of an earlier pose cannot count
  // for this one. The callback sets it again while PushData runs, which is why it can be read
  // right afterwards.
  poseDone_ = false;
  solver_->CalibrateAvatar(pose, actor);
  solver_->PushData(reinterpret_cast<const std::uint8_t*>(data.constData()), data.size(), actor);
  qDebug() << "the" << poseName(pose) << "pose" << (poseDone_ ? "completed" : "did not complete");
  return poseDone_;
}

void RawFileOperator::onStartImportFile(const QString& strDir, const QString& fileName,
                                        const QString& newFileName, BodyDimension* bodySize,
                                        tlcore::solver::EJoinsGroupTag tag) {
  // A stop meant for an earlier import must not end this one.
  stopRequested_ = false;
  const QString warning = importOne(strDir, fileName, newFileName, bodySize, tag);
  if (!warning.isEmpty()) {
    qDebug() << "import of" << fileName << "ended:" << warning;
    emit sig_importWarning(warning);
  }
  // Sent on every outcome, after the warning if there is one.
  emit sig_Importend();
}

QString RawFileOperator::importOne(const QString& strDir, const QString& fileName,
                                   const QString& newFileName, BodyDimension* bodySize,
                                   tlcore::solver::EJoinsGroupTag tag) {
  Actor* actor = actors_->GetCurrentActor();
  if (!actor) return tr("There is no actor to import %1 into.").arg(fileName);

  // Body size, in metres in the library's order.
  if (bodySize) {
    const auto metres = bodySize->solverMetres();
    tlcore::solver::BoneDimensions dimensions;
    float* fields[] = {&dimensions.head,          &dimensions.neck,       &dimensions.body,
                       &dimensions.shoulderWidth, &dimensions.upperArm,   &dimensions.forearm,
                       &dimensions.palm,          &dimensions.hipWidth,   &dimensions.upperLeg,
                       &dimensions.lowerLeg,      &dimensions.heelHeight, &dimensions.footLength};
    // The pointers must keep the order of solverMetres and be at least as many as its values.
    for (std::size_t i = 0; i < metres.size(); ++i) *fields[i] = metres[i];
    solver_->SetBoneDimensions(&dimensions, actor);
  }
  emit sig_SetBarValue(1);

  // The default map's sensors; the others keep the bones the candidate page gave them.
  const QByteArray ids = reader_->sensorIds(fileName);
  for (const auto& entry : hubSensorMap()) {
    qDebug() << "sensorMap: id" << entry.first;
    if (ids.contains(static_cast<char>(entry.first)))
      solver_->BindSensor(entry.second, entry.first, actor);
  }

  const int rate = reader_->dataRate(fileName);
  if (rate == 0) return tr("The recording %1 has no data rate.").arg(fileName);
  solver_->SetDataAcquisitionFrequency(rate, actor);

  const int range = acceleratorRange(reader_->hubVersion(fileName));
  const QList<int> bones = boundBones();
  const QByteArray sensors = boundSensors();
  for (int i = 0; i < bones.size(); ++i) {
    const int bone = bones[i];
    // sensors.at(i) belongs to bones[i] because bindFromSensorIds appends to both lists in the
    // same pass. Prop bones get this binding in addition to the ordinary one.
    if (bone >= kFirstPropBone && bone <= kLastPropBone)
      solver_->BindPropSensor(bone, static_cast<std::uint8_t>(sensors.at(i)), actor);
    if (solver_->GetSensorAcceleratorType(bone, actor) != range)
      solver_->SetSensorAcceleratorType(bone, range, actor);
  }
  solver_->SetSensorCombinationMode(tag, actor);
  emit sig_SetBarValue(1);

  solver_->ResetCalibrationSteps(actor);
  const struct {
    int pose;
    QByteArray data;
  } poses[] = {{kAPose, reader_->aPose(fileName)},
               {kSPose, reader_->sPose(fileName)},
               {kTPose, reader_->tPose(fileName)}};
  QString notCompleted;
  // A failed pose does not end the loop, so all three progress steps are reported. Only the first
  // failure is named: if A and T both fail, the text speaks of A.
  for (const auto& p : poses) {
    if (!runPose(p.pose, p.data, actor) && notCompleted.isEmpty())
      notCompleted = tr("The %1 pose of %2 did not complete its calibration; nothing was imported.")
                         .arg(QLatin1String(poseName(p.pose)), fileName);
    if (p.pose == kSPose) qDebug("-------------S_POSE");
    emit sig_SetBarValue(1);
  }
  if (!notCompleted.isEmpty()) return notCompleted;

  // Started after the poses, so their data is pushed before the export begins.
  const QString source =
      QString::fromStdString(tlcore::comm::EquipmentsManager::StartExportRawData());
  if (source.isEmpty()) return tr("The raw export of %1 did not start.").arg(fileName);

  const QByteArray capture = reader_->captureData(fileName);
  // A piece is 40256 bytes, so a capture of 100000 goes out as 40256, 40256 and 19488, with
  // progress 40256, 80512 and 100000. An empty capture pushes nothing and reports no progress. The
  // stop flag is looked at before each piece.
  for (qint64 at = 0; at < capture.size() && !stopRequested_; at += kCapturePiece) {
    const int length = static_cast<int>(std::min<qint64>(kCapturePiece, capture.size() - at));
    solver_->PushData(reinterpret_cast<const std::uint8_t*>(capture.constData() + at), length,
                      actor);
    emit sig_captureProgress(at + length, capture.size());
  }
  emit sig_SetBarValue(1);
  // Ends the export on the stopped path too, before its file is removed or moved.
  tlcore::comm::EquipmentsManager::StopExportRawData();

  // A stop during the poses or the last piece also lands here and discards the exported file.
  if (stopRequested_) {
    QFile::remove(source);
    return tr("The import of %1 was stopped.").arg(fileName);
  }
  const QString target = targetPath(strDir, newFileName);
  const bool moved = tlcore::solver::internal::MoveFile(source.toStdString(), target.toStdString());
  emit sig_SetBarValue(1);
  if (!moved) return tr("The raw file could not be copied to %1.").arg(target);
  return QString();
}
