// The editor of the export dialog's file-name cells: a line edit that commits on every keystroke
// and closes when editing finishes. No validator; the names are checked on export. GUI thread.
#pragma once

#include <QStyledItemDelegate>

class ActorItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 public slots:
  void textChanged();
  void textEdited();
};
