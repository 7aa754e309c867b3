// The one service through which the application informs and asks the user: modal message boxes
// (optionally with "Don't show this again.", remembered per message key), a picture box, a small
// loading animation and a counted "searching" hint over a window, and the status bar's messages
// and progress. Its boxes, overlays and status messages are the main window's unless a caller
// names another parent. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class HintSearchingSensors;
class QDialog;
class QLabel;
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

  // A 64 x 64 animation, ":/movie/resources/movie/loading.gif", over the parent (a frameless,
  // translucent tool window child of it), placed by placeLoading; with disableParent the parent is
  // disabled until hideLoading. A second show while one is up is ignored.
  void showLoading(QWidget* parent, int x, int y, bool disableParent);
  // With x or y negative: centred on the parent, its top-left corner at (width / 2 - 32,
  // height / 2 - 32) of the parent. Otherwise at (x, y) of the parent.
  void placeLoading(int x, int y);
  // Re-enables the overlay's parent and deletes the overlay; nothing when none is shown.
  void hideLoading();
  // The overlay while one is shown; null otherwise.
  QLabel* loadingOverlay() const;

  // Shows the searching hint over the parent, or only counts one more request when it is shown
  // already (this call's text, parent and style are then ignored). With disableParent the parent
  // is disabled.
  void showSearchingHint(const QString& text, QWidget* parent, bool disableParent, int style);
  // Counts one request off; with the last, re-enables the hint's parent (even when the show did
  // not disable it) and closes the hint. Nothing when none is shown.
  void hideSearchingHint();
  bool isSearchingHintShown() const;
  // The hint while one is shown; null otherwise.
  HintSearchingSensors* searchingHint() const;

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
  QPointer<QLabel> loading_;
  QPointer<HintSearchingSensors> hint_;
};
