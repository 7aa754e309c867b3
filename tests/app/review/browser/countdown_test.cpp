// The count-down confirmation: the Cancel button counts from 15 to 0 as the dialog's own timer
// events arrive (delivered here, not waited for), 0 rejects, Confirm accepts, closing rejects,
// and the check box keeps its state after exec.
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>

#include "review/delete_tip_dialog.h"

namespace {

// Runs the dialog; once its loop runs, the action plays the user.
int runWith(DeleteTipDialog& dialog, std::function<void()> action) {
  QMetaObject::invokeMethod(&dialog, std::move(action), Qt::QueuedConnection);
  return dialog.exec();
}

void tick(DeleteTipDialog& dialog) {
  QTimerEvent event(dialog.countdownTimerId());
  QCoreApplication::sendEvent(&dialog, &event);
}

TEST(CountDown, CancelCountsTo0ThenTheDialogRejects) {
  DeleteTipDialog dialog;
  EXPECT_EQ(dialog.cancelButton()->text(), "Cancel(15)");
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  QStringList seen;
  bool visibleAtOne = false;
  const int result = runWith(dialog, [&] {
    // A timer event of another timer changes nothing.
    QTimerEvent foreign(dialog.countdownTimerId() + 1000);
    QCoreApplication::sendEvent(&dialog, &foreign);
    while (dialog.countdownTimerId() != 0) {
      tick(dialog);
      seen << dialog.cancelButton()->text();
      if (dialog.remainingCount() == 1) visibleAtOne = dialog.isVisible();
    }
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(visibleAtOne);
  QStringList expected;
  for (int n = 14; n >= 0; --n) expected << QString("Cancel(%1)").arg(n);
  EXPECT_EQ(seen, expected);
}

TEST(CountDown, TheAnswers) {
  struct Case {
    const char* what;
    bool check;
    int ticks;
    std::function<void(DeleteTipDialog&)> answer;
    int result;
  } cases[] = {
      {"Confirm at once", false, 0, [](DeleteTipDialog& d) { d.confirmButton()->click(); },
       QDialog::Accepted},
      {"Confirm late, box checked", true, 13,
       [](DeleteTipDialog& d) { d.confirmButton()->click(); }, QDialog::Accepted},
      {"Cancel, box checked", true, 3, [](DeleteTipDialog& d) { d.cancelButton()->click(); },
       QDialog::Rejected},
      {"closing the window", false, 1, [](DeleteTipDialog& d) { d.close(); }, QDialog::Rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteTipDialog dialog;
    dialog.setTip("<p align='center'>Remove the file forever?</p>");
    const int result = runWith(dialog, [&] {
      if (c.check) dialog.dontShowAgainBox()->setChecked(true);
      for (int i = 0; i < c.ticks; ++i) tick(dialog);
      c.answer(dialog);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.isDontShowAgainChecked(), c.check);
    EXPECT_EQ(dialog.cancelButton()->text(), QString("Cancel(%1)").arg(15 - c.ticks));
  }
}

}  // namespace
