/*
 * Shows the instruction video and emits SigVideoPlayDone at its end, which makes the video the
 * timer for the collection. When the player fails, a clock takes over for the same length, so the
 * signal still comes. playing_ tells whether a run is on and onClock_ which of the two sources
 * drives it; the handlers test them to ignore late or self-caused events. Stop ends a run
 * silently, while a run that reaches its end goes through Finish and then emits.
 */
#include "tools/compass_calibration_page.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaEnum>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <algorithm>

#include "tools/freq_pictures.h"

namespace {

constexpr int kClockTickMilliseconds = 100;

// The timer starts on the first call and is shared from then on, so only differences between two
// readings mean anything.
qint64 monotonicMilliseconds() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

}  // namespace

TimerPlaybackClock::TimerPlaybackClock(QObject* parent)
    : PlaybackClock(parent), timer_(new QTimer(this)) {
  timer_->setInterval(kClockTickMilliseconds);
  connect(timer_, &QTimer::timeout, this,
          [this] { emit Elapsed(monotonicMilliseconds() - startedAt_); });
}

// Starting again moves the origin, so Elapsed counts from zero for each run.
void TimerPlaybackClock::Start() {
  startedAt_ = monotonicMilliseconds();
  timer_->start();
}

void TimerPlaybackClock::Stop() { timer_->stop(); }

CompassCalibrationPage::CompassCalibrationPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CompassCalibrationPage"));
  resize(468, 330);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(12);
  layout->setContentsMargins(layout->contentsMargins().left(), 20,
                             layout->contentsMargins().right(), layout->contentsMargins().bottom());
  // One of the two at a time, in the same place.
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);
  video_ = new QVideoWidget(stack_);
  video_->setObjectName(QStringLiteral("widget_video"));
  video_->setStyleSheet(QStringLiteral("background:black"));
  stack_->addWidget(video_);
  preview_ = new QLabel(stack_);
  preview_->setObjectName(QStringLiteral("widget_preview"));
  preview_->setPixmap(
      QPixmap(freqManagerResource(QStringLiteral("sensor_calibration_static.jpg"))));
  preview_->setScaledContents(true);
  // Keeps the picture's own size out of the layout: the label takes the room it is given and
  // scales the picture to it.
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  stack_->addWidget(preview_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progressBar_progress"));
  progress_->setFixedHeight(8);
  progress_->setTextVisible(false);
  progress_->setStyleSheet(
      QStringLiteral("QProgressBar{border:none;background:transparent;}\n"
                     "QProgressBar::chunk{background:qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                     "stop:0 #63a5d0, stop:1 #337aca);}"));
  layout->addWidget(progress_);
  // Clock and player must both exist before Stop, which uses them without a null check.
  SetPlaybackClock(new TimerPlaybackClock);
  InitPlayer();
  Stop();
}

CompassCalibrationPage::~CompassCalibrationPage() {
  // The player reports nothing more once the page is going.
  player_->disconnect(this);
  // InitPlayer creates the player without a parent, so the page deletes it, and does so while the
  // video widget it draws on still exists.
  delete player_;
}

QString CompassCalibrationPage::VideoPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("sensor_calibration.mp4"));
}

void CompassCalibrationPage::InitPlayer() {
  player_ = new QMediaPlayer;
  connect(player_, &QMediaPlayer::stateChanged, this, &CompassCalibrationPage::OnStateChanged);
  connect(player_, &QMediaPlayer::positionChanged, this,
          &CompassCalibrationPage::OnPositionChanged);
  connect(player_, &QMediaPlayer::durationChanged, this,
          &CompassCalibrationPage::OnDurationChanged);
  connect(player_, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
          &CompassCalibrationPage::OnPlayerError);
  connect(player_, &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) OnPlayerError();
          });
  player_->setVideoOutput(video_);
  player_->setMedia(QUrl::fromLocalFile(VideoPath()));
  // Catches a failure that is already known after loading; later ones arrive through
  // OnPlayerError.
  playerFailed_ = !player_->isAvailable() || player_->error() != QMediaPlayer::NoError;
  video_->setAspectRatioMode(Qt::IgnoreAspectRatio);
  stack_->setCurrentWidget(preview_);
  // A provisional range until the player reports a duration.
  progress_->setRange(0, 100);
}

// The page takes ownership of the new clock, which must not be null. The old one is stopped at
// once but deleted later, so a replacement made from within its own signal does not destroy the
// sender.
void CompassCalibrationPage::SetPlaybackClock(PlaybackClock* clock) {
  if (clock_) {
    clock_->Stop();
    clock_->deleteLater();
  }
  clock_ = clock;
  clock_->setParent(this);
  connect(clock_, &PlaybackClock::Elapsed, this, &CompassCalibrationPage::OnClockElapsed);
}

void CompassCalibrationPage::Play() {
  progress_->setValue(0);
  stack_->setCurrentWidget(video_);
  onClock_ = false;
  clock_->Stop();
  // Set before play(), because an error reported during that call is ignored unless a run is on.
  // If it has already switched to the clock, the onClock_ test below keeps the clock from being
  // started twice.
  playing_ = true;
  player_->play();
  // A player without its service, or one that already failed on the file, never starts.
  if (playing_ && !onClock_ && PlayerFailed()) FallBackToClock();
}

void CompassCalibrationPage::Stop() {
  // Lowered before the player stops, otherwise OnStateChanged would take the stop for the video's
  // end and emit SigVideoPlayDone.
  playing_ = false;
  onClock_ = false;
  clock_->Stop();
  if (player_->state() != QMediaPlayer::StoppedState) player_->stop();
  progress_->setValue(0);
  stack_->setCurrentWidget(preview_);
}

void CompassCalibrationPage::Finish() {
  // The flags fall first here too, so the stop below does not re-enter Finish. The callers emit
  // SigVideoPlayDone afterwards, when the page is already at rest.
  playing_ = false;
  onClock_ = false;
  clock_->Stop();
  player_->stop();
  progress_->setValue(progress_->maximum());
  ShowStill();
}

void CompassCalibrationPage::ShowStill() { stack_->setCurrentWidget(preview_); }

void CompassCalibrationPage::OnStateChanged(QMediaPlayer::State state) {
  const QMetaObject& player = QMediaPlayer::staticMetaObject;
  const QMetaEnum states = player.enumerator(player.indexOfEnumerator("State"));
  qDebug().noquote().nospace() << "play state changed: " << states.valueToKey(state);
  if (!playing_ || onClock_) return;
  // A pause counts as the end just like a stop; only the playing state lets the run go on.
  if (state != QMediaPlayer::StoppedState && state != QMediaPlayer::PausedState) return;
  if (PlayerFailed()) {
    // Stopped by a failure, not by the video's end.
    FallBackToClock();
    return;
  }
  Finish();
  emit SigVideoPlayDone();
}

void CompassCalibrationPage::OnDurationChanged(qint64 duration) {
  qDebug().noquote().nospace() << "++++++++++++++++++++++++ duration: " << duration;
  duration_ = duration;
  // The duration is kept for a later fallback, but the range of a run on the clock stays put,
  // since its maximum decides when that run ends.
  if (onClock_) return;
  progress_->setRange(0, static_cast<int>(duration));
}

void CompassCalibrationPage::OnPositionChanged(qint64 position) {
  qDebug().noquote().nospace() << "position: " << position;
  if (onClock_) return;
  progress_->setValue(static_cast<int>(position));
  // Covers the video with the still at its last position; the run itself ends only with the state
  // change.
  if (position == progress_->maximum()) ShowStill();
}

void CompassCalibrationPage::OnPlayerError() {
  // Remembered even when nothing plays, so that the next Play goes to the clock directly.
  playerFailed_ = true;
  if (playing_ && !onClock_) FallBackToClock();
}

// Afterwards the player's signals no longer reach the page and its error() is disregarded, so the
// player can no longer cause a fallback by itself.
void CompassCalibrationPage::DetachPlayer() {
  player_->disconnect(this);
  playerFailed_ = false;
  detached_ = true;
}

bool CompassCalibrationPage::PlayerFailed() const {
  return playerFailed_ || (!detached_ && player_->error() != QMediaPlayer::NoError);
}

void CompassCalibrationPage::FallBackToClock() {
  qDebug().noquote() << "the instruction video cannot play:" << player_->errorString()
                     << "- timing the collection instead";
  onClock_ = true;
  ShowStill();
  // The clock runs the full length from zero, even if the video broke off halfway, so the
  // collection is not cut short.
  const qint64 length = duration_ > 0 ? duration_ : kInstructionVideoMilliseconds;
  progress_->setRange(0, static_cast<int>(length));
  progress_->setValue(0);
  clock_->Start();
}

void CompassCalibrationPage::OnClockElapsed(qint64 milliseconds) {
  if (!onClock_) return;
  const int length = progress_->maximum();
  // With a length of 30000, a tick at 29950 only moves the bar; one at 30050 is clamped to 30000
  // and ends the run.
  progress_->setValue(static_cast<int>(std::min<qint64>(milliseconds, length)));
  if (milliseconds < length) return;
  Finish();
  emit SigVideoPlayDone();
}
