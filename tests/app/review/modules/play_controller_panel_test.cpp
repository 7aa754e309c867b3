// The play controller panel in the application frame with the real library and a recording of the
// simulated suit opened through the play controller: its dock and form, the controls before and
// after a file, the transport at the ends of the play range, the range slider, looping, the speed,
// live capture, closing, the language and the shortcuts.
#include <QComboBox>
#include <QDataStream>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include "host/language_manager.h"
#include "host/vt_layout_manager.h"
#include "host/vt_shortcut_manager.h"
#include "review/pixel_ruler.h"
#include "review/qwt_range_slider.h"
#include "review_frame.h"
#include "tlsdk/dock_panel.h"
#include "widget_input.h"
#include "widgets/vt_dock_widget.h"

namespace {

using reviewtest::Events;
using reviewtest::withoutFrames;
namespace ts = tlcore::solver;

// The names are in the panel's order from first to last. Button_Repeat is left out because it
// follows other rules: it stays enabled without a file and still answers during live capture, so
// the tests handle it by itself.
const char* const kTransport[] = {"Button_First", "Button_Previous", "Button_Playback",
                                  "Button_Play",  "Button_Next",     "Button_Last"};

// The accessors look the controls up by object name on each call, so these strings must match the
// names in the form. A renamed control shows up here when the tests run, not when they compile.
class PlayControllerPanel : public reviewtest::ReviewFrame {
 protected:
  QPushButton* button(const char* name) const { return find<QPushButton>(name); }
  QComboBox* speeds() const { return find<QComboBox>("comboBox_Rate"); }
  QLineEdit* frameField() const { return find<QLineEdit>("lineEdit_FrameTime"); }
  QwtRangeSlider* rangeSlider() const { return find<QwtRangeSlider>("d_sliderRange"); }
  PixelRuler* ruler() const { return find<PixelRuler>("m_pixRuler"); }
  // The log is emptied last, after the pause has settled, so that neither the pause nor its late
  // reports count towards the next action. Taking the log before settling could leave stray events
  // in front of the expected ones.
  void pauseAndForget() {
    controller().Pause(true);
    settle();
    log.Take();
  }
};

TEST_F(PlayControllerPanel, DocksAtTheBottomAsContactEditingWithTheEditorAboveTheTransport) {
  // These two checks are fatal because both pointers are used without a further test below.
  ASSERT_NE(playModule, nullptr);
  ASSERT_NE(panel(), nullptr);
  tlsdk::DockPanel* dock = playModule->dockPanel();
  EXPECT_EQ(dock->name(), "PlayController");
  EXPECT_EQ(ui()->dockPanel("PlayController"), dock);
  EXPECT_EQ(dock->dockWidget()->objectName(), "PlayController");
  EXPECT_EQ(dock->dockWidget()->windowTitle(), "Contact Editing");
  EXPECT_EQ(window()->dockWidgetArea(dock->dockWidget()), Qt::BottomDockWidgetArea);
  EXPECT_EQ(dock->dockWidget()->widget(), panel());
  EXPECT_EQ(panel()->objectName(), "playcontrollerpanel");

  // The contact editor's widget, made by the module before, sits in the panel's host.
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(ui()->contactEditWidget(), editor());
  EXPECT_EQ(editor()->parentWidget(), find<QWidget>("m_contactEdit"));
  EXPECT_TRUE(ruler()->isHidden());
  EXPECT_FALSE(ruler()->isEnabled());

  // The form's fixed sizes; the two play buttons keep what Qt makes of a minimum of 69 x 30 and
  // then a maximum of 49 x 30: the maximum is stored, the minimum wins, they are 69 wide.
  for (const char* name : kTransport) {
    QPushButton* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_TRUE(b->isCheckable()) << name;
    EXPECT_TRUE(b->text().isEmpty()) << name;
    EXPECT_EQ(b->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << name;
    EXPECT_EQ(b->sizePolicy().verticalPolicy(), QSizePolicy::Fixed) << name;
    // The names are plain C strings, and comparing those with == would compare addresses. Wrapping
    // the name in a QByteArray compares the text.
    const bool play = QByteArray(name) == "Button_Play" || QByteArray(name) == "Button_Playback";
    const QSize size = play ? QSize(69, 30) : QSize(49, 30);
    EXPECT_EQ(b->maximumSize(), QSize(49, 30)) << name;
    EXPECT_EQ(b->minimumSize(), size) << name;
    EXPECT_EQ(b->size(), size) << name;
  }
  // The loop button is not in kTransport, so its size is checked apart from the loop above.
  EXPECT_EQ(button("Button_Repeat")->size(), QSize(32, 30));
  EXPECT_EQ(speeds()->size(), QSize(69, 22));
  EXPECT_EQ(frameField()->size(), QSize(81, 22));
  EXPECT_TRUE(frameField()->isReadOnly());
  EXPECT_FALSE(frameField()->dragEnabled());
  EXPECT_EQ(rangeSlider()->orientation(), Qt::Horizontal);
  EXPECT_EQ(rangeSlider()->scalePosition(), QwtRangeSlider::NoScale);
  EXPECT_EQ(rangeSlider()->handleSize(), QSize(30, 40));
  EXPECT_EQ(rangeSlider()->borderWidth(), 0);
  EXPECT_EQ(rangeSlider()->minimumHeight(), 28);
}

// The built-in layouts' window states also name a dock "ContactEditing" that nothing makes: the
// main window passes over it and places the panel's dock as each layout says.
TEST_F(PlayControllerPanel, EveryBuiltInLayoutPlacesTheDockAndPassesOverAContactEditingDock) {
  QDockWidget* dock = playModule->dockPanel()->dockWidget();
  QByteArray contactEditing;  // the dock's name as a saved state holds it
  {
    // QDataStream writes a QString as a 32-bit byte count followed by UTF-16 text, so searching
    // the state for the plain characters would miss it. The 14 letters here become 4 + 28 = 32
    // bytes.
    QDataStream stream(&contactEditing, QIODevice::WriteOnly);
    stream << QString("ContactEditing");
  }
  MainWindow* main = frame->window();
  // The layouts are applied one after another to the same window, so each starts from the
  // arrangement that the one before it left.
  for (int id = 0; id < 4; ++id) {
    LayoutContent content;
    main->layoutManager()->loadDefault(id, content);
    ASSERT_FALSE(content.mainWindowStatus.isEmpty()) << id;
    // The name has to be in the saved state. Otherwise the check below that no such dock exists
    // would pass without showing that the window copes with an unknown name.
    ASSERT_TRUE(content.mainWindowStatus.contains(contactEditing)) << id;
    main->applyLayoutState(content);
    settle();
    EXPECT_EQ(window()->dockWidgetArea(dock), Qt::BottomDockWidgetArea) << id;
    // isVisibleTo asks whether the dock would show if the window did, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(dock->isVisibleTo(window())) << id;
    EXPECT_EQ(window()->findChild<QDockWidget*>("ContactEditing"), nullptr) << id;
    EXPECT_EQ(dock->widget(), panel()) << id;
    EXPECT_EQ(editor()->parentWidget(), find<QWidget>("m_contactEdit")) << id;
  }
}

TEST_F(PlayControllerPanel, WithoutAFileOnlyTheLoopTheSpeedAndTheFrameFieldAnswer) {
  EXPECT_TRUE(panel()->isEnabled());
  for (const char* name : kTransport) EXPECT_FALSE(button(name)->isEnabled()) << name;
  EXPECT_FALSE(rangeSlider()->isEnabled());
  EXPECT_TRUE(button("Button_Repeat")->isEnabled());
  EXPECT_TRUE(speeds()->isEnabled());
  EXPECT_TRUE(frameField()->isEnabled());
  EXPECT_EQ(frameField()->text(), "0");
  EXPECT_FALSE(editor()->isEnabled());

  QStringList items;
  for (int i = 0; i < speeds()->count(); ++i) items << speeds()->itemText(i);
  EXPECT_EQ(items, (QStringList{"1/10", "1/5", "1/2", "1x", "2x", "5x", "10x"}));
  // Index 3 is "1x", which matches the controller's speed of 1.0 on the next line.
  EXPECT_EQ(speeds()->currentIndex(), 3);
  EXPECT_FLOAT_EQ(controller().GetSpeed(), 1.0f);
  const float speedsOfIndex[] = {0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f};
  // A combo box reports a change only when its index really changes. Starting from 3, the steps 0,
  // 1, up to 6 differ each time, so each one has to reach the controller, even with no file open.
  for (int i = 0; i < 7; ++i) {
    speeds()->setCurrentIndex(i);
    EXPECT_FLOAT_EQ(controller().GetSpeed(), speedsOfIndex[i]) << i;
  }
  // A combo box with nothing selected has index -1, and 7 is one past the last entry. Both fall
  // back to normal speed instead of reading outside the table.
  EXPECT_FLOAT_EQ(VTPlayControllerPanel::speedOfIndex(-1), 1.0f);
  EXPECT_FLOAT_EQ(VTPlayControllerPanel::speedOfIndex(7), 1.0f);

  const struct {
    const char* button;
    const char* tip;
  } tips[] = {{"Button_First", "First Frame"},  {"Button_Previous", "Previous Frame"},
              {"Button_Playback", "Play Back"}, {"Button_Play", "Play"},
              {"Button_Next", "Next Frame"},    {"Button_Last", "End Frame"}};
  for (const auto& t : tips) EXPECT_EQ(button(t.button)->toolTip(), t.tip) << t.button;
}

TEST_F(PlayControllerPanel, ARecordingOpensWithTheWholeRangeAtFrameZero) {
  ASSERT_TRUE(open());
  const int total = totalFrames();
  // Other tests seek to frame 900 and set ranges up to 600 in this recording. A shorter one would
  // clamp those positions and change what they check.
  ASSERT_GT(total, 900);
  // Frames count from zero, so a recording of 901 frames ends at frame 900.
  EXPECT_EQ(panel()->lastFrame(), total - 1);
  EXPECT_EQ(panel()->rangeStart(), 0);
  EXPECT_EQ(panel()->rangeEnd(), total - 1);
  // Starting from -1, a value no valid range holds, makes the checks fail if GetPlayRange leaves
  // its arguments untouched.
  int start = -1;
  int end = -1;
  controller().GetPlayRange(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, total - 1);
  // The controller, the panel, the ruler and the slider each report the range separately, so each
  // is compared with the same bounds.
  EXPECT_EQ(ruler()->minBound(), 0);
  EXPECT_EQ(ruler()->maxBound(), total - 1);
  EXPECT_EQ(ruler()->value(), 0);
  EXPECT_EQ(frameField()->text(), "0");
  EXPECT_EQ(rangeSlider()->lowerBound(), 0.0);
  EXPECT_EQ(rangeSlider()->upperBound(), total - 1.0);
  EXPECT_EQ(rangeSlider()->lowerRatio(), 0.0);
  EXPECT_EQ(rangeSlider()->upperRatio(), 1.0);
  EXPECT_TRUE(panel()->isEnabled());
  for (const char* name : kTransport) {
    EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(button(name)->isChecked()) << name;
  }
  EXPECT_TRUE(rangeSlider()->isEnabled());
  EXPECT_TRUE(ruler()->isEnabled());
  EXPECT_EQ(button("Button_Play")->toolTip(), "Play");
  EXPECT_EQ(button("Button_Playback")->toolTip(), "Play Back");
  EXPECT_TRUE(editor()->isEnabled());

  // A reported frame reaches the frame field and the ruler.
  seek(123);
  EXPECT_EQ(frameField()->text(), "123");
  EXPECT_EQ(ruler()->value(), 123);
}

// What each button asks of the controller, from a position in the range 10 .. 600, paused or
// playing.
TEST_F(PlayControllerPanel, TheTransportKeepsToTheEndsOfThePlayRange) {
  ASSERT_TRUE(open());
  // Slow playback keeps a player started at 100 well short of 600 until the button is clicked. At
  // a higher speed it could reach the range end and add a pause of its own.
  playSlowly();
  enum Playing { kPaused, kForward, kBackward };
  // Play at the end of the range wraps round: paused at 600, it goes to 10 and then plays, while
  // at 100 it just plays. Pressing the button of the running direction pauses; pressing the
  // opposite one pauses first and then starts. A step at either end sends nothing.
  const struct {
    const char* what;
    int position;
    Playing playing;
    const char* button;
    // The expected commands in the order they are sent. "position +1" is a placeholder for a step
    // whose exact frame depends on how far the player had come.
    Events sent;
  } cases[] = {
      {"play at the range end", 600, kPaused, "Button_Play", {"position 10", "play"}},
      {"play back at the range start", 10, kPaused, "Button_Playback", {"position 600", "reverse"}},
      {"play in the middle", 100, kPaused, "Button_Play", {"play"}},
      {"play while playing", 100, kForward, "Button_Play", {"pause"}},
      {"play while playing back", 100, kBackward, "Button_Play", {"pause", "play"}},
      {"play back while playing back", 100, kBackward, "Button_Playback", {"pause"}},
      {"play back while playing", 100, kForward, "Button_Playback", {"pause", "reverse"}},
      {"next at the range end", 600, kPaused, "Button_Next", {}},
      {"next", 100, kPaused, "Button_Next", {"position 101"}},
      {"next while playing", 100, kForward, "Button_Next", {"position +1"}},
      {"previous at the range start", 10, kPaused, "Button_Previous", {}},
      {"previous", 100, kPaused, "Button_Previous", {"position 99"}},
      {"first", 100, kPaused, "Button_First", {"pause", "position 10"}},
      {"last", 100, kForward, "Button_Last", {"pause", "stop", "position 600"}},
  };
  for (const auto& c : cases) {
    // The range is set before the log is emptied and before the seek, because setting it sends
    // events itself and may move the frame.
    panel()->slotRangeChanged(10, 600);
    pauseAndForget();
    seek(c.position);
    if (c.playing == kForward) controller().Play(true);
    if (c.playing == kBackward) controller().ReversePlay(true);
    settle();
    // This drops what the seek and the start of playback recorded, so that the log then holds what
    // the click causes.
    log.Take();
    // Read before the click, since a running player moves on and the step counts from wherever it
    // is at that moment.
    const int before = controller().GetPlayer()->GetPlayingPosition();
    button(c.button)->click();
    Events sent = withoutFrames(log.Take());
    Events expected = c.sent;
    // A step while playing goes one past wherever the player was.
    if (!expected.empty() && expected.front() == "position +1") {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      // "position " is nine characters long, so "position 104" yields 104. The check is a lower
      // bound because the player may have advanced between reading the position and the click.
      EXPECT_GE(std::stoi(sent.front().substr(9)), before + 1) << c.what;
      // The step has been checked by its number, so the comparison below is given the real events
      // and passes for this case.
      expected = sent;
    }
    EXPECT_EQ(sent, expected) << c.what;
    pauseAndForget();
  }
}

TEST_F(PlayControllerPanel, ARangeIsClampedToTheFileAndTheFrameFollowsIntoIt) {
  ASSERT_TRUE(open());
  playSlowly();
  const int last = totalFrames() - 1;
  int start = 0;
  int end = 0;

  // Each of the three calls breaks one rule: an end beyond the file becomes the last frame, a
  // negative start becomes 0, and the reversed pair 40, 20 is put in order as 20 to 40.
  panel()->slotRangeChanged(5, last + 50);
  controller().GetPlayRange(start, end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, last) << "beyond the last frame";
  panel()->slotRangeChanged(-3, 40);
  controller().GetPlayRange(start, end);
  EXPECT_EQ(start, 0);
  panel()->slotRangeChanged(40, 20);
  controller().GetPlayRange(start, end);
  EXPECT_EQ(start, 20) << "swapped";
  EXPECT_EQ(end, 40);
  EXPECT_EQ(panel()->rangeStart(), 20);
  EXPECT_EQ(panel()->rangeEnd(), 40);

  // A running player left outside the new range is paused, moved to the nearest bound and started
  // again in its old direction. From 0 forward it resumes at 200; from 900 backward it resumes at
  // 500.
  const struct {
    const char* what;
    int position;
    bool forward;
    Events sent;
  } cases[] = {
      {"playing forward before the range",
       0,
       true,
       {"range 200 500", "pause", "position 200", "play"}},
      {"playing backward beyond the range",
       900,
       false,
       {"range 200 500", "pause", "position 500", "reverse"}},
  };
  for (const auto& c : cases) {
    // The range is widened to the whole file first, so that frames 0 and 900 lie inside it when
    // playback starts and are outside only after the narrowing below.
    panel()->slotRangeChanged(0, last);
    pauseAndForget();
    seek(c.position);
    c.forward ? controller().Play(true) : controller().ReversePlay(true);
    settle();
    log.Take();
    panel()->slotRangeChanged(200, 500);
    EXPECT_EQ(withoutFrames(log.Take()), c.sent) << c.what;
    pauseAndForget();
  }
  // Playing forward beyond the new end: the player goes on from the end and pauses there at once
  // (its next report lies past the end), instead of playing on unseen.
  panel()->slotRangeChanged(0, last);
  pauseAndForget();
  seek(900);
  controller().Play(true);
  settle();
  log.Take();
  panel()->slotRangeChanged(200, 500);
  ASSERT_TRUE(waitFor([this] {
    // Events reads the log without emptying it, unlike Take, so the full sequence is still there
    // for the comparison afterwards. The last pause waits for the player's next report, hence the
    // polling.
    const Events events = withoutFrames(log.Events());
    return events.size() >= 5 && events[4] == "pause";
  }));
  EXPECT_EQ(withoutFrames(log.Take()),
            (Events{"range 200 500", "pause", "position 500", "play", "pause"}));
  settle();
  EXPECT_FALSE(button("Button_Play")->isChecked());
  // The ruler stays on the range end even though the report that caused the pause lay beyond it.
  EXPECT_EQ(ruler()->value(), 500);

  // Paused inside the range: the frame stays, playback stays paused.
  seek(300);
  log.Take();
  panel()->slotRangeChanged(250, 400);
  // The pause is sent even though playback is already paused. No position follows, because 300
  // lies within 250 to 400.
  EXPECT_EQ(withoutFrames(log.Take()), (Events{"range 250 400", "pause"}));
}

TEST_F(PlayControllerPanel, TheRangeSliderSetsThePlayRange) {
  ASSERT_TRUE(open());
  QwtRangeSlider* slider = rangeSlider();
  // With more than two minimum bar widths, the grips have room to move and the quarter drag below
  // is a real distance.
  ASSERT_GT(slider->width(), 2 * slider->minimumBarWidth());
  const int last = totalFrames() - 1;
  // The left grip dragged a quarter of the way.
  const int room = slider->width() - slider->minimumBarWidth();
  reviewtest::press(slider, QPoint(5, 5));
  reviewtest::drag(slider, QPoint(5 + room / 4, 5));
  reviewtest::release(slider, QPoint(5 + room / 4, 5));
  int start = 0;
  int end = 0;
  controller().GetPlayRange(start, end);
  // The parentheses keep room / 4 a whole number, the same pixel offset as the drag; dividing by a
  // double then keeps the fraction for rounding. With a room of 802 and last at 1000, the offset
  // is 200, the frame 249.4, and the result 249.
  EXPECT_EQ(start, static_cast<int>(last * (room / 4) / double(room) + 0.5));
  EXPECT_EQ(end, last);
  EXPECT_EQ(panel()->rangeStart(), start);
  EXPECT_EQ(ruler()->minBound(), start);
  // The bounds are checked straight after the drag, but the ruler's value is checked after
  // settling, once the move to the new start has been reported.
  settle();
  EXPECT_EQ(ruler()->value(), start) << "the frame moved to the range start";
}

TEST_F(PlayControllerPanel, WithTheLoopOnPlaybackReturnsToTheRangeStart) {
  ASSERT_TRUE(open());
  button("Button_Repeat")->click();
  EXPECT_TRUE(controller().IsRepeat());
  EXPECT_TRUE(button("Button_Repeat")->isChecked());
  // At ten times the speed the short range of 31 frames is soon played through, which keeps the
  // wait for a loop brief.
  speeds()->setCurrentIndex(6);  // 10x
  panel()->slotRangeChanged(10, 40);
  seek(10);
  log.Take();
  button("Button_Play")->click();
  // At the range end the player pauses, goes back to the start and plays again.
  ASSERT_TRUE(waitFor([this] {
    const Events events = withoutFrames(log.Events());
    // Writing i + 3 < size avoids size - 3, which would wrap to a huge number while the unsigned
    // size is below three. The four events must follow each other directly but may start anywhere
    // in the log.
    for (std::size_t i = 0; i + 3 < events.size(); ++i) {
      if (events[i] == "play" && events[i + 1] == "pause" && events[i + 2] == "position 10" &&
          events[i + 3] == "play") {
        return true;
      }
    }
    return false;
  }));
  // The loop would otherwise run on without end, so it is stopped before the log is examined.
  controller().Pause(true);
  for (const std::string& event : log.Take()) {
    // rfind with position 0 tests whether the text starts with "playing ", whose eight characters
    // are then skipped: "playing 37" gives 37. The frame reports are kept here because each of
    // them has to lie within the range.
    if (event.rfind("playing ", 0) != 0) continue;
    const int position = std::stoi(event.substr(8));
    EXPECT_GE(position, 10) << event;
    EXPECT_LE(position, 40) << event;
  }
  settle();
  EXPECT_FALSE(button("Button_Play")->isChecked());
}

TEST_F(PlayControllerPanel, PlayingAppliesTheChosenSpeedAgainAndShowsItsDirection) {
  ASSERT_TRUE(open());
  playSlowly();
  // This sets the speed behind the combo box's back. The return to 0.1 after the click shows that
  // starting playback applies the box's choice again.
  controller().SetSpeed(3.0f);
  button("Button_Play")->click();
  settle();
  EXPECT_FLOAT_EQ(controller().GetSpeed(), 0.1f);
  EXPECT_TRUE(button("Button_Play")->isChecked());
  EXPECT_EQ(button("Button_Play")->toolTip(), "Pause");
  EXPECT_FALSE(button("Button_Playback")->isChecked());

  // The speed is upset once more because playing backward has to restore it too, not just playing
  // forward.
  controller().SetSpeed(3.0f);
  button("Button_Playback")->click();
  settle();
  EXPECT_FLOAT_EQ(controller().GetSpeed(), 0.1f);
  EXPECT_FALSE(button("Button_Play")->isChecked());
  EXPECT_EQ(button("Button_Play")->toolTip(), "Play");
  EXPECT_TRUE(button("Button_Playback")->isChecked());
  EXPECT_EQ(button("Button_Playback")->toolTip(), "Pause");

  controller().Pause(true);
  settle();
  EXPECT_FALSE(button("Button_Playback")->isChecked());
  EXPECT_EQ(button("Button_Playback")->toolTip(), "Play Back");
}

TEST_F(PlayControllerPanel, ClosingTurnsTheLoopOffAndDisablesTheWholePanel) {
  ASSERT_TRUE(open());
  // A position other than 0 and a loop that is on make it visible that closing resets both.
  seek(200);
  button("Button_Repeat")->click();
  ASSERT_TRUE(controller().IsRepeat());
  controller().Close(ts::PlayController::kCloseForNextFile);
  settle();
  EXPECT_FALSE(controller().IsRepeat());
  EXPECT_FALSE(button("Button_Repeat")->isChecked());
  // Before a first file the panel itself stays enabled and some of its controls are off. After
  // closing, the whole panel is disabled, the loop button and the speed box included.
  EXPECT_FALSE(panel()->isEnabled());
  EXPECT_FALSE(editor()->isEnabled());
  EXPECT_EQ(frameField()->text(), "0");
  EXPECT_EQ(panel()->lastFrame(), 0);
  EXPECT_EQ(ruler()->minBound(), 0);
  // With no file the ruler and the slider fall back to 0 to 100, while the panel's last frame
  // becomes 0, so these two must not be taken for the same value.
  EXPECT_EQ(ruler()->maxBound(), 100);
  EXPECT_EQ(ruler()->value(), 0);
  EXPECT_EQ(rangeSlider()->upperBound(), 100.0);

  // The next file enables it again.
  ASSERT_TRUE(open());
  EXPECT_TRUE(panel()->isEnabled());
  EXPECT_TRUE(editor()->isEnabled());
}

TEST_F(PlayControllerPanel, ALanguageChangeSetsTheTipsAgainAndTheDockTitle) {
  ASSERT_TRUE(open());
  playSlowly();
  // Playback runs during the language change, so the play button's tip has to come from its
  // current state: "Pause", and not "Play".
  controller().Play(true);
  settle();
  TellurApplication* app = frame->app();
  // The signal is emitted without installing a translation, so the texts are set again but stay
  // English.
  emit app->languageManager()->LanguageChanged();
  // The comparison respects case: this tip reads "First Frame" until the language changes and
  // "First frame" afterwards.
  EXPECT_EQ(button("Button_First")->toolTip(), "First frame");
  EXPECT_EQ(button("Button_Previous")->toolTip(), "Previous Frame");
  EXPECT_EQ(button("Button_Next")->toolTip(), "Next Frame");
  EXPECT_EQ(button("Button_Last")->toolTip(), "End Frame");
  EXPECT_EQ(button("Button_Play")->toolTip(), "Pause");
  EXPECT_EQ(button("Button_Playback")->toolTip(), "Play Back");
  EXPECT_EQ(playModule->dockPanel()->dockWidget()->windowTitle(), "Contact Editing");
}

TEST_F(PlayControllerPanel, TheSevenShortcutsAreRegisteredAndCtrlUpPlays) {
  TellurApplication* app = frame->app();
  const auto shortcuts = app->shortcutManager()->shortcuts();
  // Each key is given as one integer that joins the modifier and the key, the form QKeySequence
  // accepts.
  const struct {
    int key;
    const char* description;
  } expected[] = {{0x5000013, "Play forward"}, {0x5000015, "Play backward"},
                  {0x5000014, "Step forward"}, {0x5000012, "Step backward"},
                  {0x5000010, "First frame"},  {0x5000011, "Last frame"},
                  {0x5000016, "Loop toggle"}};
  for (const auto& e : expected) {
    const auto found = shortcuts.find(QKeySequence(e.key));
    ASSERT_NE(found, shortcuts.end()) << e.description;
    EXPECT_EQ(found->description(), e.description);
    // The check is fatal because the shortcut is dereferenced in the lines that follow.
    ASSERT_NE(found->shortcut, nullptr);
    EXPECT_EQ(found->shortcut->parentWidget(), window()) << e.description;
    EXPECT_EQ(found->shortcut->key(), QKeySequence(e.key));
  }

  ASSERT_TRUE(open());
  playSlowly();
  // Qt delivers a window's shortcuts only while that window is active, so without this the key
  // clicks below would do nothing.
  activateWindow();
  log.Take();
  QTest::keyClick(window(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(withoutFrames(log.Take()), (Events{"play"}));
  settle();
  EXPECT_TRUE(button("Button_Play")->isChecked());
  // The same key toggles: the first press plays and the second pauses, just as clicking
  // Button_Play does.
  QTest::keyClick(window(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(withoutFrames(log.Take()), (Events{"pause"}));
  QTest::keyClick(window(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_TRUE(controller().IsRepeat());
}

TEST_F(PlayControllerPanel, DuringLiveCaptureTheTransportAndTheSpeedDoNothing) {
  ASSERT_TRUE(open());
  seek(100);
  const float speed = controller().GetSpeed();
  // Live capture without its notifications, so that the recording stays open in the controller.
  rig.layer.core.SetRunningMode(ts::CoreSolver::kLive, false);
  log.Take();
  // With the recording still open the buttons remain enabled, so the clicks do reach the panel,
  // and it is the running mode that keeps them from having an effect.
  for (const char* name : kTransport) button(name)->click();
  // The box moves from "1x" to "1/10" and reports a change, yet the controller must keep the speed
  // read above.
  speeds()->setCurrentIndex(0);
  EXPECT_TRUE(withoutFrames(log.Take()).empty());
  EXPECT_FLOAT_EQ(controller().GetSpeed(), speed);
  EXPECT_EQ(controller().GetPlayState(), ts::PlayController::kStopped);
  // The loop button still answers.
  button("Button_Repeat")->click();
  EXPECT_TRUE(controller().IsRepeat());
  // The recording mode is put back before the fixture is torn down with the file still open.
  rig.layer.core.SetRunningMode(ts::CoreSolver::kRecording, false);
}

// The library opens no recording without frames; a player that reported none would give the panel
// a file of bounds 0 .. -1.
TEST_F(PlayControllerPanel, AFileWithoutFramesDividesByNothing) {
  // The slot is called directly with a count of 0, so the last frame is 0 - 1 = -1 and the range
  // is empty.
  panel()->slotFileOpen(0);
  EXPECT_EQ(panel()->lastFrame(), -1);
  EXPECT_EQ(panel()->rangeEnd(), -1);
  EXPECT_EQ(ruler()->minBound(), 0);
  EXPECT_EQ(ruler()->maxBound(), -1);
  EXPECT_EQ(ruler()->value(), 0);
  // An empty range gives a scale of 0 and no ticks, instead of a division by the number of frames.
  EXPECT_EQ(ruler()->pixelsPerFrame(), 0.0);
  EXPECT_TRUE(ruler()->ticks().empty());
  EXPECT_EQ(rangeSlider()->upperBound(), -1.0);
  // Grabbing the panel runs the painting code of its visible children, where a scale taken from an
  // empty range would do harm.
  EXPECT_FALSE(panel()->grab().isNull());
  // The requested end of 5 is clamped to -1, which leaves the range empty. The panel is then
  // painted once more with that range.
  panel()->slotRangeChanged(0, 5);
  EXPECT_EQ(panel()->rangeEnd(), -1) << "clamped to the last frame";
  EXPECT_FALSE(panel()->grab().isNull());
}

}  // namespace
