/*
 * Draws a status bar by hand, rolling new texts in, and keeps an HTML log that a double click
 * opens in a window. message, warning and error all end in showMessage, which moves the current
 * text to the previous one, starts the timers and logs the line. timerEvent then counts step_ down
 * to 0 and, once the reset delay is over, rolls in "Ready". paintEvent derives the picture from
 * the texts, levels and step_ alone.
 */
#include "host/vt_status_bar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimerEvent>

namespace {

// Indexed by level: 0 message, 1 warning, 2 error.
const char* const kIconPaths[] = {":/pic/resources/pic/info.png", ":/pic/resources/pic/warning.png",
                                  ":/pic/resources/pic/Error.png"};

// Keeps the icon index in range: level 5 or -1 falls back to 0, in line with the default colour in
// levelColour.
int clampLevel(int level) { return level >= 0 && level < 3 ? level : 0; }

}  // namespace

LogDlg::LogDlg(QWidget* parent) : QDialog(parent) {
  // Closing the window deletes it, so the status bar has to drop its pointer when finished
  // arrives.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setObjectName("LogDlg");
  resize(750, 327);
  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);
  log_ = new QTextEdit(this);
  log_->setObjectName("log");
  log_->setReadOnly(true);
  log_->setFrameShape(QFrame::NoFrame);
  log_->setLineWidth(0);
  grid->addWidget(log_, 0, 0);
  setWindowTitle(tr("Details"));
}

void LogDlg::onHtmlLog(QString log) {
  // Inserting happens at the cursor, which a click by the user may have moved, so it goes to the
  // end first. Moving it again afterwards brings the new line into view.
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText("\n");
  log_->insertHtml(log);
  log_->moveCursor(QTextCursor::End);
}

VTStatusBar::VTStatusBar(QWidget* parent) : QStatusBar(parent) {
  // Timers are started and stopped only through these two functions, so setTimerSource can swap
  // them. Ids they return are compared in timerEvent, and 0 stands for no timer running.
  timers_.start = [this](int intervalMs) { return startTimer(intervalMs); };
  timers_.stop = [this](int id) { killTimer(id); };
  progressBar_ = new QProgressBar(this);
  progressBar_->setAlignment(Qt::AlignCenter);
  progressBar_->setStyleSheet(
      "QProgressBar{border-radius:2px;background:rgb(43, 47, 51);    }"
      "QProgressBar::chunk{background-color: rgb(88, 96, 106);}");
  progressBar_->setMaximumHeight(16);
  progressBar_->setMaximumWidth(256);
  progressBar_->setValue(100);
  addPermanentWidget(progressBar_);
  progressBar_->hide();
  // An empty label added last holds the progress bar 10 pixels off the right end.
  auto* margin = new QLabel(this);
  margin->setFixedWidth(10);
  addPermanentWidget(margin);
  setSizeGripEnabled(false);
  connect(this, &QStatusBar::messageChanged, this, &VTStatusBar::onMessageChanged);
  currentText_ = tr("Ready");
  for (int level = 0; level < 3; ++level) icons_[level] = QPixmap(kIconPaths[level]);
}

void VTStatusBar::setTimerSource(TimerSource source) { timers_ = std::move(source); }

QColor VTStatusBar::levelColour(int level) const {
  switch (level) {
    case 1:
      return QColor(255, 255, 0);
    case 2:
      return QColor(255, 0, 0);
    default:
      return palette().color(QPalette::WindowText);
  }
}

// The text is escaped so that "<b>" shows as typed, and joined after the arg() calls so that a
// "%1" inside it is not replaced. An error line starts with "color:rgb(255,0,0)".
QString VTStatusBar::logLine(const QString& text, int level) const {
  const QColor colour = levelColour(level);
  return QString("<div style=\"color:rgb(%1,%2,%3)\">")
             .arg(colour.red())
             .arg(colour.green())
             .arg(colour.blue()) +
         text.toHtmlEscaped() + "</div><br>";
}

const QPixmap& VTStatusBar::levelIcon(int level) const { return icons_[clampLevel(level)]; }

void VTStatusBar::message(const QString& msg, bool bAnimation, bool bAutoReset) {
  showMessage(msg, 0, bAnimation, bAutoReset, kMessageIntervalMs);
}

void VTStatusBar::warning(const QString& msg, bool bAnimation, bool bAutoReset) {
  showMessage(tr("Warning: ") + msg, 1, bAnimation, bAutoReset, kMessageIntervalMs);
}

void VTStatusBar::error(const QString& msg, bool bAnimation, bool bAutoReset) {
  showMessage(tr("Error: ") + msg, 2, bAnimation, bAutoReset, kMessageIntervalMs);
}

void VTStatusBar::onMessageChanged(QString msg) {
  // Texts set through QStatusBar itself arrive here and join the bar's own display and log. An
  // empty text only means the base class cleared its message, so it is ignored.
  if (!msg.isEmpty()) showMessage(msg, 0, true, true, kMessageIntervalMs);
}

void VTStatusBar::beginProgress() {
  progressBar_->setValue(0);
  progressBar_->show();
}

void VTStatusBar::setProgressValue(int value) { progressBar_->setValue(value); }

void VTStatusBar::endProgress() { progressBar_->hide(); }

void VTStatusBar::startAnimation(int intervalMs) {
  step_ = kAnimationSteps;
  // The old timer must stop before its id is overwritten; otherwise it would go on firing with an
  // id timerEvent no longer knows.
  if (animationTimer_ != 0) timers_.stop(animationTimer_);
  animationTimer_ = timers_.start(intervalMs);
}

void VTStatusBar::showMessage(const QString& text, int level, bool animate, bool autoReset,
                              int intervalMs) {
  // Saved before being overwritten, since paintEvent draws the outgoing row from these two.
  previousText_ = currentText_;
  previousLevel_ = currentLevel_;
  currentText_ = text;
  currentLevel_ = level;
  if (animate) {
    startAnimation(intervalMs);
    // Restarting the timer counts the delay from the newest message. Without animation, autoReset
    // has no effect.
    if (autoReset) {
      if (resetTimer_ != 0) timers_.stop(resetTimer_);
      resetTimer_ = timers_.start(kResetDelayMs);
    }
  } else {
    // A reset armed by an earlier animated message keeps running.
    step_ = 0;
    // Draws at once instead of waiting for the event loop. An animation timer still running ends
    // at its next tick, as step_ falls below 1.
    repaint();
  }
  appendLog(currentText_, currentLevel_);
}

void VTStatusBar::appendLog(const QString& text, int level) {
  const QString line = logLine(text, level);
  // log_ holds the whole history for a window opened later, while the signal feeds one that is
  // already open.
  log_ += line;
  emit htmlLogAdded(line);
}

void VTStatusBar::timerEvent(QTimerEvent* event) {
  if (event->timerId() != 0 && event->timerId() == animationTimer_) {
    // From step_ 3 the ticks give 2, 1 and 0, and the timer stops at 0. The update below still
    // runs then, so the text is drawn in its resting place.
    if (--step_ < 1) {
      step_ = 0;
      timers_.stop(animationTimer_);
      animationTimer_ = 0;
    }
    update();
  } else if (event->timerId() != 0 && event->timerId() == resetTimer_) {
    // Stopped by hand because these timers repeat; "Ready" should roll in once. It bypasses
    // showMessage, so no new reset is armed, but it is still logged.
    timers_.stop(resetTimer_);
    resetTimer_ = 0;
    previousText_ = currentText_;
    previousLevel_ = currentLevel_;
    currentText_ = tr("Ready");
    currentLevel_ = 0;
    startAnimation(kReadyIntervalMs);
    appendLog(currentText_, currentLevel_);
  } else {
    QStatusBar::timerEvent(event);
  }
}

void VTStatusBar::drawRow(QPainter& painter, const QRect& row, const QString& text, int level) {
  const QPixmap& icon = levelIcon(level);
  painter.drawPixmap(row.topLeft(), icon);
  painter.setPen(levelColour(level));
  painter.drawText(row.adjusted(icon.width() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

// The bar draws everything itself: a line along its top, then the current row; while a text rolls
// in, the current row comes down from above and the previous one leaves below.
void VTStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(34, 37, 40));
  painter.drawLine(rect().topLeft(), rect().topRight());
  const QRect area = rect().adjusted(4, 0, 0, 0);
  if (step_ <= 0) {
    drawRow(painter, area, currentText_, currentLevel_);
    return;
  }
  // With a bar 20 pixels high and step_ at 5, the current row starts at -5 and the previous one at
  // 15, so the two stay joined while moving down.
  const QRect current = area.translated(0, -step_);
  drawRow(painter, current, currentText_, currentLevel_);
  drawRow(painter, current.translated(0, current.height()), previousText_, previousLevel_);
}

void VTStatusBar::mouseDoubleClickEvent(QMouseEvent*) {
  // One log window at a time; further double clicks do nothing until it is closed.
  if (logWindow_) return;
  auto* window = new LogDlg(this);
  // The history is loaded before the signal is connected, so later lines are appended after it and
  // none appears twice.
  window->logView()->setHtml(log_);
  connect(this, &VTStatusBar::htmlLogAdded, window, &LogDlg::onHtmlLog);
  // Clearing the pointer lets the next double click open a fresh window.
  connect(window, &QDialog::finished, this, [this] { logWindow_ = nullptr; });
  logWindow_ = window;
  window->show();
}
