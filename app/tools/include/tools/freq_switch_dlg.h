// The radio-channel wizard: a start page, a connection page and a switch page shown one at a time
// over two buttons. It does no device work: it asks with its signals and shows the answers the
// controller passes to ShowConnected and ShowSwitched.
//
//   start       Next -> SigShutdown, connection page    Cancel -> rejected
//   connection  Connect -> SigConnect; Next (enabled once a report came) -> switch page
//   switch      Switch -> SigSwitchChannel; Back -> connection page; OK -> accepted
//
// While it refuses to close (SetClosable(false), during a switch) neither the window's close
// button nor Escape ends it.
#pragma once

#include <QDialog>
#include <QVector>

class ConnectionPage;
class QPushButton;
class StartPage;
class SwitchFreqPage;

class FreqSwitchDlg : public QDialog {
  Q_OBJECT

 public:
  explicit FreqSwitchDlg(QWidget* parent = nullptr);

  // Start page; "Next" and "Cancel".
  void ShowStartPage();
  // Connection page with the report; "Next" enabled.
  void ShowConnected(const QVector<int>& joints, int channel);
  // Switch page with the report; "Back" and "OK".
  void ShowSwitched(const QVector<int>& joints, int channel);
  void SetClosable(bool closable);
  bool IsClosable() const { return closable_; }

  StartPage* startPage() const { return startPage_; }
  ConnectionPage* connectionPage() const { return connectionPage_; }
  SwitchFreqPage* switchPage() const { return switchPage_; }
  QPushButton* button1() const { return button1_; }
  QPushButton* button2() const { return button2_; }

 signals:
  void SigShutdown();
  void SigConnect();
  void SigSwitchChannel(int channel_index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // QDialog rejects on Escape without a close event.
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void on_pushButton_button1_clicked();
  void on_pushButton_button2_clicked();

 private:
  // Connection page, reset; "Next" disabled until a report comes.
  void ShowConnectionPage();
  void ShowPage(QWidget* page);
  bool IsShown(QWidget* page) const;

  QPushButton* button1_;  // form: "pushButton_button1"
  QPushButton* button2_;  // form: "pushButton_button2"
  StartPage* startPage_;
  ConnectionPage* connectionPage_;
  SwitchFreqPage* switchPage_;
  bool closable_ = true;
};
