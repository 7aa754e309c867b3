/*
 * Offers the plottable quantities as a two-level checkbox tree and turns clicks into curves on the
 * plot. Each child stores a key suffix, and a curve key is a joint name from the plot plus that
 * suffix. A click first aligns the check states of parent and children, then adds or removes the
 * curves of the selected joints. Joint selection is held here by row, and a row must mean the same
 * joint as in the plot's name list.
 */
#include "review/vt_data_vl_tree_widget.h"

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_curve.h"

using dataviz::Quantity;

VTDataVlTreeWidget::VTDataVlTreeWidget(VTDataVlCanvasWidget* plot, QWidget* parent)
    : QTreeWidget(parent), plot_(plot) {
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  connect(this, &QTreeWidget::itemClicked, this, &VTDataVlTreeWidget::dataItemClick);
}

void VTDataVlTreeWidget::showBvhItems() {
  // Displacement has to stay first in both lists, since checkedDisplacementKeys reads the first
  // top-level item.
  showItems({static_cast<int>(Quantity::kDisplacement), static_cast<int>(Quantity::kAngle)});
}

void VTDataVlTreeWidget::showCalculationItems() {
  showItems({static_cast<int>(Quantity::kDisplacement), static_cast<int>(Quantity::kVelocity),
             static_cast<int>(Quantity::kQuat), static_cast<int>(Quantity::kAcceleration),
             static_cast<int>(Quantity::kGyro)});
}

void VTDataVlTreeWidget::showItems(const QList<int>& quantities) {
  // Rebuilding discards the old items with their check marks, but leaves the plot's curves and the
  // joint selection alone.
  clear();
  setColumnCount(2);
  setColumnWidth(0, 150);
  setColumnWidth(1, 20);
  for (int q : quantities) {
    const auto quantity = static_cast<Quantity>(q);
    auto* top = new QTreeWidgetItem(this);
    top->setText(0, dataviz::itemText(quantity));
    top->setData(0, Qt::UserRole, kTopLevel);
    top->setCheckState(1, Qt::Unchecked);
    const QString letters =
        quantity == Quantity::kQuat ? QStringLiteral("SXYZ") : QStringLiteral("XYZ");
    for (QChar letter : letters) {
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, letter);
      child->setData(0, Qt::UserRole, kChild);
      // The suffix uses the untranslated item name, for example "@Quat" plus 'S', so keys stay
      // parseable in any display language.
      child->setData(0, kSuffixRole, dataviz::itemKey(quantity) + letter);
      child->setCheckState(1, Qt::Unchecked);
    }
  }
  expandAll();
  setWindowTitle(tr("PlotTitle"));
}

QStringList VTDataVlTreeWidget::checkedKeys() const {
  QStringList keys;
  for (int t = 0; t < topLevelItemCount(); ++t) {
    QTreeWidgetItem* top = topLevelItem(t);
    for (int c = 0; c < top->childCount(); ++c) {
      if (top->child(c)->checkState(1) == Qt::Checked) {
        keys << top->child(c)->data(0, kSuffixRole).toString();
      }
    }
  }
  return keys;
}

QStringList VTDataVlTreeWidget::checkedDisplacementKeys() const {
  QStringList keys;
  // Before the first show call there is no item to read, and the result is empty.
  if (topLevelItemCount() == 0) return keys;
  QTreeWidgetItem* top = topLevelItem(0);
  for (int c = 0; c < top->childCount(); ++c) {
    if (top->child(c)->checkState(1) == Qt::Checked) {
      keys << top->child(c)->data(0, kSuffixRole).toString();
    }
  }
  return keys;
}

void VTDataVlTreeWidget::setJointSelected(int row, bool selected) {
  // Records the flag and nothing more; curves follow when an item is next clicked. Rows outside
  // the joint table are ignored.
  if (row >= 0 && row < tlbase::kBvhJointCount) jointSelected_[row] = selected;
}

bool VTDataVlTreeWidget::isJointSelected(int row) const {
  return row >= 0 && row < tlbase::kBvhJointCount && jointSelected_[row];
}

// Changes the marks without touching curves: setCheckState does not emit itemClicked, so
// dataItemClick does not run.
void VTDataVlTreeWidget::uncheckAll() {
  for (int t = 0; t < topLevelItemCount(); ++t) {
    QTreeWidgetItem* top = topLevelItem(t);
    top->setCheckState(1, Qt::Unchecked);
    for (int c = 0; c < top->childCount(); ++c) top->child(c)->setCheckState(1, Qt::Unchecked);
  }
}

void VTDataVlTreeWidget::dataItemClick(QTreeWidgetItem* item, int /*column*/) {
  // Clicks in either column arrive here, so clicking a checked item's name asks for its curves
  // again without changing its mark.
  if (item == nullptr) return;
  syncCheckStates(item);
  updateCurves(item);
}

void VTDataVlTreeWidget::syncCheckStates(QTreeWidgetItem* item) {
  // A clicked parent passes its state down to all its children; a clicked child works upwards
  // instead.
  if (item->data(0, Qt::UserRole).toInt() == kTopLevel) {
    for (int c = 0; c < item->childCount(); ++c)
      item->child(c)->setCheckState(1, item->checkState(1));
    return;
  }
  QTreeWidgetItem* parent = item->parent();
  if (parent == nullptr) return;
  int checked = 0;
  for (int c = 0; c < parent->childCount(); ++c) {
    if (parent->child(c)->checkState(1) == Qt::Checked) ++checked;
  }
  // The parent changes only when its children agree. With two of three checked it keeps the mark
  // it had before.
  if (checked == parent->childCount()) parent->setCheckState(1, Qt::Checked);
  if (checked == 0) parent->setCheckState(1, Qt::Unchecked);
}

void VTDataVlTreeWidget::updateChild(QTreeWidgetItem* child, bool add) {
  if (plot_ == nullptr) return;
  const QStringList names = plot_->jointNames();
  const QString suffix = child->data(0, kSuffixRole).toString();
  for (int row = 0; row < names.size(); ++row) {
    // The row indexes both the name list and the selection flags; isJointSelected returns false
    // for rows beyond the joint table, so a longer name list is harmless.
    if (!isJointSelected(row)) continue;
    if (add) {
      plot_->addCurve(names[row] + suffix);
    } else {
      plot_->removeCurve(names[row] + suffix);
    }
  }
}

void VTDataVlTreeWidget::updateCurves(QTreeWidgetItem* item) {
  if (plot_ == nullptr) return;
  if (item->data(0, Qt::UserRole).toInt() == kChild) {
    updateChild(item, item->checkState(1) == Qt::Checked);
    return;
  }
  // The parent's own mark decides for all children, whatever each of them showed before the click.
  const bool add = item->checkState(1) == Qt::Checked;
  for (int c = 0; c < item->childCount(); ++c) updateChild(item->child(c), add);
}
