// The one service through which the application informs and asks the user: modal message boxes
// (optionally with "Don't show this again.", remembered per message key), a picture box, and the
// status bar's messages and progress. Its boxes and status messages are the main window's.
// GUI thread only.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

class VTGuiManager : public QObject {
  Q_OBJECT

 public:
  explicit VTGuiManager(QObject* parent = nullptr);

  // Type 0 information (Ok), 1 question (Yes, No), 2 warning (Ok), 3 error (Ok); a null title
  // becomes the type word, a null parent the main window. Returns the pressed standard button
  // (Ok 0x400, Yes 0x4000, No 0x10000); another type shows nothing and returns 0.
  int messageBox(const QString& text, int type, const QString& title = QString(),
                 QWidget* parent = nullptr);
  // The same box with a "Don't show this again." check box. Once ticked for a key, the box is
  // skipped and answers Yes (question) or Ok.
  int messageBoxWithDontShow(const QString& key, const QString& text, int type,
                             const QString& title = QString(), QWidget* parent = nullptr);
  // Type 0: a picture with an OK button, shown without blocking (null result). Types 1 and 2:
  // modal, with the caller's buttons (2 adds "Don't show this again." stored under the picture
  // key); returns the pressed button's text, null when closed otherwise, "NOSHOW" for a type-2 box
  // the user switched off when honourDontShow is set.
  QString imageBox(const QString& picturePath, const QString& title = QString(),
                   QWidget* parent = nullptr, const QSize& size = QSize(), int type = 0,
                   const QStringList& buttons = QStringList(), const QString& key = QString(),
                   bool honourDontShow = false);

  // Level 0 message, 1 warning, 2 error; other levels show nothing.
  void showStatusMessage(const QString& text, int level, bool animate = true,
                         bool autoReset = true);
  void beginProgress();
  void endProgress();
  void setProgressValue(int value);

  // Runs a dialog modally and returns its result. Every modal box of the application goes through
  // here, so that a test can answer the boxes in place of a user.
  using ModalRunner = std::function<int(QDialog&)>;
  int execModal(QDialog& dialog);
  void setModalRunner(ModalRunner runner);

 private:
  QWidget* parentOrMainWindow(QWidget* parent) const;

  ModalRunner modalRunner_;
};
