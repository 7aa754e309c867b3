/*
 * Keeps the selection of a tree row in step with the editor's focus, through one event filter on
 * the editor and its inner line edit.
 */
#include "widgets/qkeysequenceeditex.h"

#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTreeWidgetItem>

qkeysequenceeditex::qkeysequenceeditex(const QKeySequence& sequence, QWidget* parent)
    : QKeySequenceEdit(sequence, parent) {
  if (QLayout* inner = layout()) inner->setContentsMargins(1, 1, 1, 1);
  lineEdit_ = findChild<QLineEdit*>();
  if (lineEdit_) {
    lineEdit_->setReadOnly(true);
    lineEdit_->setFocusPolicy(Qt::ClickFocus);
    lineEdit_->installEventFilter(this);
  }
  installEventFilter(this);
  setMouseTracking(false);
  setAttribute(Qt::WA_Hover);
}

void qkeysequenceeditex::selectItem(bool selected) {
  // An item that is in no tree is left alone.
  if (item_ && item_->treeWidget()) item_->setSelected(selected);
}

// The editor hands its focus to the inner line edit, so focus changes are watched on both.
bool qkeysequenceeditex::eventFilter(QObject* watched, QEvent* event) {
  const bool own = watched == this || (lineEdit_ && watched == lineEdit_);
  if (own) {
    switch (event->type()) {
      case QEvent::FocusOut:
        if (lineEdit_) lineEdit_->deselect();
        selectItem(false);
        break;
      case QEvent::FocusIn:
        selectItem(true);
        break;
      case QEvent::MouseButtonPress:
        // A press selects the row even when the line edit already has the focus and no FocusIn
        // follows.
        if (watched == lineEdit_) selectItem(true);
        break;
      default:
        break;
    }
  }
  // The events watched here are passed on, so the base class still handles them.
  return QKeySequenceEdit::eventFilter(watched, event);
}
