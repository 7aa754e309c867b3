// The data visualiser's quantity tree: one top-level item per quantity of the port (checkable),
// one child per component; a child carries its key suffix ("@AngleX", untranslated) under
// Qt::UserRole + 1. It also keeps which joint rows are selected, and adds or removes the curves of
// the selected joints as the user checks quantities. GUI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <array>

#include "review/vt_data_vl_canvas_widget.h"
#include "tlbase/joint_tables.h"

class VTDataVlTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  static constexpr int kTopLevel = 0;
  static constexpr int kChild = 1;
  static constexpr int kSuffixRole = Qt::UserRole + 1;

  VTDataVlTreeWidget(VTDataVlCanvasWidget* plot, QWidget* parent);

  void showBvhItems();
  void showCalculationItems();
  // The key suffixes of all checked children, items in order and children in order.
  QStringList checkedKeys() const;
  // The same for the first top-level item (displacement) alone.
  QStringList checkedDisplacementKeys() const;
  void setJointSelected(int row, bool selected);
  bool isJointSelected(int row) const;
  void uncheckAll();
  // The top-level item of that index, for tests; null past the end.
  QTreeWidgetItem* item(int top) const { return topLevelItem(top); }

 public slots:
  void dataItemClick(QTreeWidgetItem* item, int column);

 private:
  void showItems(const QList<int>& quantities);
  void syncCheckStates(QTreeWidgetItem* item);
  void updateCurves(QTreeWidgetItem* item);
  void updateChild(QTreeWidgetItem* child, bool add);

  QPointer<VTDataVlCanvasWidget> plot_;
  std::array<bool, tlbase::kBvhJointCount> jointSelected_{};
};
