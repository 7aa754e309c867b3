/*
 * Walks the user through three pages stacked in one layout, with two buttons whose texts,
 * visibility and actions depend on the page that is shown. The dialog does no device work: it
 * emits SigShutdown, SigConnect and SigSwitchChannel, and ShowConnected or ShowSwitched is to be
 * called with the outcome. Buttons that a request disables stay so until a Show call enables them
 * again. Joints and channel travel between pages as arguments, which the button slots read back
 * from the page being left.
 */
#include "tools/freq_switch_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tools/connection_page.h"
#include "tools/start_page.h"
#include "tools/switch_freq_page.h"

namespace {

// The dialog's form "FreqSwithDlg": the page area over the button bar. Its texts are translated in
// the form's own context.
struct FreqSwithDlgForm {
  QWidget* page = nullptr;
  QVBoxLayout* pageLayout = nullptr;
  QPushButton* button1 = nullptr;
  QPushButton* button2 = nullptr;

  void setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("FreqSwithDlg"));
    dialog->setFixedSize(533, 386);
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(0);
    layout->setContentsMargins(9, 9, 9, 0);
    page = new QWidget(dialog);
    page->setObjectName(QStringLiteral("widget_page"));
    page->setStyleSheet(
        QStringLiteral("QWidget#widget_page{\nborder-style: solid;\nborder-width: "
                       "1px;\nborder-color: #21252a;\n}"));
    pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(1, 1, 0, 0);
    // The stretch gives the page what the fixed parts leave: 386 less the top margin of 9 and the
    // panel's 48 is 329 pixels in height.
    layout->addWidget(page, 1);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("widget_button_panel"));
    panel->setFixedHeight(48);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addItem(new QSpacerItem(238, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    button1 = new QPushButton(panel);
    button1->setObjectName(QStringLiteral("pushButton_button1"));
    button1->setFixedSize(80, 24);
    buttons->addWidget(button1);
    button2 = new QPushButton(panel);
    button2->setObjectName(QStringLiteral("pushButton_button2"));
    button2->setFixedSize(80, 24);
    buttons->addWidget(button2);
    layout->addWidget(panel);

    dialog->setWindowTitle(QCoreApplication::translate("FreqSwithDlg", "Set Channel"));
  }
};

}  // namespace

FreqSwitchDlg::FreqSwitchDlg(QWidget* parent) : QDialog(parent) {
  // The form lives only during construction; its widgets belong to the dialog through their Qt
  // parents, and just the two button pointers are kept for later.
  FreqSwithDlgForm form;
  form.setupUi(this);
  button1_ = form.button1;
  button2_ = form.button2;
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  startPage_ = new StartPage(form.page);
  connectionPage_ = new ConnectionPage(form.page);
  switchPage_ = new SwitchFreqPage(form.page);
  for (QWidget* page : {static_cast<QWidget*>(startPage_), static_cast<QWidget*>(connectionPage_),
                        static_cast<QWidget*>(switchPage_)}) {
    form.pageLayout->addWidget(page);
  }
  // Binds the clicked slots by object name, so setupUi must have named the buttons before this.
  QMetaObject::connectSlotsByName(this);

  connect(connectionPage_, &ConnectionPage::SigConnect, this, [this] {
    // Blocks Next until ShowConnected reports a connection.
    button2_->setEnabled(false);
    emit SigConnect();
  });
  connect(switchPage_, &SwitchFreqPage::SigSwitchChannel, this, [this](int channelIndex) {
    // Both buttons are blocked while the switch runs; ShowSwitched enables them again.
    button1_->setEnabled(false);
    button2_->setEnabled(false);
    emit SigSwitchChannel(channelIndex);
  });
  ShowStartPage();
}

void FreqSwitchDlg::ShowPage(QWidget* page) {
  for (QWidget* each : {static_cast<QWidget*>(startPage_), static_cast<QWidget*>(connectionPage_),
                        static_cast<QWidget*>(switchPage_)}) {
    each->setVisible(each == page);
  }
}

// Asks isHidden, not isVisible: a page counts as shown by its own flag even while the dialog
// itself is not on screen.
bool FreqSwitchDlg::IsShown(QWidget* page) const { return !page->isHidden(); }

void FreqSwitchDlg::ShowStartPage() {
  ShowPage(startPage_);
  button1_->setVisible(true);
  button1_->setText(tr("Next"));
  button2_->setVisible(true);
  button2_->setText(tr("Cancel"));
  button2_->setEnabled(true);
}

void FreqSwitchDlg::ShowConnectionPage() {
  connectionPage_->Reset();
  ShowPage(connectionPage_);
  button1_->setVisible(false);
  button2_->setVisible(true);
  button2_->setText(tr("Next"));
  button2_->setEnabled(false);
}

void FreqSwitchDlg::ShowConnected(const QVector<int>& joints, int channel) {
  connectionPage_->SetConnected(joints, channel);
  ShowPage(connectionPage_);
  button1_->setVisible(false);
  button2_->setVisible(true);
  button2_->setText(tr("Next"));
  button2_->setEnabled(true);
}

void FreqSwitchDlg::ShowSwitched(const QVector<int>& joints, int channel) {
  switchPage_->SetConnected(joints, channel);
  ShowPage(switchPage_);
  button1_->setVisible(true);
  button1_->setText(tr("Back"));
  button1_->setEnabled(true);
  button2_->setVisible(true);
  button2_->setText(tr("OK"));
  button2_->setEnabled(true);
}

void FreqSwitchDlg::SetClosable(bool closable) { closable_ = closable; }

void FreqSwitchDlg::on_pushButton_button1_clicked() {
  if (IsShown(startPage_)) {
    // Directly connected receivers run to their end before the page changes.
    emit SigShutdown();
    ShowConnectionPage();
  } else if (IsShown(switchPage_)) {
    // Going back keeps the joints and the channel, so Next is enabled at once without a new
    // connection.
    ShowConnected(switchPage_->ConnectedJoints(), switchPage_->CurrentChannel());
  }
}

void FreqSwitchDlg::on_pushButton_button2_clicked() {
  if (IsShown(startPage_)) {
    reject();
  } else if (IsShown(connectionPage_)) {
    ShowSwitched(connectionPage_->ConnectedJoints(), connectionPage_->Channel());
  } else if (IsShown(switchPage_)) {
    accept();
  }
}

void FreqSwitchDlg::closeEvent(QCloseEvent* event) {
  if (!closable_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// QDialog turns Escape into reject(), which need not pass through closeEvent, so the key is
// swallowed here as well while closing is barred.
void FreqSwitchDlg::keyPressEvent(QKeyEvent* event) {
  if (!closable_ && event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
