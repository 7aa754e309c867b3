// The contact-editing widget: five contact strips (left hand, right hand, left foot, right foot,
// hip) over a frame ruler, for the current actor of an opened raw recording. It keeps the strips
// and the ruler in step with the play controller's position and play range, draws them from the
// solver library's per-frame contact flags, and turns the strips' menus and the shortcuts into
// contact edits and recalculations through the solver layer. The library keeps the edits (and
// saves them beside the recording); the widget holds none.
//
// Threads: the widget lives and changes on the GUI thread. The play controller reports positions
// from the raw-playback thread (OnPlaying): that callback only reads the process-wide flag
// rawFileOpen and emits, and the position reaches setValue through a queued connection. The other
// callbacks arrive on the GUI thread and emit through automatic connections. rawFileOpen is
// written by the open and close callbacks only.
#pragma once

#include <QLabel>
#include <QMetaType>
#include <QWidget>

#include <array>
#include <atomic>

#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/contact_editor.h"
#include "tlcore/solver/play_controller.h"

class PixelRuler;
class PixelSlider;
class QGridLayout;

Q_DECLARE_METATYPE(tlcore::solver::Actor*)
Q_DECLARE_METATYPE(tlcore::solver::ActorSolver::EContactPoint)

class ContactEdit : public QWidget,
                    public tlcore::solver::PlayController::IDelegate,
                    public tlcore::solver::PlayController::IPlayingDelegate,
                    public tlcore::solver::ActorsManager::IDelegate,
                    public tlcore::solver::ActorSolver::ISolvingFactorsListener {
  Q_OBJECT

 public:
  using Actor = tlcore::solver::Actor;
  using EContactJoint = tlcore::solver::ContactEditor::EContactJoint;
  using EContactPoint = tlcore::solver::ActorSolver::EContactPoint;

  static constexpr int kRows = 5;
  // The rows top to bottom, by the contact point's bone in the standard bone table.
  static constexpr std::array<EContactJoint, kRows> kRowJoints = {
      tlcore::solver::ContactEditor::kLeftHand, tlcore::solver::ContactEditor::kRightHand,
      tlcore::solver::ContactEditor::kLeftFoot, tlcore::solver::ContactEditor::kRightFoot,
      tlcore::solver::ContactEditor::kHips};

  // Over the process-wide play controller, actors manager, actor solver and contact editor.
  explicit ContactEdit(QWidget* parent = nullptr);
  // Over these, which must outlive the widget; the process-wide contact editor when none is given.
  ContactEdit(QWidget* parent, tlcore::solver::PlayController* controller,
              tlcore::solver::ActorsManager* actors, tlcore::solver::ActorSolver* solver,
              tlcore::solver::ContactEditorBase* editor = nullptr);
  ~ContactEdit() override;

  PixelRuler* pixelRuler() const { return pixelRuler_; }
  PixelSlider* contactStrip(int row) const { return contactStrips_[static_cast<size_t>(row)]; }
  QLabel* limbLabel(int row) const { return limbLabels_[static_cast<size_t>(row)]; }
  bool isSelectionPaused() const { return selectionPaused_; }
  // Whether the play controller has reported an opened raw recording and not yet its closing.
  static bool isRawFileOpen() { return rawFileOpen.load(); }

  // Play controller, actors manager and actor solver callbacks.
  void OnPlayRangeChanged(int start, int end) override;
  void OnFileOpened(const std::string& path, int playerKind,
                    tlcore::solver::PlayController* controller) override;
  void OnFileClosed(int reason, tlcore::solver::PlayController* controller) override;
  void OnPlaying(int position, int total, tlcore::solver::PlayController* controller) override;
  void OnCurrentActorChanged(Actor* newActor, Actor* oldActor,
                             tlcore::solver::ActorsManager* manager) override;
  void OnSmoothFilterEnabled(bool enabled, Actor* actor) override;
  void OnFramesRecalculated(int start, int end, Actor* actor) override;
  void OnKalmanFlagChanged(int kind, bool value, Actor* actor) override;

 signals:
  void fileOpened();
  void fileClosed();
  void playingRangeChanged(long begin, long end);
  void playingPositionChanged(long playingPosition);
  void actorChanged(tlcore::solver::Actor* pNewCurrentActor);
  void sigEnableSmoothFilter(bool bEnable, tlcore::solver::Actor* pActor);
  void sigActorRecalculated(int begin, int end, tlcore::solver::Actor* pActor);
  void sigContactPointChanged(tlcore::solver::ActorSolver::EContactPoint point, bool enable,
                              tlcore::solver::Actor* pActor);

 public slots:
  void setContactJoints();
  void setJointsGroup();
  void setJointsSmooth();
  void setJointsPixmap();
  void retranslateUi();
  void setValue(long value);
  void restorePlayingState(long begin, long end);
  void setValue2(long begin, long end);
  void setPlayPosition(long value);
  void onFileClosed();
  void onFileOpened();
  void onActorChanged(tlcore::solver::Actor* pNewCurrentActor);
  void setBound(long minBound, long maxBound);
  void slotActorRecalculated(int begin, int end, tlcore::solver::Actor* pActor);
  void toggleCurrentFrame(tlcore::solver::ContactEditor::EContactJoint eCj);
  void resetCurrentFrame(tlcore::solver::ContactEditor::EContactJoint eCj);

 private:
  // The contact edit states of the library's contact editor.
  enum EditState { kContact = 0, kNoContact = 1 };

  void buildLayout();
  void connectStrip(PixelSlider* strip, EContactJoint joint);
  Actor* currentActor() const;
  // The playing position of the controller's player; false without a player.
  bool currentFrame(int& frame) const;
  void editRange(EContactJoint joint, int state, long begin, long end);
  void resetRange(EContactJoint joint, long begin, long end);
  void recalculate(int first, int last);
  void showRow(int row, bool shown);

  tlcore::solver::PlayController* controller_;
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::ActorSolver* solver_;
  tlcore::solver::ContactEditorBase* editor_;
  PixelRuler* pixelRuler_ = nullptr;
  std::array<PixelSlider*, kRows> contactStrips_{};
  std::array<QLabel*, kRows> limbLabels_{};
  QGridLayout* grid_ = nullptr;
  bool selectionPaused_ = false;
  int savedPlayState_ = tlcore::solver::PlayController::kNeverOpened;

  // Process-wide: set when the play controller reports an opened raw recording, cleared when it
  // reports the file closed; read by every callback, on whatever thread it arrives.
  static std::atomic<bool> rawFileOpen;
};
