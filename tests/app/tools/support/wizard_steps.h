// The user's steps through the radio-channel wizard while the controller runs it: each step clicks
// and waits (with a generous time-out) for the answer the controller gives.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tools/channel_widget.h"
#include "tools/connection_page.h"
#include "tools/freq_switch_dlg.h"
#include "tools/switch_freq_page.h"

namespace toolstest {

inline bool waitUntil(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 120000);
}

inline void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

inline QString currentChannelText(FreqSwitchDlg& dialog) {
  return dialog.switchPage()->findChild<QLabel*>("label_current_channel")->text();
}

// Start page "Next", then "Connect": true once the connection report enabled "Next".
inline bool connectSuit(FreqSwitchDlg& dialog) {
  click(dialog.button1());
  click(dialog.connectionPage()->connectButton());
  return waitUntil([&] { return dialog.button2()->isEnabled(); });
}

// From a connected connection page: "Next", the tile of `channel`, "Switch". Returns at once.
inline void startSwitch(FreqSwitchDlg& dialog, int channel) {
  click(dialog.button2());
  click(dialog.switchPage()->channelTile(channel));
  click(dialog.switchPage()->switchButton());
}

// Waits until the switch's answer made the dialog closable again.
inline bool switchAnswered(FreqSwitchDlg& dialog) {
  return waitUntil([&] { return dialog.IsClosable() && dialog.button2()->isEnabled(); });
}

}  // namespace toolstest
