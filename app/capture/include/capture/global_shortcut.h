// A key that acts wherever the focus is in this application: while a key sequence is set, an
// application-wide event filter turns a press of it into activated and consumes the press.
// Created with no key (Qt::Key_unknown), when it watches nothing. The capture form uses four of
// them while its modal "No data can record." box has the focus, so that a presentation remote's
// keys close that box; nothing is grabbed from the rest of the desktop. GUI thread only.
#pragma once

#include <QKeySequence>
#include <QObject>

class GlobalShortcut : public QObject {
  Q_OBJECT

 public:
  explicit GlobalShortcut(QObject* parent = nullptr);
  ~GlobalShortcut() override;

  // Qt::Key_unknown (or an empty sequence) sets no key.
  void setShortcut(const QKeySequence& key);
  QKeySequence shortcut() const { return key_; }

 signals:
  void activated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QKeySequence key_;
  bool filtering_ = false;
};
