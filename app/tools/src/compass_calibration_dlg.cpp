/*
 * Switches between a connection page and a calibration page that share one layout, and turns
 * button clicks into signals for whoever runs the device. Button2 leads from the connection page
 * to the calibration page and starts a pass; button1 leads back and cancels it. Both pages exist
 * for the dialog's whole life, and which one is hidden serves as the dialog's state.
 */
#include "tools/compass_calibration_dlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tools/compass_calibration_page.h"
#include "tools/connection_page2.h"

namespace {

// The dialog's form: the page area over the button bar, its texts in the form's own context.
struct CompassCalibrationDlgForm {
  QWidget* page = nullptr;
  QVBoxLayout* pageLayout = nullptr;
  QPushButton* button1 = nullptr;
  QPushButton* button2 = nullptr;

  // Each widget gets a parent below the dialog, so the form struct itself can be a temporary in
  // the constructor.
  void setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("CompassCalibrationDlg"));
    dialog->setFixedSize(533, 390);
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(0);
    layout->setContentsMargins(9, 9, 9, 0);
    page = new QWidget(dialog);
    page->setObjectName(QStringLiteral("widget_page"));
    page->setStyleSheet(
        QStringLiteral("QWidget#widget_page{\nborder-style: solid;\nborder-width: "
                       "1px;\nborder-color: #21252a;\n}"));
    pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(page, 1);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("widget_button_panel"));
    panel->setFixedHeight(48);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addItem(new QSpacerItem(238, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    button1 =
        new QPushButton(QCoreApplication::translate("CompassCalibrationDlg", "button1"), panel);
    // connectSlotsByName pairs this name with on_pushButton_button1_clicked. Changing one without
    // the other still compiles, but the click no longer arrives.
    button1->setObjectName(QStringLiteral("pushButton_button1"));
    button1->setFixedSize(80, 24);
    buttons->addWidget(button1);
    button2 =
        new QPushButton(QCoreApplication::translate("CompassCalibrationDlg", "button2"), panel);
    button2->setObjectName(QStringLiteral("pushButton_button2"));
    button2->setFixedSize(80, 24);
    buttons->addWidget(button2);
    layout->addWidget(panel);

    dialog->setWindowTitle(
        QCoreApplication::translate("CompassCalibrationDlg", "Compass Calibration"));
  }
};

}  // namespace

CompassCalibrationDlg::CompassCalibrationDlg(QWidget* parent) : QDialog(parent) {
  CompassCalibrationDlgForm form;
  form.setupUi(this);
  button1_ = form.button1;
  button2_ = form.button2;
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  connectionPage_ = new ConnectionPage2(form.page);
  form.pageLayout->addWidget(connectionPage_);
  connect(connectionPage_, &ConnectionPage2::SigConnect, this, [this] {
    // Blocks Start while a connection is being made; SetConnected enables it again once there are
    // joints.
    button2_->setEnabled(false);
    emit SigConnect();
  });
  calibrationPage_ = new CompassCalibrationPage(form.page);
  form.pageLayout->addWidget(calibrationPage_);
  connect(calibrationPage_, &CompassCalibrationPage::SigVideoPlayDone, this,
          &CompassCalibrationDlg::SigVideoPlayDone);
  calibrationPage_->hide();
  // Searches the children by object name, so it has to come after setupUi has created and named
  // the buttons.
  QMetaObject::connectSlotsByName(this);
  ShowConnectionPage();
}

void CompassCalibrationDlg::ShowConnectionPage() {
  calibrationPage_->hide();
  connectionPage_->show();
  connectionPage_->Reset();
  button1_->setVisible(false);
  button2_->setVisible(true);
  button2_->setText(tr("Start"));
  button2_->setEnabled(false);
}

// Starts from a reset page each time, so an empty list leaves Start disabled and a list such as
// {0, 4} enables it.
void CompassCalibrationDlg::SetConnected(const QVector<int>& joints) {
  ShowConnectionPage();
  if (joints.isEmpty()) return;
  button2_->setEnabled(true);
  connectionPage_->SetConnected(joints);
}

// Leaves the page on its still picture with progress at zero. Playback is started separately by
// the caller.
void CompassCalibrationDlg::ShowCalibrationPage() {
  calibrationPage_->show();
  calibrationPage_->Stop();
  connectionPage_->hide();
  button1_->setVisible(true);
  button1_->setEnabled(true);
  button1_->setText(tr("Back"));
  button2_->setVisible(false);
  button2_->setText(tr("OK"));
  button2_->setEnabled(false);
}

void CompassCalibrationDlg::SetBeginCalibrate() { calibrationPage_->Play(); }

void CompassCalibrationDlg::SetCalibrateDone() { button2_->setEnabled(true); }

void CompassCalibrationDlg::on_pushButton_button1_clicked() {
  // isHidden() reads the page's own flag, not whether the dialog is on screen, so the check also
  // holds while the dialog is not shown.
  if (!connectionPage_->isHidden() || calibrationPage_->isHidden()) return;
  // The video stops without SigVideoPlayDone.
  calibrationPage_->Stop();
  // Read before ShowConnectionPage resets the page, then handed back, so that Start works again
  // without a new connection.
  const QVector<int> joints = connectionPage_->ConnectedJoints();
  ShowConnectionPage();
  if (!joints.isEmpty()) {
    button2_->setEnabled(true);
    connectionPage_->SetConnected(joints);
  }
  // Sent last, when the connection page is already back in place.
  emit SigCancelCalibrate();
}

void CompassCalibrationDlg::on_pushButton_button2_clicked() {
  if (!connectionPage_->isHidden()) {
    ShowCalibrationPage();
    // The collection is requested before the video starts, because the video's end is the signal
    // that finishes it.
    emit SigBeginCalibrate();
    calibrationPage_->Play();
  } else if (!calibrationPage_->isHidden()) {
    accept();
  }
}
