/*
 * Edits a cell through a line edit whose signals drive the commit and the close. The slots find
 * the editor through sender(), so they do nothing when called directly. The view answers
 * commitData by calling setModelData, which stores the text under both the display and the edit
 * role.
 */
#include "export/actor_item_delegate.h"

#include <QLineEdit>

QWidget* ActorItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& /*index*/) const {
  auto* editor = new QLineEdit(parent);
  const QRect& rect = option.rect;
  // QRect::right() is left + width - 1, hence the + 1: edges 10 and 109 give a width of 100.
  editor->resize(rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1);
  connect(editor, &QLineEdit::textChanged, this, &ActorItemDelegate::textChanged);
  connect(editor, &QLineEdit::editingFinished, this, &ActorItemDelegate::textEdited);
  return editor;
}

void ActorItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(index.data(Qt::DisplayRole).toString());
  }
}

void ActorItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr) return;
  model->setData(index, line->text(), Qt::DisplayRole);
  model->setData(index, line->text(), Qt::EditRole);
}

void ActorItemDelegate::textChanged() {
  if (auto* editor = qobject_cast<QWidget*>(sender())) emit commitData(editor);
}

void ActorItemDelegate::textEdited() {
  if (auto* editor = qobject_cast<QWidget*>(sender())) emit closeEditor(editor);
}
