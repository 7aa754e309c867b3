// The key-sequence editor of the shortcut settings page. Its inner line edit is read-only; it knows
// the tree row it edits and selects that row while it has the focus.
#pragma once

#include <QKeySequenceEdit>

class QLineEdit;
class QTreeWidgetItem;

class qkeysequenceeditex : public QKeySequenceEdit {
  Q_OBJECT

 public:
  qkeysequenceeditex(const QKeySequence& sequence, QWidget* parent = nullptr);

  void setItem(QTreeWidgetItem* item) { item_ = item; }
  QTreeWidgetItem* item() const { return item_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void selectItem(bool selected);

  QLineEdit* lineEdit_ = nullptr;
  QTreeWidgetItem* item_ = nullptr;
};
