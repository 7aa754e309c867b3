// The contact editor in the application frame with the real library and a recording of the
// simulated suit (a full-body actor): edits and recalculations from the strips' menus, the
// frame-state file, the selection that takes over playback, the rows of the contact-point groups,
// an actor that is not full body, no actor at all, the smoothing warning, reports without a raw
// file, the ten shortcuts and the language.
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/language_manager.h"
#include "host/vt_shortcut_manager.h"
#include "review/pixel_ruler.h"
#include "review/pixel_slider.h"
#include "review_frame.h"
#include "widget_input.h"

namespace {

using reviewtest::Events;
using reviewtest::withoutFrames;
namespace ts = tlcore::solver;
using Joint = ts::ContactEditor::EContactJoint;

// Rows run from top to bottom as left hand, right hand, left foot, right foot, hip. The right foot
// is row 3 and is written as a number in the tests.
constexpr int kLeftHandRow = 0;
constexpr int kRightHandRow = 1;
constexpr int kLeftFootRow = 2;
constexpr int kHipRow = 4;

// Hears the recalculations of the actor solver.
struct RecalculationLog : ts::ActorSolver::ISolvingFactorsListener {
  // Keeps each reported range in order of arrival, with both ends included, whichever actor it was
  // for. The solver is given the address of this object, so a test must remove the listener before
  // the log goes out of scope.
  void OnFramesRecalculated(int start, int end, ts::Actor*) override {
    ranges.emplace_back(start, end);
  }
  std::vector<std::pair<int, int>> ranges;
};

class ContactEditor : public reviewtest::ReviewFrame {
 protected:
  explicit ContactEditor(int actors = 1) : ReviewFrame(actors) {}

  PixelSlider* strip(int row) const { return editor()->contactStrip(row); }
  // Opens the recording with every contact point's switch on (every row shows) and the strips
  // showing frames 0 .. last, few enough that every frame has pixels enough under the mouse.
  void openNarrow(int last = 40) {
    ASSERT_TRUE(open());
    for (const auto point :
         {ts::ActorSolver::kFeet, ts::ActorSolver::kHands, ts::ActorSolver::kHip}) {
      rig.layer.actorSolver.SetKalmanFlag(point, true, actor());
    }
    // The play range sets the bounds of the strips. settle() has to follow, because xOf() computes
    // from those bounds and would otherwise give pixels for the old range.
    controller().SetPlayRange(0, last);
    settle();
    ASSERT_EQ(strip(kLeftFootRow)->minBound(), 0);
    ASSERT_EQ(strip(kLeftFootRow)->maxBound(), last);
    // With two pixels or more to a frame, the truncated centre that xOf() returns still lies
    // inside the frame that was meant.
    ASSERT_GE(strip(kLeftFootRow)->pixelsPerFrame(), 2.0);
  }
  int xOf(int row, int frame) const {
    // Aims at the middle of the frame, so rounding down cannot slip into the one before. With a
    // lower bound of 300 and 4 pixels per frame, frame 310 gives (10 + 0.5) * 4 = 42, inside its
    // span of 40 to 43.
    return static_cast<int>((frame - strip(row)->minBound() + 0.5) * strip(row)->pixelsPerFrame());
  }
  // A right-button drag on a strip from one frame to another; the menu that opens on release is
  // answered with that entry (none: closed without a choice).
  void select(int row, int from, int to, const QString& entry = QString()) {
    // The answer must be in place before the mouse moves, since the menu opens during the release
    // below.
    reviewtest::answerNextMenu(strip(row)->contextMenu(), entry);
    reviewtest::press(strip(row), QPoint(xOf(row, from), 2), Qt::RightButton);
    // Equal ends send no drag at all, which is how a single frame is selected.
    if (to != from) reviewtest::drag(strip(row), QPoint(xOf(row, to), 2), Qt::RightButton);
    reviewtest::release(strip(row), QPoint(xOf(row, to), 2), Qt::RightButton);
    settle();
  }
  std::vector<bool> stripFrames(int row, int first, int last) const {
    std::vector<bool> out;
    // Both ends are included. value() gives false for a frame beyond the strip's data, so a strip
    // that is too short shows up as a mismatch instead of a crash.
    for (int f = first; f <= last; ++f) out.push_back(strip(row)->frameInfo().value(f));
    return out;
  }
};

TEST_F(ContactEditor, StartsDisabledAndIgnoresReportsWhileNoRawFileIsOpen) {
  ASSERT_FALSE(ContactEdit::isRawFileOpen());
  EXPECT_FALSE(editor()->isEnabled());
  // Had these reports been taken in, the strips would show value 7 and upper bound 9 instead of
  // the 0 and 99 they start with.
  editor()->OnPlaying(7, 100, &controller());
  editor()->OnPlayRangeChanged(3, 9);
  settle();
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    EXPECT_EQ(strip(row)->value(), 0);
    EXPECT_EQ(strip(row)->maxBound(), 99);
    EXPECT_FALSE(strip(row)->isUsed());
  }
  EXPECT_EQ(editor()->pixelRuler()->value(), 0);
  EXPECT_EQ(editor()->pixelRuler()->maxBound(), 99);

  QStringList labels;
  for (int row = 0; row < ContactEdit::kRows; ++row) labels << editor()->limbLabel(row)->text();
  EXPECT_EQ(labels, (QStringList{"LHand", "RHand", "LFoot", "RFoot", "Hip"}));
}

TEST_F(ContactEditor, AnOpenedRecordingFillsTheStripsFromTheLibraryAndFollowsTheController) {
  ASSERT_TRUE(open());
  EXPECT_TRUE(ContactEdit::isRawFileOpen());
  EXPECT_TRUE(editor()->isEnabled());
  const int total = totalFrames();
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    EXPECT_TRUE(strip(row)->isUsed()) << row;
    EXPECT_TRUE(strip(row)->isEditable()) << row;
    ASSERT_EQ(strip(row)->frameInfo().size(), total) << row;
    // Frames count from 0, so the last one is the total less one.
    EXPECT_EQ(strip(row)->maxValue(), total - 1);
    EXPECT_EQ(strip(row)->maxBound(), total - 1) << "the play range";
  }
  EXPECT_EQ(stripFrames(kLeftFootRow, 0, total - 1),
            contacts(ts::ContactEditor::kLeftFoot, 0, total - 1));
  EXPECT_EQ(stripFrames(kHipRow, 0, total - 1), contacts(ts::ContactEditor::kHips, 0, total - 1));
  // The walk of the clip puts the feet down.
  const auto& feet = strip(kLeftFootRow)->frameInfo();
  // Without one frame of contact, the comparison with the library could pass on data that is false
  // throughout.
  EXPECT_GT(std::count(feet.begin(), feet.end(), true), 0);

  seek(321);
  for (int row = 0; row < ContactEdit::kRows; ++row) EXPECT_EQ(strip(row)->value(), 321);
  EXPECT_EQ(editor()->pixelRuler()->value(), 321);
  controller().SetPlayRange(300, 350);
  settle();
  EXPECT_EQ(strip(0)->minBound(), 300);
  EXPECT_EQ(editor()->pixelRuler()->maxBound(), 350);

  // A left click on a strip moves every strip, the ruler and the controller.
  rig.layer.actorSolver.SetKalmanFlag(ts::ActorSolver::kHip, true, actor());
  settle();
  // Take() empties the log, so the next call returns just what the click caused and not the events
  // of the seek and the range change.
  log.Take();
  reviewtest::press(strip(kHipRow), QPoint(xOf(kHipRow, 310), 2));
  settle();
  // A single position event shows that moving the other strips and the ruler to frame 310 does not
  // send further seeks back to the controller.
  EXPECT_EQ(withoutFrames(log.Take()), (Events{"position 310"}));
  for (int row = 0; row < ContactEdit::kRows; ++row) EXPECT_EQ(strip(row)->value(), 310);
  EXPECT_EQ(editor()->pixelRuler()->value(), 310);
}

TEST_F(ContactEditor, TheMenuEditsExactlyTheSelectedFramesAndRecalculatesThem) {
  openNarrow();
  const Joint foot = ts::ContactEditor::kLeftFoot;
  const std::vector<bool> before = contacts(foot, 0, 40);
  // The list starts at frame 0, so an index is a frame number. Frames 10 to 15 get the new state
  // and the others keep theirs, so an edit that spills over by one frame is caught.
  const auto expectedAfter = [&before](bool state) {
    std::vector<bool> out = before;
    for (int f = 10; f <= 15; ++f) out[f] = state;
    return out;
  };

  // Dragged from right to left: the selection must cover the same six frames as a drag from 10 to
  // 15.
  select(kLeftFootRow, 15, 10, "Uncontact");
  EXPECT_EQ(contacts(foot, 0, 40), expectedAfter(false));
  select(kLeftFootRow, 10, 15, "Contact");
  EXPECT_EQ(contacts(foot, 0, 40), expectedAfter(true));
  EXPECT_EQ(stripFrames(kLeftFootRow, 0, 40), expectedAfter(true)) << "the strip is refreshed";
  select(kLeftFootRow, 10, 15, "Default");
  // "Default" drops the edit and brings back the solver's own result, which is what the list held
  // when it was read from the fresh recording.
  EXPECT_EQ(contacts(foot, 0, 40), before);

  // One frame.
  select(kLeftFootRow, 20, 20, before[20] ? "Uncontact" : "Contact");
  std::vector<bool> one = before;
  // The menu entry above is picked as the opposite of the solved state, so the edit always changes
  // something: a frame in contact is set to "Uncontact", and the other way round.
  one[20] = !before[20];
  EXPECT_EQ(contacts(foot, 0, 40), one);
  select(kLeftFootRow, 20, 20, "Default");
  EXPECT_EQ(contacts(foot, 0, 40), before);

  RecalculationLog recalculations;
  rig.layer.actorSolver.AddSolvingFactorsListener(&recalculations);
  // Reported as 10 to 15 although the drag ran backwards.
  select(kLeftFootRow, 15, 10, "Recalculate the selected frames");
  // The current frame is the one where the drag ended, so the range starts at 33 and not at 30.
  select(kLeftFootRow, 30, 33, "Recalculate from the current frame to the end");
  // The selection plays no part here; the range is the whole recording.
  select(kLeftFootRow, 5, 6, "Recalculate all frames");
  // Taken off before the checks, as the log is a local object and the solver would keep its
  // address.
  rig.layer.actorSolver.RemoveSolvingFactorsListener(&recalculations);
  const int last = totalFrames() - 1;
  EXPECT_EQ(recalculations.ranges,
            (std::vector<std::pair<int, int>>{{10, 15}, {33, last}, {0, last}}));
}

TEST_F(ContactEditor, AnEditSurvivesClosingAndReopeningTheRecording) {
  openNarrow();
  const Joint foot = ts::ContactEditor::kRightFoot;
  const std::vector<bool> before = contacts(foot, 10, 15);
  // Chooses the state that fewer frames have, so at least three of the six change. With 2 in
  // contact, "Contact" changes four; with 3 in contact, "Uncontact" changes three. An edit that
  // was lost on closing therefore cannot look like one that was kept.
  const bool state = std::count(before.begin(), before.end(), true) < 3;
  select(3, 10, 15, state ? "Contact" : "Uncontact");
  const std::vector<bool> edited(6, state);
  ASSERT_EQ(contacts(foot, 10, 15), edited);

  controller().Close(ts::PlayController::kCloseForNextFile);
  settle();
  EXPECT_FALSE(editor()->isEnabled());
  EXPECT_FALSE(strip(3)->isUsed());
  // The strip drops its data on closing, so what it shows after reopening has been read anew.
  EXPECT_TRUE(strip(3)->frameInfo().isEmpty());
  ASSERT_TRUE(open());
  EXPECT_EQ(contacts(foot, 10, 15), edited);
  EXPECT_EQ(stripFrames(3, 10, 15), edited);
}

TEST_F(ContactEditor, ASelectionTakesOverPlaybackAndTheClosingMenuGivesItBack) {
  // Frames 0 to 300 leave room to play from 150 while the selections are made elsewhere.
  openNarrow(300);
  playSlowly();
  enum Start { kPaused, kForward, kBackward };
  const struct {
    const char* what;
    Start start;
    int from;
    int to;
    // Events are split at the button's release. During the drag, playback pauses and follows the
    // mouse; once the menu closes, the position is set again and playback goes on in its former
    // direction. In the paused case there is no pause event, and the position goes from 106 back
    // to 100, where the drag began.
    Events whileSelecting;
    Events afterMenu;
    int state;
  } cases[] = {
      {"playing forward",
       kForward,
       110,
       105,
       {"pause", "position 105"},
       {"position 105", "play"},
       ts::PlayController::kPlaying},
      {"playing backward",
       kBackward,
       105,
       110,
       {"pause", "position 110"},
       {"position 110", "reverse"},
       ts::PlayController::kPlayingReverse},
      {"paused",
       kPaused,
       100,
       106,
       {"position 106"},
       {"position 100"},
       ts::PlayController::kPaused},
  };
  for (const auto& c : cases) {
    // Each case starts paused at frame 150, so nothing is carried over from the one before, and
    // the starting frame differs from every position that is expected.
    controller().Pause(true);
    seek(150);
    if (c.start == kForward) controller().Play(true);
    if (c.start == kBackward) controller().ReversePlay(true);
    settle();
    // Drops the events of the preparation, such as the play command itself, which would otherwise
    // count as part of the selection.
    log.Take();
    reviewtest::answerNextMenu(strip(kLeftFootRow)->contextMenu(), QString());
    reviewtest::press(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, c.from), 2), Qt::RightButton);
    reviewtest::drag(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, c.to), 2), Qt::RightButton);
    // Read before the release, because the menu opens and closes within that call and adds its own
    // events.
    EXPECT_EQ(withoutFrames(log.Take()), c.whileSelecting) << c.what;
    EXPECT_TRUE(editor()->isSelectionPaused());
    reviewtest::release(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, c.to), 2), Qt::RightButton);
    EXPECT_EQ(withoutFrames(log.Take()), c.afterMenu) << c.what;
    EXPECT_FALSE(editor()->isSelectionPaused());
    EXPECT_EQ(controller().GetPlayState(), c.state) << c.what;
  }
  controller().Pause(true);
  // A right press without a drag pauses nothing, and its menu restores nothing.
  settle();
  log.Take();
  // Both ends are frame 12, so there is no drag. An empty log also shows that the right press
  // alone does not move the position.
  select(kLeftFootRow, 12, 12);
  EXPECT_TRUE(withoutFrames(log.Take()).empty());
}

TEST_F(ContactEditor, WithSmoothingOnTheWarningEndsTheSelectionAndPlaybackResumes) {
  openNarrow(300);
  rig.layer.actorSolver.EnableSmoothFilter(true, actor());
  settle();
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    EXPECT_TRUE(strip(row)->isSmoothFactorEnabled()) << row;
  }
  playSlowly();
  seek(150);
  controller().Play(true);
  settle();
  log.Take();
  // No menu answer is prepared, since the warning is expected in place of the menu.
  reviewtest::press(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 130), 2), Qt::RightButton);
  reviewtest::drag(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 124), 2), Qt::RightButton);
  reviewtest::release(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 124), 2), Qt::RightButton);
  // Has to be an ASSERT: the checks after it read the first box, which must exist.
  ASSERT_EQ(frame->boxes().size(), 1u);
  EXPECT_EQ(frame->boxes().front().title, "Warning");
  EXPECT_EQ(frame->boxes().front().text,
            "Contact Editing is unavailable because smooth factor is enabled.");
  EXPECT_EQ(frame->boxes().front().buttons, (QStringList{"OK"}));
  // The first two events belong to the drag. The second "position 124" and "play" come as the
  // selection ends, just as when a menu is closed without a choice.
  EXPECT_EQ(withoutFrames(log.Take()), (Events{"pause", "position 124", "position 124", "play"}));
  EXPECT_FALSE(editor()->isSelectionPaused());
  EXPECT_EQ(controller().GetPlayState(), ts::PlayController::kPlaying);

  rig.layer.actorSolver.EnableSmoothFilter(false, actor());
  settle();
  EXPECT_FALSE(strip(kLeftFootRow)->isSmoothFactorEnabled());
}

TEST_F(ContactEditor, TheContactPointSwitchesShowAndHideTheirRows) {
  ASSERT_TRUE(open());
  const struct {
    ts::ActorSolver::EContactPoint point;
    std::vector<int> rows;
  } groups[] = {{ts::ActorSolver::kHands, {kLeftHandRow, kRightHandRow}},
                {ts::ActorSolver::kFeet, {kLeftFootRow, 3}},
                {ts::ActorSolver::kHip, {kHipRow}}};
  for (const auto& g : groups) {
    // Off comes first, so the second pass proves that rows return, and each group is left switched
    // on for the next.
    for (const bool on : {false, true}) {
      rig.layer.actorSolver.SetKalmanFlag(g.point, on, actor());
      settle();
      for (int row = 0; row < ContactEdit::kRows; ++row) {
        const bool inGroup = std::find(g.rows.begin(), g.rows.end(), row) != g.rows.end();
        // A row of the group must follow the switch just set. Any other row is checked against the
        // flag of its own group, read from the solver, so a switch that also moves foreign rows is
        // caught.
        const bool shown =
            inGroup ? on
                    : rig.layer.actorSolver.GetKalmanFlag(
                          row < 2 ? ts::ActorSolver::kHands
                                  : (row < 4 ? ts::ActorSolver::kFeet : ts::ActorSolver::kHip),
                          actor());
        // isHidden() tells whether the row itself was hidden; isVisible() would also be false when
        // a parent is not shown.
        EXPECT_EQ(!strip(row)->isHidden(), shown) << "group " << g.point << " row " << row;
        EXPECT_EQ(!editor()->limbLabel(row)->isHidden(), shown) << row;
      }
    }
  }
  // With the hand switch off the other rows share the height.
  rig.layer.actorSolver.SetKalmanFlag(ts::ActorSolver::kHands, false, actor());
  settle();
  EXPECT_TRUE(strip(kLeftHandRow)->isHidden());
  EXPECT_TRUE(strip(kRightHandRow)->isHidden());
  EXPECT_FALSE(strip(kLeftFootRow)->isHidden());
  // Closing shows every row again.
  controller().Close(ts::PlayController::kCloseForNextFile);
  settle();
  // The hand switch is still off at this point, so these rows show because the file is closed and
  // not because of their flag.
  for (int row = 0; row < ContactEdit::kRows; ++row) EXPECT_FALSE(strip(row)->isHidden()) << row;
}

TEST_F(ContactEditor, WithoutACurrentActorTheStripsAreClearedAndNothingIsEdited) {
  openNarrow();
  // Kept because actor() gives null once the current actor is cleared, while the library still has
  // to be asked about this one.
  ts::Actor* fileActor = actor();
  ASSERT_NE(fileActor, nullptr);
  seek(12);
  // Holds the opposite of the status at frame 12. The later check negates the status again, so the
  // two agree only if the toggle changed nothing: in contact, both are false.
  const bool foot = !ts::ContactEditor::GetInstance()->GetContactStatus(
      ts::ContactEditor::kLeftFoot, 12, fileActor);
  rig.layer.actors.SetCurrentActor(nullptr, true);
  ASSERT_EQ(actor(), nullptr);
  // The slot is called directly, so the strips can be checked at once without settle().
  editor()->onActorChanged(nullptr);
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    EXPECT_FALSE(strip(row)->isUsed()) << row;
    EXPECT_FALSE(strip(row)->isEditable()) << row;
    EXPECT_TRUE(strip(row)->frameInfo().isEmpty()) << row;
    EXPECT_FALSE(strip(row)->isHidden()) << row;
    EXPECT_FALSE(strip(row)->isSmoothFactorEnabled()) << row;
  }
  editor()->toggleCurrentFrame(ts::ContactEditor::kLeftFoot);
  EXPECT_EQ(!ts::ContactEditor::GetInstance()->GetContactStatus(ts::ContactEditor::kLeftFoot, 12,
                                                                fileActor),
            foot);
  // The actor back: the strips are filled again.
  rig.layer.actors.SetCurrentActor(fileActor, true);
  settle();
  EXPECT_TRUE(strip(kLeftFootRow)->isUsed());
  EXPECT_TRUE(strip(kLeftFootRow)->isEditable());
}

TEST_F(ContactEditor, TheTenShortcutsToggleAndResetTheCurrentFrame) {
  openNarrow();
  seek(12);
  // Shortcuts react only in the active window, so the key presses below would otherwise do
  // nothing.
  activateWindow();
  ASSERT_TRUE(editor()->isVisible());

  auto* app = frame->app();
  const auto shortcuts = app->shortcutManager()->shortcuts();
  const struct {
    Qt::Key key;
    Joint joint;
    const char* toggle;
    const char* reset;
  } cases[] = {
      {Qt::Key_Q, ts::ContactEditor::kLeftFoot, "Left foot contact/uncontact", "Left foot default"},
      {Qt::Key_W, ts::ContactEditor::kRightFoot, "Right foot contact/uncontact",
       "Right foot default"},
      {Qt::Key_R, ts::ContactEditor::kLeftHand, "Left hand contact/uncontact", "Left hand default"},
      {Qt::Key_T, ts::ContactEditor::kRightHand, "Right hand contact/uncontact",
       "Right hand default"},
      {Qt::Key_E, ts::ContactEditor::kHips, "Hip contact/uncontact", "Hip default"},
  };
  for (const auto& c : cases) {
    // Each key is looked up twice: alone it toggles, with Shift it resets.
    for (const auto& [key, text] :
         {std::make_pair(int(c.key), c.toggle), std::make_pair(int(Qt::SHIFT | c.key), c.reset)}) {
      const auto found = shortcuts.find(QKeySequence(key));
      ASSERT_NE(found, shortcuts.end()) << text;
      EXPECT_EQ(found->description(), text);
      // The parent matters: a shortcut works only while its parent widget is enabled, which the
      // end of this test relies on.
      EXPECT_EQ(found->shortcut->parentWidget(), editor()) << text;
    }
    const std::vector<bool> solved = contacts(c.joint, 11, 13);
    std::vector<bool> toggled = solved;
    // The list covers frames 11 to 13, so index 1 is the current frame 12. Its neighbours show
    // that the key changes no other frame.
    toggled[1] = !solved[1];
    QTest::keyClick(window(), c.key);
    EXPECT_EQ(contacts(c.joint, 11, 13), toggled) << c.toggle;
    // The reset undoes the toggle, so the next joint starts from solved data.
    QTest::keyClick(window(), c.key, Qt::ShiftModifier);
    EXPECT_EQ(contacts(c.joint, 11, 13), solved) << c.reset;
  }

  // Only while the editor is enabled.
  const bool solved = contacts(ts::ContactEditor::kLeftFoot, 12, 12).front();
  editor()->setEnabled(false);
  QTest::keyClick(window(), Qt::Key_Q);
  EXPECT_EQ(contacts(ts::ContactEditor::kLeftFoot, 12, 12).front(), solved);
  editor()->setEnabled(true);
}

// Turns every text of the editor's contexts into "[text]".
class BracketTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    const QByteArray name(context);
    // A null string tells Qt that there is no translation here, so texts of other contexts keep
    // their source wording.
    if (name != "ContactEdit" && name != "PixelSlider") return QString();
    return QString("[%1]").arg(QString::fromUtf8(source));
  }
  // Nothing is loaded into this translator, so the base class would call it empty; Qt sends no
  // language change for an empty one.
  bool isEmpty() const override { return false; }
};

TEST_F(ContactEditor, ALanguageChangeRetranslatesTheLabelsAndEveryStripsMenu) {
  BracketTranslator translator;
  QCoreApplication::installTranslator(&translator);
  // The signal is sent by hand while the translator is installed, because texts are looked up at
  // the moment they are set. By the time they are read it has been removed, so the brackets prove
  // that the signal renewed them.
  emit frame->app()->languageManager()->LanguageChanged();
  QCoreApplication::removeTranslator(&translator);
  QStringList labels;
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    labels << editor()->limbLabel(row)->text();
    QStringList entries;
    for (QAction* action : strip(row)->contextMenu()->actions()) {
      // Separators carry no text and would add empty entries to the list.
      if (!action->isSeparator()) entries << action->text();
    }
    EXPECT_EQ(entries,
              (QStringList{
                  "[Contact]", "[Uncontact]", "[Default]", "[Recalculate the selected frames]",
                  "[Recalculate from the current frame to the end]", "[Recalculate all frames]"}))
        << row;
  }
  EXPECT_EQ(labels, (QStringList{"[LHand]", "[RHand]", "[LFoot]", "[RFoot]", "[Hip]"}));
}

TEST_F(ContactEditor, AnActorThatIsNotFullBodyGetsPlainStripsThatIgnoreTheMouse) {
  openNarrow();
  ts::Actor* fileActor = actor();
  rig.layer.actorSolver.SetSensorCombinationMode(ts::CoreSolver::kUpperBody, fileActor);
  ASSERT_EQ(rig.layer.actorSolver.GetSensorCombinationMode(fileActor), ts::CoreSolver::kUpperBody);
  // Would hide the hand rows of a full-body actor. It is switched off here so that the rows
  // showing below prove the switches are ignored in this mode, and it stays off for the last
  // check.
  rig.layer.actorSolver.SetKalmanFlag(ts::ActorSolver::kHands, false, fileActor);
  // The editor reads the mode as the current actor changes.
  rig.layer.actors.SetCurrentActor(nullptr, true);
  rig.layer.actors.SetCurrentActor(fileActor, true);
  settle();
  for (int row = 0; row < ContactEdit::kRows; ++row) {
    EXPECT_FALSE(strip(row)->isHidden()) << "every row, whatever the switches: " << row;
    EXPECT_FALSE(strip(row)->isEditable()) << row;
  }
  int menus = 0;
  // The counter goes up if the menu opens, so 0 after the release means that no menu came.
  reviewtest::answerNextMenu(strip(kLeftFootRow)->contextMenu(), QString(), &menus);
  log.Take();
  reviewtest::press(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 10), 2));
  reviewtest::press(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 20), 2), Qt::RightButton);
  reviewtest::drag(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 25), 2), Qt::RightButton);
  reviewtest::release(strip(kLeftFootRow), QPoint(xOf(kLeftFootRow, 25), 2), Qt::RightButton);
  settle();
  EXPECT_EQ(menus, 0);
  // Neither the left click on frame 10 nor the right drag to 25 may move the position or pause
  // playback.
  EXPECT_TRUE(withoutFrames(log.Take()).empty());

  // Full body again: editable, and the hand rows follow their switch.
  rig.layer.actorSolver.SetSensorCombinationMode(ts::CoreSolver::kFullBody, fileActor);
  // Clearing the actor first makes setting the same one again a change, and the editor reads the
  // new mode then.
  rig.layer.actors.SetCurrentActor(nullptr, true);
  rig.layer.actors.SetCurrentActor(fileActor, true);
  settle();
  EXPECT_TRUE(strip(kLeftFootRow)->isEditable());
  EXPECT_TRUE(strip(kLeftHandRow)->isHidden());
}

}  // namespace
