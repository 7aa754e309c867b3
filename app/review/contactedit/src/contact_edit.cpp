/*
 * Draws one strip of frames per contact point above a shared ruler, and edits the current actor's
 * contacts through them. Callbacks from the play controller, actors manager and solver only test
 * rawFileOpen and emit a signal; the slots then do the work on the widget's thread, reading the
 * current state afresh instead of relying on what the signal carried. Edits and recalculations go
 * straight to the editor or solver and end in setJointsPixmap, which rereads the contacts of the
 * whole recording. Dragging a selection pauses playback in setValue2, and restorePlayingState must
 * follow to resume it.
 */
#include "review/contact_edit.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "review/pixel_ruler.h"
#include "review/pixel_slider.h"

namespace ts = tlcore::solver;

// Shared by all instances and atomic, because the callbacks read and write it on whatever thread
// reports.
std::atomic<bool> ContactEdit::rawFileOpen{false};

namespace {

// The grid row right below the last strip.
constexpr int kRulerRow = ContactEdit::kRows;
constexpr int kStripColumn = 1;
constexpr int kLabelColumn = 3;
// Indexed by row, so the order must agree with the row numbers in kGroups. The macro only marks
// the texts for translation; retranslateUi looks them up.
constexpr const char* kLabelTexts[ContactEdit::kRows] = {
    QT_TRANSLATE_NOOP("ContactEdit", "LHand"), QT_TRANSLATE_NOOP("ContactEdit", "RHand"),
    QT_TRANSLATE_NOOP("ContactEdit", "LFoot"), QT_TRANSLATE_NOOP("ContactEdit", "RFoot"),
    QT_TRANSLATE_NOOP("ContactEdit", "Hip")};

// The rows of each contact-point group of the actor solver: feet, hands, hip.
struct GroupRows {
  ts::ActorSolver::EContactPoint point;
  // Both row numbers are inclusive: feet 2 to 3 means the rows LFoot and RFoot.
  int first;
  int last;
};
constexpr GroupRows kGroups[] = {
    {ts::ActorSolver::kFeet, 2, 3}, {ts::ActorSolver::kHands, 0, 1}, {ts::ActorSolver::kHip, 4, 4}};

}  // namespace

ContactEdit::ContactEdit(QWidget* parent)
    : ContactEdit(parent, ts::PlayController::GetInstance(), ts::ActorsManager::GetInstance(),
                  ts::ActorSolver::GetInstance()) {}

ContactEdit::ContactEdit(QWidget* parent, ts::PlayController* controller, ts::ActorsManager* actors,
                         ts::ActorSolver* solver, ts::ContactEditorBase* editor)
    : QWidget(parent),
      controller_(controller),
      actors_(actors),
      solver_(solver),
      editor_(editor != nullptr ? editor : ts::ContactEditor::GetInstance()) {
  // Signals carrying these types can be emitted on another thread and are then queued; Qt can
  // queue an argument only if its type is registered, and would drop the call otherwise.
  qRegisterMetaType<ts::Actor*>("tlcore::solver::Actor*");
  qRegisterMetaType<ts::ActorSolver::EContactPoint>("tlcore::solver::ActorSolver::EContactPoint");
  buildLayout();
  retranslateUi();

  // These connections are direct when the signal is emitted on the widget's thread and queued when
  // it comes from another.
  connect(this, &ContactEdit::fileOpened, this, &ContactEdit::onFileOpened);
  connect(this, &ContactEdit::fileClosed, this, &ContactEdit::onFileClosed);
  connect(this, &ContactEdit::playingRangeChanged, this, &ContactEdit::setBound);
  // Queued even on the GUI thread, so the strips move from the event loop and not inside the
  // controller's callback.
  connect(this, &ContactEdit::playingPositionChanged, this, &ContactEdit::setValue,
          Qt::QueuedConnection);
  connect(this, &ContactEdit::actorChanged, this, &ContactEdit::onActorChanged);
  // This slot and setContactJoints take no arguments: they ask the solver about the current actor,
  // whichever actor the signal named.
  connect(this, &ContactEdit::sigEnableSmoothFilter, this, &ContactEdit::setJointsSmooth);
  connect(this, &ContactEdit::sigActorRecalculated, this, &ContactEdit::slotActorRecalculated);
  connect(this, &ContactEdit::sigContactPointChanged, this, &ContactEdit::setContactJoints);

  connect(pixelRuler_, &PixelRuler::valueChanged, this, &ContactEdit::setValue);
  connect(pixelRuler_, &PixelRuler::valueChanged, this, &ContactEdit::setPlayPosition);
  for (int row = 0; row < kRows; ++row) connectStrip(contactStrips_[row], kRowJoints[row]);

  // Registration comes last: a callback may arrive on another thread at once, and needs the child
  // widgets and connections to be in place.
  controller_->AddDelegate(this);
  controller_->AddPlayingDelegate(this);
  actors_->AddDelegate(this);
  solver_->AddSolvingFactorsListener(this);
}

// Unregisters while the widget is still whole, since each of the three was given a raw pointer to
// it. They must therefore outlive the widget.
ContactEdit::~ContactEdit() {
  controller_->RemoveDelegate(this);
  controller_->RemovePlayingDelegate(this);
  actors_->RemoveDelegate(this);
  solver_->RemoveSolvingFactorsListener(this);
}

// Strips at column 1 with their labels at column 3, the ruler under them across columns 0 to 2:
// columns 0 and 2 are half a ruler handle wide, so that the strips' frames line up with the
// ruler's, which start half a handle in from each end.
void ContactEdit::buildLayout() {
  grid_ = new QGridLayout(this);
  grid_->setSpacing(0);
  pixelRuler_ = new PixelRuler(this);
  for (int row = 0; row < kRows; ++row) {
    auto* strip = new PixelSlider(this);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contactStrips_[row] = strip;
    limbLabels_[row] = new QLabel(this);
    grid_->addWidget(strip, row, kStripColumn);
    grid_->addWidget(limbLabels_[row], row, kLabelColumn);
    grid_->setRowStretch(row, 1);
  }
  auto* rulerColumn = new QVBoxLayout();
  rulerColumn->setContentsMargins(0, 0, 0, 0);
  rulerColumn->setSpacing(0);
  rulerColumn->setSizeConstraint(QLayout::SetMinimumSize);
  // The stretch above the ruler pushes it to the bottom of its cell.
  rulerColumn->addStretch();
  rulerColumn->addWidget(pixelRuler_);
  grid_->addLayout(rulerColumn, kRulerRow, 0, 1, 3);
  grid_->setRowStretch(kRulerRow, 0);
  // Only the strip column takes extra width; the side columns and the labels keep their own.
  const int stretches[] = {0, 1, 0, 0};
  for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, stretches[column]);
  grid_->setColumnMinimumWidth(0, pixelRuler_->handleWidth() / 2);
  grid_->setColumnMinimumWidth(2, pixelRuler_->handleWidth() / 2);
}

// Each strip edits only its own joint, which the lambdas capture by value, but its position
// signals move every strip, the ruler and the player. The recalculate actions ignore the joint,
// since the solver works on whole frames.
void ContactEdit::connectStrip(PixelSlider* strip, EContactJoint joint) {
  connect(strip, &PixelSlider::valueChanged, this, &ContactEdit::setValue);
  connect(strip, &PixelSlider::valueChanged, this, &ContactEdit::setPlayPosition);
  connect(strip, &PixelSlider::valueChanged2, this, &ContactEdit::setValue2);
  connect(strip, &PixelSlider::menuAboutToHide, this, &ContactEdit::restorePlayingState);
  // The smoothing warning takes the menu's place; it ends the selection all the same.
  connect(strip, &PixelSlider::selectionRefused, this, &ContactEdit::restorePlayingState);
  connect(strip, &PixelSlider::contactActionClicked, this,
          [this, joint](long begin, long end) { editRange(joint, kContact, begin, end); });
  connect(strip, &PixelSlider::uncontactActionClicked, this,
          [this, joint](long begin, long end) { editRange(joint, kNoContact, begin, end); });
  connect(strip, &PixelSlider::defaultActionClicked, this,
          [this, joint](long begin, long end) { resetRange(joint, begin, end); });
  // Frames count from 0, so the last one is the total minus 1; the total is read when the action
  // is clicked.
  connect(strip, &PixelSlider::recalcAllActionClicked, this,
          [this] { recalculate(0, controller_->GetTotalFrames() - 1); });
  connect(strip, &PixelSlider::recalcCurrentToEndActionClicked, this, [this](long current) {
    recalculate(static_cast<int>(current), controller_->GetTotalFrames() - 1);
  });
  connect(strip, &PixelSlider::recalcSelectedActionClicked, this, [this](long begin, long end) {
    recalculate(static_cast<int>(begin), static_cast<int>(end));
  });
}

ts::Actor* ContactEdit::currentActor() const { return actors_->GetCurrentActor(); }

// Returns false and leaves frame untouched when the controller has no player.
bool ContactEdit::currentFrame(int& frame) const {
  ts::IPlayControllerBase* player = controller_->GetPlayer();
  if (player == nullptr) return false;
  frame = player->GetPlayingPosition();
  return true;
}

// --- Callbacks: they only emit, on the thread they arrive on. ---

void ContactEdit::OnPlayRangeChanged(int start, int end) {
  if (rawFileOpen.load()) emit playingRangeChanged(start, end);
}

void ContactEdit::OnFileOpened(const std::string&, int playerKind, ts::PlayController*) {
  if (playerKind != ts::PlayController::kRawFile) return;
  // Set before the signal, so that callbacks arriving from here on pass their own test.
  rawFileOpen.store(true);
  emit fileOpened();
}

void ContactEdit::OnFileClosed(int, ts::PlayController*) {
  // Reads and clears the flag in one atomic step, so a second close, or a close with no raw file
  // open, emits nothing.
  if (!rawFileOpen.exchange(false)) return;
  emit fileClosed();
}

void ContactEdit::OnPlaying(int position, int, ts::PlayController*) {
  if (rawFileOpen.load()) emit playingPositionChanged(position);
}

void ContactEdit::OnCurrentActorChanged(Actor* newActor, Actor*, ts::ActorsManager*) {
  if (rawFileOpen.load() && newActor != nullptr) emit actorChanged(newActor);
}

void ContactEdit::OnSmoothFilterEnabled(bool enabled, Actor* actor) {
  if (rawFileOpen.load()) emit sigEnableSmoothFilter(enabled, actor);
}

void ContactEdit::OnFramesRecalculated(int start, int end, Actor* actor) {
  if (rawFileOpen.load()) emit sigActorRecalculated(start, end, actor);
}

void ContactEdit::OnKalmanFlagChanged(int kind, bool value, Actor* actor) {
  if (rawFileOpen.load()) {
    emit sigContactPointChanged(static_cast<EContactPoint>(kind), value, actor);
  }
}

// --- Slots: GUI thread. ---

void ContactEdit::showRow(int row, bool shown) {
  // A hidden row must lose its stretch too, or the grid would still give it a share of the height.
  grid_->setRowStretch(row, shown ? 1 : 0);
  contactStrips_[row]->setVisible(shown);
  limbLabels_[row]->setVisible(shown);
}

// Without a current actor there are no groups to ask about: every row shows, as for an actor that
// is not full body.
void ContactEdit::setContactJoints() {
  Actor* actor = currentActor();
  ts::ActorSolver* solver = solver_;
  const bool fullBody =
      actor != nullptr && solver->GetSensorCombinationMode(actor) == ts::CoreSolver::kFullBody;
  if (!fullBody) {
    for (int row = 0; row < kRows; ++row) showRow(row, true);
  } else {
    // For a full-body actor each group follows its flag: with the feet flag off, rows 2 and 3
    // disappear and the other strips share their height.
    for (const GroupRows& group : kGroups) {
      const bool on = solver->GetKalmanFlag(group.point, actor);
      for (int row = group.first; row <= group.last; ++row) showRow(row, on);
    }
  }
  grid_->setRowStretch(kRulerRow, 0);
}

// Contacts can be edited only for a full-body actor; for others the strips are shown but locked.
void ContactEdit::setJointsGroup() {
  Actor* actor = currentActor();
  const bool editable =
      actor != nullptr && solver_->GetSensorCombinationMode(actor) == ts::CoreSolver::kFullBody;
  for (PixelSlider* strip : contactStrips_) strip->setEditable(editable);
}

void ContactEdit::setJointsSmooth() {
  Actor* actor = currentActor();
  const bool smoothing = actor != nullptr && solver_->IsSmoothFilterEnabled(actor);
  for (PixelSlider* strip : contactStrips_) strip->setSmoothFactorEnabled(smoothing);
}

void ContactEdit::setJointsPixmap() {
  ts::PlayController* controller = controller_;
  Actor* actor = currentActor();
  const int total = controller->GetTotalFrames();
  int start = 0;
  int end = 0;
  controller->GetPlayRange(start, end);
  // The range may end past the last frame: with 300 frames, an end of 300 becomes 299.
  end = std::min(end, total - 1);
  // Set before the actor test, so the ruler shows the play range even without an actor.
  pixelRuler_->setMinMaxBoundPrivate(start, end);
  if (actor == nullptr) {
    // No actor's contacts to show: the strips stay cleared and cannot be edited.
    for (PixelSlider* strip : contactStrips_) {
      strip->clearPixmap();
      strip->setEditable(false);
    }
    return;
  }
  // One pass over the frames, all five points of a frame together: the library keeps each stored
  // frame apart, so a pass per point would fetch every frame five times.
  std::array<QVector<bool>, kRows> frames;
  // Guards against a negative total, which resize must not get.
  for (QVector<bool>& row : frames) row.resize(std::max(total, 0));
  for (int frame = 0; frame < total; ++frame) {
    for (int row = 0; row < kRows; ++row) {
      // The library reports true for a point that is NOT in contact.
      frames[row][frame] = !editor_->GetContactStatus(kRowJoints[row], frame, actor);
    }
  }
  for (int row = 0; row < kRows; ++row) contactStrips_[row]->setPixmap(std::move(frames[row]));
  for (PixelSlider* strip : contactStrips_) {
    // The values span the whole recording, the bounds only the play range: with 300 frames and a
    // range of 50 to 120, the strip runs from 0 to 299 and is bounded at 50 and 120.
    strip->setMinMaxValuePrivate(0, total - 1);
    strip->setMinMaxBoundPrivate(start, end);
    strip->setUsed(true);
    strip->update();
  }
}

void ContactEdit::retranslateUi() {
  for (int row = 0; row < kRows; ++row) {
    limbLabels_[row]->setText(tr(kLabelTexts[row]));
    contactStrips_[row]->retranslateUi();
  }
}

// Moves all strips and the ruler together. A queued position can still arrive after onFileClosed
// has disabled the widget; the test drops it.
void ContactEdit::setValue(long value) {
  if (!isEnabled()) return;
  for (PixelSlider* strip : contactStrips_) strip->setValuePrivate(value);
  pixelRuler_->setValuePrivate(static_cast<int>(value));
}

// Follows the moving end of a selection with the strips, the ruler and the player.
void ContactEdit::setValue2(long, long end) {
  if (!isEnabled()) return;
  ts::PlayController* controller = controller_;
  // Only the first call of a selection saves the play state. A second save would find the playback
  // already paused here, and restorePlayingState would then never resume it.
  if (!selectionPaused_) {
    savedPlayState_ = controller->GetPlayState();
    if (savedPlayState_ == ts::PlayController::kPlaying ||
        savedPlayState_ == ts::PlayController::kPlayingReverse) {
      controller->Pause(true);
    }
    selectionPaused_ = true;
  }
  for (PixelSlider* strip : contactStrips_) strip->setValuePrivate(end);
  pixelRuler_->setValuePrivate(static_cast<int>(end));
  controller->SetPlayingPosition(static_cast<int>(end));
}

void ContactEdit::restorePlayingState(long begin, long end) {
  // Without a selection that went through setValue2 there is no saved state to return to.
  if (!selectionPaused_) return;
  ts::PlayController* controller = controller_;
  switch (savedPlayState_) {
    case ts::PlayController::kPaused:
    case ts::PlayController::kStopped:
      controller->SetPlayingPosition(static_cast<int>(begin));
      break;
    case ts::PlayController::kPlaying:
      // Playback resumes at the edge it would reach first, whichever way the selection was
      // dragged: from 80 back to 40, forward play restarts at 40 and reverse play at 80. A paused
      // or stopped player just goes to begin.
      controller->SetPlayingPosition(static_cast<int>(std::min(begin, end)));
      controller->Play(true);
      break;
    case ts::PlayController::kPlayingReverse:
      controller->SetPlayingPosition(static_cast<int>(std::max(begin, end)));
      controller->ReversePlay(true);
      break;
    default:
      break;
  }
  // Lets the next selection save its own play state.
  selectionPaused_ = false;
}

void ContactEdit::setPlayPosition(long value) {
  controller_->SetPlayingPosition(static_cast<int>(value));
}

// Disabling makes setValue and setValue2 ignore late input. All rows come back, so nothing hidden
// for the last actor carries over.
void ContactEdit::onFileClosed() {
  setEnabled(false);
  for (PixelSlider* strip : contactStrips_) strip->clearPixmap();
  pixelRuler_->reset();
  for (int row = 0; row < kRows; ++row) showRow(row, true);
  grid_->setRowStretch(kRulerRow, 0);
}

// Enabling lets setValue and setValue2 through again; the remaining calls load the current actor's
// state.
void ContactEdit::onFileOpened() {
  setEnabled(true);
  setJointsSmooth();
  setContactJoints();
  setJointsGroup();
  setJointsPixmap();
}

// The argument is ignored: a queued signal may be late, and the calls below ask the manager for
// the actor that is current by then.
void ContactEdit::onActorChanged(Actor*) {
  setJointsSmooth();
  setContactJoints();
  setJointsGroup();
  setJointsPixmap();
}

void ContactEdit::setBound(long minBound, long maxBound) {
  for (PixelSlider* strip : contactStrips_) strip->setMinMaxBoundPrivate(minBound, maxBound);
  pixelRuler_->setMinMaxBoundPrivate(minBound, maxBound);
}

// Rereads every frame, not just the recalculated ones.
void ContactEdit::slotActorRecalculated(int, int, Actor*) { setJointsPixmap(); }

// Both ends are inclusive and the batch call takes a count: 10 to 14 gives 14 - 10 + 1 = 5 frames.
// Begin must not lie after end, or the count is wrong.
void ContactEdit::editRange(EContactJoint joint, int state, long begin, long end) {
  Actor* actor = currentActor();
  if (actor == nullptr) return;
  if (begin == end) {
    editor_->EditContact(joint, state, static_cast<int>(begin), actor);
  } else {
    editor_->BatchEditContact(joint, state, static_cast<int>(begin),
                              static_cast<int>(end - begin + 1), actor);
  }
  setJointsPixmap();
}

// Drops manual edits over the same kind of inclusive range as editRange.
void ContactEdit::resetRange(EContactJoint joint, long begin, long end) {
  Actor* actor = currentActor();
  if (actor == nullptr) return;
  if (begin == end) {
    editor_->ResetContactEditStatus(joint, static_cast<int>(begin), actor);
  } else {
    editor_->BatchResetContactEditStatus(joint, static_cast<int>(begin),
                                         static_cast<int>(end - begin + 1), actor);
  }
  setJointsPixmap();
}

// First and last are both inclusive. The call runs on the GUI thread, and the strips are redrawn
// after it returns.
void ContactEdit::recalculate(int first, int last) {
  Actor* actor = currentActor();
  if (actor == nullptr) return;
  solver_->CalculateFrames(first, last, actor);
  setJointsPixmap();
}

// Does nothing without an actor or a player. The status is read at each call, so repeated calls
// alternate.
void ContactEdit::toggleCurrentFrame(EContactJoint eCj) {
  Actor* actor = currentActor();
  int frame = 0;
  if (actor == nullptr || !currentFrame(frame)) return;
  // The editor's status is true for a point not in contact, hence the negation: status true gives
  // inContact false, and the frame is set to kContact.
  const bool inContact = !editor_->GetContactStatus(eCj, frame, actor);
  editor_->EditContact(eCj, inContact ? kNoContact : kContact, frame, actor);
  setJointsPixmap();
}

void ContactEdit::resetCurrentFrame(EContactJoint eCj) {
  Actor* actor = currentActor();
  int frame = 0;
  // The 0 in frame is never used as a frame number, since a failed currentFrame returns here.
  if (actor == nullptr || !currentFrame(frame)) return;
  editor_->ResetContactEditStatus(eCj, frame, actor);
  setJointsPixmap();
}
