/*
 * Shows the playback controls for an opened recording and keeps them in step with the play
 * controller. Clicks, shortcuts and slider moves become controller calls; the controller's answers
 * come back through PlayControllerCallBack as queued signals, and the slots they reach update
 * buttons, ruler and frame field. Both directions share the range rangeStart_ to rangeEnd_, with
 * lastFrame_ as the upper limit for a range the slider reports. The form must be built first,
 * because the later set-up steps work on its widgets. While the core runs live, the transport
 * buttons and the speed list do nothing.
 */
#include "review/vt_play_controller_panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "review/pixel_ruler.h"
#include "review/play_controller_call_back.h"
#include "review/qwt_range_slider.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/ui_manager.h"
#include "widgets/qwidget_ex.h"

namespace ts = tlcore::solver;

namespace {

// The speed list: item texts and the speeds they stand for.
struct Speed {
  const char* text;
  float speed;
};
// The position in this table is the index in the combo box, and speedOfIndex() maps it back, so
// the order matters. An entry added before "1x" moves kNormalSpeedIndex. The texts are marked for
// the class's own translation context, because resetControls() passes them to tr().
constexpr Speed kSpeeds[] = {{QT_TRANSLATE_NOOP("VTPlayControllerPanel", "1/10"), 0.1f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "1/5"), 0.2f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "1/2"), 0.5f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "1x"), 1.0f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "2x"), 2.0f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "5x"), 5.0f},
                             {QT_TRANSLATE_NOOP("VTPlayControllerPanel", "10x"), 10.0f}};
constexpr int kNormalSpeedIndex = 3;

QString formText(const char* text) {
  return QCoreApplication::translate("playcontrollerpanel", text);
}

}  // namespace

// The panel's form, by the object names that the style sheets address.
struct VTPlayControllerPanel::Form {
  // These pointers own nothing: Qt's parent tree deletes the widgets and layouts. They are null
  // until setupForm() fills them.
  QGridLayout* gridLayout_2 = nullptr;
  QWidgetEx* widget = nullptr;
  QGridLayout* gridLayout = nullptr;
  PixelRuler* m_pixRuler = nullptr;
  QWidget* m_contactEdit = nullptr;
  QHBoxLayout* horizontalLayout_7 = nullptr;
  QwtRangeSlider* d_sliderRange = nullptr;
  QHBoxLayout* horizontalLayout_3 = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;
  QPushButton* Button_First = nullptr;
  QPushButton* Button_Previous = nullptr;
  QPushButton* Button_Playback = nullptr;
  QPushButton* Button_Play = nullptr;
  QPushButton* Button_Next = nullptr;
  QPushButton* Button_Last = nullptr;
  QHBoxLayout* horizontalLayout_2 = nullptr;
  QPushButton* Button_Repeat = nullptr;
  QComboBox* comboBox_Rate = nullptr;
  QLineEdit* lineEdit_FrameTime = nullptr;

  // The six buttons that move or run playback, enabled and disabled as a group. The array copies
  // the pointers, so a call before setupForm() yields nulls.
  std::array<QPushButton*, 6> transport() const {
    return {Button_First, Button_Previous, Button_Playback, Button_Play, Button_Next, Button_Last};
  }
};

VTPlayControllerPanel::VTPlayControllerPanel(QWidget* parent)
    : VTPlayControllerPanel(parent, ts::CoreSolver::GetInstance(),
                            ts::PlayController::GetInstance()) {}

// The order counts. setupForm() creates the widgets and connects the on_... slots by name, so the
// speed that resetControls() selects already reaches the controller. The transport buttons stay
// disabled until slotFileOpen() runs.
VTPlayControllerPanel::VTPlayControllerPanel(QWidget* parent, ts::CoreSolver* core,
                                             ts::PlayController* controller)
    : QWidget(parent), core_(core), controller_(controller), form_(std::make_unique<Form>()) {
  setupForm();
  callBack_ = new PlayControllerCallBack(this, controller_);
  resetControls();
  setupRangeSlider();
  hostContactEditWidget();
  setTransportEnabled(false);
  setEnabled(true);

  // Queued, so the slots run later from the panel's event loop and not inside the controller's
  // call, whichever thread that comes from. A click handler therefore returns before the buttons
  // show the new state.
  connect(callBack_, &PlayControllerCallBack::sigFileOpen, this,
          &VTPlayControllerPanel::slotFileOpen, Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigFileClose, this,
          &VTPlayControllerPanel::slotFileClose, Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigPlay, this, &VTPlayControllerPanel::slotPlay,
          Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigReversePlay, this,
          &VTPlayControllerPanel::slotReversePlay, Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigPause, this, &VTPlayControllerPanel::slotPause,
          Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigStop, this, &VTPlayControllerPanel::slotStop,
          Qt::QueuedConnection);
  connect(callBack_, &PlayControllerCallBack::sigPlaying, this, &VTPlayControllerPanel::slotPlaying,
          Qt::QueuedConnection);
  connect(form_->m_pixRuler, &PixelRuler::valueChanged, this,
          &VTPlayControllerPanel::slotGaugeValueChanged);
  connect(form_->d_sliderRange, &QwtRangeSlider::rangechanged, this,
          &VTPlayControllerPanel::slotRangeChanged);

  registerShortcuts();
  lastFrame_ = 0;
}

// Deletes the callback first, which withdraws it from the controller, so no notification arrives
// while the panel is being taken apart. Deleting it by hand also takes it out of the child list,
// so QObject does not delete it again.
VTPlayControllerPanel::~VTPlayControllerPanel() {
  delete callBack_;
  callBack_ = nullptr;
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (QWidget* hosted = ui != nullptr ? ui->contactEditWidget() : nullptr) {
    // The contact editor's module owns it and deletes it.
    hosted->hide();
    // Without this the hosted widget would still be a child and be destroyed along with the panel.
    hosted->setParent(nullptr);
  }
}

// Builds the widget tree in code: ruler in row 0, contact editor in row 1, and range slider with
// buttons, speed list and frame field in row 2.
void VTPlayControllerPanel::setupForm() {
  Form& f = *form_;
  if (objectName().isEmpty()) setObjectName("playcontrollerpanel");
  resize(641, 72);
  setMinimumSize(0, 0);
  setStyleSheet(QString());

  f.gridLayout_2 = new QGridLayout(this);
  f.gridLayout_2->setObjectName("gridLayout_2");
  f.gridLayout_2->setSpacing(0);
  f.gridLayout_2->setContentsMargins(0, 0, 0, 0);
  f.widget = new QWidgetEx(this);
  f.widget->setObjectName("widget");
  f.gridLayout = new QGridLayout(f.widget);
  f.gridLayout->setObjectName("gridLayout");
  f.gridLayout->setHorizontalSpacing(0);
  f.gridLayout->setVerticalSpacing(4);
  f.gridLayout->setContentsMargins(4, 4, 4, 4);

  f.m_pixRuler = new PixelRuler(f.widget);
  f.m_pixRuler->setObjectName("m_pixRuler");
  f.gridLayout->addWidget(f.m_pixRuler, 0, 0);
  f.m_contactEdit = new QWidget(f.widget);
  f.m_contactEdit->setObjectName("m_contactEdit");
  f.gridLayout->addWidget(f.m_contactEdit, 1, 0);

  f.horizontalLayout_7 = new QHBoxLayout();
  f.horizontalLayout_7->setObjectName("horizontalLayout_7");
  f.horizontalLayout_7->setSpacing(4);
  f.d_sliderRange = new QwtRangeSlider(f.widget);
  f.d_sliderRange->setObjectName("d_sliderRange");
  f.horizontalLayout_7->addWidget(f.d_sliderRange);
  f.horizontalLayout_3 = new QHBoxLayout();
  f.horizontalLayout_3->setObjectName("horizontalLayout_3");
  f.horizontalLayout_3->setSpacing(0);
  f.horizontalLayout = new QHBoxLayout();
  f.horizontalLayout->setObjectName("horizontalLayout");
  f.horizontalLayout->setSpacing(0);
  f.horizontalLayout->setContentsMargins(20, -1, 20, -1);

  // Pairs each Form member's address with its object name, so that one loop can create the button
  // and store it back through the pointer.
  const std::pair<QPushButton**, const char*> buttons[] = {
      {&f.Button_First, "Button_First"},       {&f.Button_Previous, "Button_Previous"},
      {&f.Button_Playback, "Button_Playback"}, {&f.Button_Play, "Button_Play"},
      {&f.Button_Next, "Button_Next"},         {&f.Button_Last, "Button_Last"}};
  for (const auto& [member, name] : buttons) {
    auto* button = new QPushButton(f.widget);
    button->setObjectName(name);
    button->setCheckable(true);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(button->sizePolicy().hasHeightForWidth());
    button->setSizePolicy(policy);
    button->setMinimumSize(QSize(49, 30));
    button->setMaximumSize(QSize(49, 30));
    f.horizontalLayout->addWidget(button);
    *member = button;
  }
  // As the form has them: a wider minimum first, then the maximum of the others.
  for (QPushButton* button : {f.Button_Playback, f.Button_Play}) {
    button->setMinimumSize(QSize(69, 30));
    button->setMaximumSize(QSize(49, 30));
  }
  f.horizontalLayout_3->addLayout(f.horizontalLayout);

  f.horizontalLayout_2 = new QHBoxLayout();
  f.horizontalLayout_2->setObjectName("horizontalLayout_2");
  f.horizontalLayout_2->setSpacing(30);
  f.Button_Repeat = new QPushButton(f.widget);
  f.Button_Repeat->setObjectName("Button_Repeat");
  f.Button_Repeat->setCheckable(true);
  f.Button_Repeat->setFixedSize(32, 30);
  f.horizontalLayout_2->addWidget(f.Button_Repeat);
  f.comboBox_Rate = new QComboBox(f.widget);
  f.comboBox_Rate->setObjectName("comboBox_Rate");
  f.comboBox_Rate->setFixedSize(69, 22);
  f.horizontalLayout_2->addWidget(f.comboBox_Rate);
  f.lineEdit_FrameTime = new QLineEdit(f.widget);
  f.lineEdit_FrameTime->setObjectName("lineEdit_FrameTime");
  f.lineEdit_FrameTime->setFixedSize(81, 22);
  f.lineEdit_FrameTime->setReadOnly(true);
  f.lineEdit_FrameTime->setDragEnabled(false);
  f.horizontalLayout_2->addWidget(f.lineEdit_FrameTime);
  f.horizontalLayout_3->addLayout(f.horizontalLayout_2);
  f.horizontalLayout_7->addLayout(f.horizontalLayout_3);
  f.gridLayout->addLayout(f.horizontalLayout_7, 2, 0);
  f.gridLayout_2->addWidget(f.widget, 1, 0);

  // The form's texts, set once.
  setWindowTitle(formText("playcontrollerpanel"));
  for (QPushButton* button : f.transport()) button->setText(QString());
  f.Button_Repeat->setText(QString());
  f.lineEdit_FrameTime->setText(formText("0"));
  f.m_pixRuler->hide();
  f.m_pixRuler->setEnabled(false);

  // Connects slots such as on_Button_Play_clicked to the child of that object name. It has to come
  // after the children exist and have their names; renaming a button or its slot breaks the link
  // with no compile error.
  QMetaObject::connectSlotsByName(this);
}

void VTPlayControllerPanel::resetControls() {
  Form& f = *form_;
  f.Button_Repeat->setChecked(false);
  f.Button_First->setToolTip(tr("First Frame"));
  f.Button_Previous->setToolTip(tr("Previous Frame"));
  f.Button_Playback->setToolTip(tr("Play Back"));
  f.Button_Play->setToolTip(tr("Play"));
  f.Button_Next->setToolTip(tr("Next Frame"));
  f.Button_Last->setToolTip(tr("End Frame"));
  rangeStart_ = 0;
  rangeEnd_ = 100;
  {
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged.
    // Unblocked, that would send 0.1, the speed of index 0, to the controller. The index is then
    // 0, so selecting 3 below counts as a change and does emit.
    const QSignalBlocker quiet(f.comboBox_Rate);
    for (const Speed& speed : kSpeeds) f.comboBox_Rate->addItem(tr(speed.text));
  }
  // Hands the normal speed to the controller through the speed slot.
  f.comboBox_Rate->setCurrentIndex(kNormalSpeedIndex);
}

// Sets the slider's look and an idle scale of 0 to 100; slotFileOpen() replaces the scale with the
// file's frames and enables the slider.
void VTPlayControllerPanel::setupRangeSlider() {
  QwtRangeSlider* slider = form_->d_sliderRange;
  slider->setMinimumHeight(28);
  slider->setOrientation(Qt::Horizontal);
  slider->setScalePosition(QwtRangeSlider::NoScale);
  slider->setTrough(true);
  slider->setGroove(false);
  slider->setScale(0, 100);
  slider->setTotalSteps(10);
  slider->setSingleSteps(1);
  slider->setHandleSize(QSize(30, 40));
  slider->setStepAlignment(false);
  slider->setBorderWidth(0);
  slider->adjustSize();
  slider->setEnabled(false);
}

// Places the contact editor's widget into the middle row. With no application, UI manager or such
// widget, the row simply stays empty.
void VTPlayControllerPanel::hostContactEditWidget() {
  Form& f = *form_;
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (QWidget* hosted = ui != nullptr ? ui->contactEditWidget() : nullptr) {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(hosted);
    if (QLayout* own = hosted->layout()) own->setContentsMargins(0, 0, 0, 0);
    // Giving the grid to m_contactEdit also makes the hosted widget its child, which is why the
    // destructor has to detach it.
    f.m_contactEdit->setLayout(grid);
    f.m_contactEdit->show();
  }
  f.m_pixRuler->hide();
  f.m_pixRuler->setEnabled(false);
}

// Each shortcut clicks its button, so it takes the same path as the mouse, including any live
// check in the slot, and does nothing while the button is disabled. Without a UI manager no
// shortcuts are registered.
void VTPlayControllerPanel::registerShortcuts() {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui == nullptr) return;
  const Form& f = *form_;
  // Descriptions in the context "QObject", translated whenever they are shown.
  const struct {
    const char* description;
    int key;
    QPushButton* button;
  } shortcuts[] = {
      {QT_TRANSLATE_NOOP("QObject", "Play forward"), Qt::CTRL | Qt::Key_Up, f.Button_Play},
      {QT_TRANSLATE_NOOP("QObject", "Play backward"), Qt::CTRL | Qt::Key_Down, f.Button_Playback},
      {QT_TRANSLATE_NOOP("QObject", "Step forward"), Qt::CTRL | Qt::Key_Right, f.Button_Next},
      {QT_TRANSLATE_NOOP("QObject", "Step backward"), Qt::CTRL | Qt::Key_Left, f.Button_Previous},
      {QT_TRANSLATE_NOOP("QObject", "First frame"), Qt::CTRL | Qt::Key_Home, f.Button_First},
      {QT_TRANSLATE_NOOP("QObject", "Last frame"), Qt::CTRL | Qt::Key_End, f.Button_Last},
      {QT_TRANSLATE_NOOP("QObject", "Loop toggle"), Qt::CTRL | Qt::Key_PageUp, f.Button_Repeat},
  };
  for (const auto& shortcut : shortcuts) {
    QPushButton* button = shortcut.button;
    const char* description = shortcut.description;
    ui->registerShortcut(tlsdk::Shortcut([button] { button->click(); }, ui->mainWindow(),
                                         [description] { return QObject::tr(description); },
                                         shortcut.key));
  }
}

void VTPlayControllerPanel::setTransportEnabled(bool enabled) {
  for (QPushButton* button : form_->transport()) button->setEnabled(enabled);
}

// Callers pass at most one true, since playback runs in one direction at a time. A checkable
// button flips itself when clicked, and this call puts it back to what the controller reported.
void VTPlayControllerPanel::showPlayButtons(bool playing, bool playingBack) {
  Form& f = *form_;
  f.Button_Play->setChecked(playing);
  f.Button_Play->setToolTip(playing ? tr("Pause") : tr("Play"));
  f.Button_Playback->setChecked(playingBack);
  f.Button_Playback->setToolTip(playingBack ? tr("Pause") : tr("Play Back"));
}

bool VTPlayControllerPanel::isLive() const {
  return core_->GetRunningMode() == ts::CoreSolver::kLive;
}

// Index 4 gives 2.0. An index outside the table, such as the -1 of an empty combo box, gives
// normal speed.
float VTPlayControllerPanel::speedOfIndex(int index) {
  const int count = static_cast<int>(std::size(kSpeeds));
  return index >= 0 && index < count ? kSpeeds[index].speed : 1.0f;
}

// --- Transport ---

void VTPlayControllerPanel::on_Button_First_clicked() {
  if (isLive()) return;
  ts::PlayController* controller = controller_;
  // Pauses before the seek so that playback does not run on from the new frame. The target is the
  // start of the chosen range, which need not be frame 0.
  controller->Pause(true);
  controller->SetPlayingPosition(rangeStart_);
}

void VTPlayControllerPanel::on_Button_Last_clicked() {
  if (isLive()) return;
  ts::PlayController* controller = controller_;
  controller->Pause(true);
  controller->Stop(true);
  controller->SetPlayingPosition(rangeEnd_);
}

void VTPlayControllerPanel::on_Button_Next_clicked() {
  // The limit is tested on the ruler, while the step starts from the player's own position. With a
  // range ending at 99, a ruler at 99 makes the click do nothing.
  if (isLive() || form_->m_pixRuler->value() >= rangeEnd_) return;
  ts::PlayController* controller = controller_;
  ts::IPlayControllerBase* player = controller->GetPlayer();
  if (player == nullptr) return;
  controller->SetPlayingPosition(player->GetPlayingPosition() + 1);
}

void VTPlayControllerPanel::on_Button_Previous_clicked() {
  if (isLive()) return;
  ts::PlayController* controller = controller_;
  ts::IPlayControllerBase* player = controller->GetPlayer();
  if (player == nullptr) return;
  const int position = player->GetPlayingPosition();
  // With a range starting at 20, frame 21 goes to 20 and frame 20 stays.
  if (position > rangeStart_) controller->SetPlayingPosition(position - 1);
}

// Toggles forward playback: a click while playing forward pauses and ends there. Otherwise it
// starts forward, pausing reverse playback first. The look of the buttons is left to slotPlay()
// and slotPause(), which the controller's callbacks trigger.
void VTPlayControllerPanel::on_Button_Play_clicked() {
  if (isLive()) return;
  ts::PlayController* controller = controller_;
  const int state = controller->GetPlayState();
  if (state == ts::PlayController::kPlaying) {
    controller->Pause(true);
    return;
  }
  if (state == ts::PlayController::kPlayingReverse) controller->Pause(true);
  // At the end of the range there is nothing left to play, so it starts over: with a range of 10
  // to 50 and the ruler at 50, it jumps to 10.
  if (form_->m_pixRuler->value() >= rangeEnd_) controller->SetPlayingPosition(rangeStart_);
  controller->Play(true);
}

// The mirror of on_Button_Play_clicked(): with a range of 10 to 50 and the ruler at 10, reverse
// playback begins from 50.
void VTPlayControllerPanel::on_Button_Playback_clicked() {
  if (isLive()) return;
  ts::PlayController* controller = controller_;
  const int state = controller->GetPlayState();
  if (state == ts::PlayController::kPlayingReverse) {
    controller->Pause(true);
    return;
  }
  if (state == ts::PlayController::kPlaying) controller->Pause(true);
  if (form_->m_pixRuler->value() <= rangeStart_) controller->SetPlayingPosition(rangeEnd_);
  controller->ReversePlay(true);
}

// Takes the new state from the controller's flag rather than from the button, which has already
// flipped itself on the click, so the two cannot drift apart here.
void VTPlayControllerPanel::on_Button_Repeat_clicked() {
  ts::PlayController* controller = controller_;
  const bool repeat = !controller->IsRepeat();
  form_->Button_Repeat->setChecked(repeat);
  controller->SetRepeat(repeat);
}

void VTPlayControllerPanel::on_comboBox_Rate_currentIndexChanged(int index) {
  if (isLive()) return;
  controller_->SetSpeed(speedOfIndex(index));
}

void VTPlayControllerPanel::slotGaugeValueChanged(long frame) {
  controller_->SetPlayingPosition(static_cast<int>(frame));
}

// --- Following the controller ---

void VTPlayControllerPanel::slotFileOpen(long totalFrame) {
  Form& f = *form_;
  rangeStart_ = 0;
  // Frames count from 0, so a file of 250 frames has the range 0 to 249. lastFrame_ is set before
  // the slider is touched, because slotRangeChanged() clamps to it should the slider report a
  // change.
  rangeEnd_ = lastFrame_ = static_cast<int>(totalFrame) - 1;
  controller_->SetPlayRange(0, rangeEnd_);
  f.m_pixRuler->setMinMaxBoundPrivate(rangeStart_, rangeEnd_);
  f.m_pixRuler->setValue(0);
  f.d_sliderRange->setScale(rangeStart_, rangeEnd_);
  f.d_sliderRange->setSelection(0.0, 1.0);
  showPlayButtons(false, false);
  // slotFileClose() disables the whole panel, while the set-up disabled single controls, so both
  // levels have to be enabled again.
  setEnabled(true);
  setTransportEnabled(true);
  for (QWidget* widget : std::initializer_list<QWidget*>{
           f.Button_Repeat, f.comboBox_Rate, f.lineEdit_FrameTime, f.m_pixRuler, f.d_sliderRange}) {
    widget->setEnabled(true);
  }
  f.m_pixRuler->update();
}

// Returns ruler, slider and frame field to their idle values and disables the panel as a whole.
// Repeat is switched off in the controller too, so the next file does not start out looping.
void VTPlayControllerPanel::slotFileClose() {
  Form& f = *form_;
  lastFrame_ = 0;
  f.m_pixRuler->setMinMaxBoundPrivate(0, 100);
  f.m_pixRuler->setValuePrivate(0);
  f.lineEdit_FrameTime->setText("0");
  f.d_sliderRange->setScale(0, 100);
  f.d_sliderRange->setSelection(0.0, 1.0);
  setEnabled(false);
  ts::PlayController* controller = controller_;
  if (controller->IsRepeat()) {
    f.Button_Repeat->setChecked(false);
    controller->SetRepeat(false);
  }
}

// Sends the speed again at the start of playback, so the controller runs at what the list shows
// even if an earlier choice was skipped in live mode.
void VTPlayControllerPanel::slotPlay() {
  showPlayButtons(true, false);
  on_comboBox_Rate_currentIndexChanged(form_->comboBox_Rate->currentIndex());
}

void VTPlayControllerPanel::slotReversePlay() {
  showPlayButtons(false, true);
  on_comboBox_Rate_currentIndexChanged(form_->comboBox_Rate->currentIndex());
}

void VTPlayControllerPanel::slotPause() { showPlayButtons(false, false); }

void VTPlayControllerPanel::slotStop() { showPlayButtons(false, false); }

void VTPlayControllerPanel::slotPlaying(long lPlayingPosition, long) {
  form_->m_pixRuler->setValuePrivate(static_cast<int>(lPlayingPosition));
  form_->lineEdit_FrameTime->setText(QString::number(lPlayingPosition));
}

// Applies a new range from the slider to ruler, controller and the panel's own bounds. Outside
// live mode it then pauses, moves the position if needed and resumes in the direction that was
// running.
void VTPlayControllerPanel::slotRangeChanged(int low, int high) {
  if (low > high) {
    qDebug() << "warning ==> VTPlayControllerPanel range l > h "
             << "l :" << low << "h :" << high;
    std::swap(low, high);
  }
  // The swap has put the bounds in order, so each needs one check. With lastFrame_ at 99, a report
  // of 120 and -5 becomes 0 to 99.
  high = std::min(high, lastFrame_);
  low = std::max(low, 0);
  form_->m_pixRuler->setMinMaxBoundPrivate(low, high);
  ts::PlayController* controller = controller_;
  controller->SetPlayRange(low, high);
  rangeStart_ = low;
  rangeEnd_ = high;
  if (isLive()) return;

  // The current frame now lies in the range; where it fell beyond, it stands at that bound.
  const int state = controller->GetPlayState();
  controller->Pause(true);
  // For a new range of 20 to 60, a ruler that stood at 10 now reads 20, so the controller is sent
  // to 20 as well; a ruler at 40 needs no seek.
  const int value = form_->m_pixRuler->value();
  if (value == low) {
    controller->SetPlayingPosition(low);
  } else if (value == high) {
    controller->SetPlayingPosition(high);
  }
  if (state == ts::PlayController::kPlaying) {
    controller->Play(true);
  } else if (state == ts::PlayController::kPlayingReverse) {
    controller->ReversePlay(true);
  }
}

// Renews the tooltips in the new language. The two play buttons take theirs from the controller's
// present state, because a running direction shows "Pause". The final signal lets the module renew
// the dock title.
void VTPlayControllerPanel::onLanguageChanged() {
  Form& f = *form_;
  f.Button_First->setToolTip(tr("First frame"));
  f.Button_Previous->setToolTip(tr("Previous Frame"));
  f.Button_Playback->setToolTip(tr("Play Back"));
  f.Button_Next->setToolTip(tr("Next Frame"));
  f.Button_Last->setToolTip(tr("End Frame"));
  const int state = controller_->GetPlayState();
  f.Button_Play->setToolTip(state == ts::PlayController::kPlaying ? tr("Pause") : tr("Play"));
  f.Button_Playback->setToolTip(state == ts::PlayController::kPlayingReverse ? tr("Pause")
                                                                             : tr("Play Back"));
  emit sig_onTranslate();
}
