/*
 * Turns a list of poses and times into timers that calibrate the first device actor. OnActorAdded
 * picks the actor and sets the timers; Start hands a pose to the solver and notes it in pose_; the
 * progress call on the solving thread takes the pose out and queues Completed for the GUI thread.
 * When as many poses have completed as were asked for, the actor is marked as calibrated.
 */
#include "host/startup_calibration.h"

#include <QList>
#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tlcore/solver/actor.h"

namespace ts = tlcore::solver;

namespace {

constexpr double kLatestStartSeconds = 600;
const char* const kPoseNames[] = {"T pose", "A pose", "S pose", "head bend"};

int poseOfLetter(char letter) {
  switch (letter) {
    case 'T':
      return 0;
    case 'A':
      return 1;
    case 'S':
      return 2;
    case 'H':
      return 3;
    default:
      return -1;
  }
}

}  // namespace

std::vector<StartupCalibration::Step> StartupCalibration::Requested() {
  return Parse(qgetenv("TELLUR_KINODE_CALIBRATE_FIRST"));
}

std::vector<StartupCalibration::Step> StartupCalibration::Parse(const QByteArray& text) {
  std::vector<Step> steps;
  if (text.trimmed().isEmpty()) return steps;
  for (const QByteArray& item : text.split(',')) {
    const QByteArray word = item.trimmed();
    // The shortest item is like "S@0". One bad item empties the whole list, even after good ones.
    if (word.size() < 3 || word[1] != '@') return {};
    const int pose = poseOfLetter(word[0]);
    bool number = false;
    const double seconds = word.mid(2).toDouble(&number);
    // The range test is negated so that NaN, which fails both comparisons, is refused too.
    if (pose < 0 || !number || !(seconds >= 0 && seconds <= kLatestStartSeconds)) return {};
    steps.push_back({pose, static_cast<int>(std::lround(seconds * 1000))});
  }
  return steps;
}

StartupCalibration::StartupCalibration(std::vector<Step> steps, ts::ActorsManager* actors,
                                       ts::ActorSolver* solver)
    : steps_(std::move(steps)), actors_(actors), solver_(solver) {
  actors_->AddDelegate(this);
  solver_->AddCalibrationDelegate(this);
}

StartupCalibration::~StartupCalibration() {
  // Once removed, no progress call is under way or comes; the queued ones die with context_.
  solver_->RemoveCalibrationDelegate(this);
  actors_->RemoveDelegate(this);
}

void StartupCalibration::ConnectSent() {
  if (!sinceConnect_.isValid()) sinceConnect_.start();
}

void StartupCalibration::OnActorAdded(ts::Actor* actor, ts::ActorsManager*) {
  if (begun_ || steps_.empty() || actor == nullptr || actor->GetKind() != ts::Actor::kDeviceActor) {
    return;
  }
  // Never cleared, so an actor that comes after the first has gone is not calibrated.
  begun_ = true;
  actor_ = actor;
  watched_ = actor;
  const qint64 passed = sinceConnect_.isValid() ? sinceConnect_.elapsed() : 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const qint64 wait = std::max<qint64>(0, steps_[i].startMs - passed);
    QTimer::singleShot(static_cast<int>(wait), &context_, [this, i] { Start(i); });
  }
}

void StartupCalibration::OnActorRemoving(ts::Actor* actor, ts::ActorsManager*) {
  if (actor == actor_) OnAllActorsRemoving(nullptr);
}

void StartupCalibration::OnAllActorsRemoving(ts::ActorsManager*) {
  actor_ = nullptr;
  watched_ = nullptr;
  pose_ = -1;
}

void StartupCalibration::Start(std::size_t step) {
  // Timers are not stopped when the actor goes; those still due end here.
  if (actor_ == nullptr) return;
  const int pose = steps_[step].pose;
  // As a calibration dialog starts over: the steps of an earlier calibration are forgotten.
  if (step == 0) solver_->ResetCalibrationSteps(actor_);
  // Set before the call, so that progress reported at once already finds its pose.
  pose_ = pose;
  solver_->CalibrateAvatar(pose, actor_);
  std::fprintf(stderr, "Calibrating the actor: %s\n", kPoseNames[pose]);
}

void StartupCalibration::OnCalibrationProgress(ts::Actor* actor, double progress) {
  if (actor == nullptr || actor != watched_.load() || progress < 1.0) return;
  // The exchange lets each started pose complete once: a repeated report of 1.0 finds -1.
  const int pose = pose_.exchange(-1);
  if (pose < 0) return;
  QMetaObject::invokeMethod(
      &context_, [this, pose] { Completed(pose); }, Qt::QueuedConnection);
}

void StartupCalibration::Completed(int pose) {
  ++completed_;
  std::fprintf(stderr, "Calibrated the actor's %s\n", kPoseNames[pose]);
  if (completed_ == static_cast<int>(steps_.size()) && actor_ != nullptr) {
    solver_->SetCalibrated(actor_);
  }
}
