// The events Qt delivers to a model view's viewport when the user drags over it, drops on it or
// starts a drag from one of its markers, made by the test.
#pragma once

#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QMouseEvent>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"

namespace modelviewtest {

// Where the centre of a bone node is drawn, in viewport pixels.
inline QPoint centreOf(ModelView& view, int id) {
  return view.mapFromScene(view.boneNode(id)->sceneBoundingRect().center());
}

// Enters the view and moves to pos carrying text; whether the view would take a drop there.
inline bool dragTo(QGraphicsView& view, const QPoint& pos, const QString& text) {
  QMimeData mime;
  mime.setText(text);
  QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &enter);
  QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &move);
  return move.isAccepted();
}

// A drop of text at pos, after the drag has entered and moved there.
inline void dropAt(QGraphicsView& view, const QPoint& pos, const QString& text) {
  dragTo(view, pos, text);
  QMimeData mime;
  mime.setText(text);
  QDropEvent drop(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &drop);
}

// A left press on the node with id and a move away from it: the user starting a drag. The drag
// the node starts, if any, is the viewport's child until Qt deletes it.
inline void pressAndMove(ModelView& view, int id) {
  const QPoint from = centreOf(view, id);
  const QPoint to = from + QPoint(15, 15);
  QMouseEvent press(QEvent::MouseButtonPress, from, view.viewport()->mapToGlobal(from),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &press);
  QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, view.viewport()->mapToGlobal(to),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &release);
}

// The drags the view's markers started that Qt has not deleted yet.
inline QList<QDrag*> startedDrags(ModelView& view) {
  return view.viewport()->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace modelviewtest
