// The transport bar of a recording open for replay: six transport buttons (first, previous, play
// back, play, next, last), the loop button, the speed list, the current frame and the range slider
// that limits playback; above them it hosts the contact-editing widget that the UI manager hands
// out. A hidden frame ruler keeps the current frame and the selected range. Every action goes to
// the play controller; the panel follows the controller through its callback object's signals, and
// while the application captures live (running mode 1) the transport and the speed list do
// nothing. GUI thread only: the callback object's signals reach it queued.
#pragma once

#include <QWidget>

#include <memory>

#include "tlsdk/dock_panel.h"
#include "tlsdk/tl_application.h"

class PlayControllerCallBack;
namespace tlcore {
namespace solver {
class CoreSolver;
class PlayController;
}  // namespace solver
}  // namespace tlcore

class VTPlayControllerPanel : public QWidget,
                              public tlsdk::DockPanel::IDelegate,
                              public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  // Over the process-wide core solver and play controller.
  explicit VTPlayControllerPanel(QWidget* parent = nullptr);
  // Over these, which must outlive the panel.
  VTPlayControllerPanel(QWidget* parent, tlcore::solver::CoreSolver* core,
                        tlcore::solver::PlayController* controller);
  // Hands the hosted contact-editing widget back (hidden, without a parent) to its module.
  ~VTPlayControllerPanel() override;

  int lastFrame() const { return lastFrame_; }
  int rangeStart() const { return rangeStart_; }
  int rangeEnd() const { return rangeEnd_; }
  // The speed of a speed-list index; 1.0 for an index outside the list.
  static float speedOfIndex(int index);

  void onLanguageChanged() override;

 signals:
  void sig_onTranslate();

 public slots:
  void on_Button_First_clicked();
  void on_Button_Previous_clicked();
  void on_Button_Playback_clicked();
  void on_Button_Play_clicked();
  void on_Button_Next_clicked();
  void on_Button_Last_clicked();
  void on_Button_Repeat_clicked();
  void on_comboBox_Rate_currentIndexChanged(int index);

  void slotFileOpen(long totalFrame);
  void slotFileClose();
  void slotPlay();
  void slotReversePlay();
  void slotPause();
  void slotStop();
  void slotPlaying(long lPlayingPosition, long lFramesCount);
  void slotGaugeValueChanged(long frame);
  void slotRangeChanged(int low, int high);

 private:
  struct Form;

  void setupForm();
  void resetControls();
  void setupRangeSlider();
  void hostContactEditWidget();
  void registerShortcuts();
  void setTransportEnabled(bool enabled);
  void showPlayButtons(bool playing, bool playingBack);
  bool isLive() const;

  tlcore::solver::CoreSolver* core_;
  tlcore::solver::PlayController* controller_;
  std::unique_ptr<Form> form_;
  PlayControllerCallBack* callBack_ = nullptr;  // a child; deleted first
  int lastFrame_ = 0;
  int rangeStart_ = 0;
  int rangeEnd_ = 100;
};
