// The compass calibration wizard's calibration page: the instruction video
// "sensor_calibration.mp4" of the program's folder, played stretched while the compass samples
// are collected, a still picture once it has ended, and a progress bar that follows the video.
//
//   stopped   still picture, progress 0
//   Play      video shown, progress follows the player's position (range: its duration)
//   the player stops or pauses while playing: Finish (still picture, full progress) and
//   SigVideoPlayDone, once; Stop returns to stopped from anywhere without the signal.
//
// A video that cannot play (no file, no media service, a format the back end lacks) would never
// end: on a player error while playing the page shows the still picture and lets a timer of the
// video's length stand in for the player (progress follows it; then Finish and SigVideoPlayDone).
// The timer is the page's PlaybackClock, which tests replace.
//
// Threads: the GUI thread only.
#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QVideoWidget;

// The instruction video's length, for the stand-in timer when the player never told it.
constexpr qint64 kInstructionVideoMilliseconds = 24000;

// The time that stands in for a video that cannot play: started with the video's length, it
// reports the milliseconds elapsed since.
class PlaybackClock : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual void Start() = 0;
  virtual void Stop() = 0;

 signals:
  void Elapsed(qint64 milliseconds);
};

// A Qt timer that reports ten times a second.
class TimerPlaybackClock : public PlaybackClock {
  Q_OBJECT

 public:
  explicit TimerPlaybackClock(QObject* parent = nullptr);
  void Start() override;
  void Stop() override;

 private:
  QTimer* timer_;
  qint64 startedAt_ = 0;  // on the monotonic clock, while started
};

class CompassCalibrationPage : public QWidget {
  Q_OBJECT

 public:
  explicit CompassCalibrationPage(QWidget* parent = nullptr);
  ~CompassCalibrationPage() override;

  void Play();
  void Stop();
  void Finish();

  // Takes the clock (the page's child from now on) in place of the one it has.
  void SetPlaybackClock(PlaybackClock* clock);
  // The instruction video's path: the program's folder joined with its name.
  static QString VideoPath();

  QMediaPlayer* player() const { return player_; }
  QVideoWidget* videoWidget() const { return video_; }
  QLabel* preview() const { return preview_; }
  QProgressBar* progressBar() const { return progress_; }
  bool IsPlaying() const { return playing_; }
  // True while the stand-in timer runs in the player's place.
  bool IsOnPlaybackClock() const { return onClock_; }
  // For tests that play the player themselves through the report slots: the player's own reports
  // no longer reach the page, and a failure it had is forgotten.
  void DetachPlayer();

 signals:
  void SigVideoPlayDone();

 public slots:
  // The player's reports (connected to it; tests drive them).
  void OnStateChanged(QMediaPlayer::State state);
  void OnDurationChanged(qint64 duration);
  void OnPositionChanged(qint64 position);
  void OnPlayerError();

 private:
  void InitPlayer();
  void ShowStill();
  // The player failed while playing: the timer plays the video's length instead.
  void FallBackToClock();
  void OnClockElapsed(qint64 milliseconds);
  bool PlayerFailed() const;

  QStackedWidget* stack_ = nullptr;  // shows the video or the still picture
  QVideoWidget* video_;              // form: "widget_video"
  QLabel* preview_;                  // form: "widget_preview"
  QProgressBar* progress_;           // form: "progressBar_progress"
  QMediaPlayer* player_ = nullptr;   // no parent: deleted by the destructor
  PlaybackClock* clock_ = nullptr;   // the page's child
  bool playing_ = false;
  bool onClock_ = false;
  bool playerFailed_ = false;  // the player reported an error, or has no media service
  bool detached_ = false;      // DetachPlayer: the player's own state is not consulted
  qint64 duration_ = 0;        // as the player reported it; 0 while unknown
};
