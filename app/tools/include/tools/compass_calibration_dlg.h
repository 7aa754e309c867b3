// The compass calibration wizard: a connection page and a calibration page shown one at a time
// over two buttons. It does no device work: it asks with its signals and shows what the
// controller passes to SetConnected, SetBeginCalibrate and SetCalibrateDone.
//
//   connection   Connect -> SigConnect ("Start" disabled until SetConnected brings sensors);
//                Start -> calibration page, SigBeginCalibrate, the video plays
//   calibration  the video ends -> SigVideoPlayDone (the still picture stays while the controller
//                fits and writes); Back -> connection page with the sensors lit, SigCancelCalibrate
// "OK" stays hidden: the controller ends the dialog.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <QVector>

class CompassCalibrationPage;
class ConnectionPage2;
class QPushButton;

class CompassCalibrationDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CompassCalibrationDlg(QWidget* parent = nullptr);

  // Connection page, reset; "Start" shown and disabled; button 1 hidden.
  void ShowConnectionPage();
  // The connection page with the joints lit; "Start" enabled only when there are any.
  void SetConnected(const QVector<int>& joints);
  // Calibration page, stopped; "Back"; "OK" hidden.
  void ShowCalibrationPage();

  ConnectionPage2* connectionPage() const { return connectionPage_; }
  CompassCalibrationPage* calibrationPage() const { return calibrationPage_; }
  QPushButton* button1() const { return button1_; }
  QPushButton* button2() const { return button2_; }

 signals:
  void SigConnect();
  void SigBeginCalibrate();
  void SigCancelCalibrate();
  void SigVideoPlayDone();

 public slots:
  void SetBeginCalibrate();
  void SetCalibrateDone();

 private slots:
  void on_pushButton_button1_clicked();
  void on_pushButton_button2_clicked();

 private:
  QPushButton* button1_;  // form: "pushButton_button1"
  QPushButton* button2_;  // form: "pushButton_button2"
  ConnectionPage2* connectionPage_;
  CompassCalibrationPage* calibrationPage_;
};
