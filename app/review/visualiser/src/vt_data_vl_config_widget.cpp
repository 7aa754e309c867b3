/*
 * The column turns the user's choices into curves on the plot and decides which listener feeds
 * them. A joint ticked in the table combines with the components checked in the tree to form curve
 * keys, which are added to or removed from the plot. Table rows, the plot's joint names and the
 * tree's selection flags share one index, so the names must be set on the plot before
 * refreshJointTable runs. The plot may be destroyed first; plot_ and parser_ then become null,
 * which is why the methods test them.
 */
#include "review/vt_data_vl_config_widget.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

#include "review/bone_display_name.h"
#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_curve.h"
#include "review/vt_data_vl_delegate.h"
#include "review/vt_data_vl_tree_widget.h"

namespace ts = tlcore::solver;

VTDataVlConfigWidget::VTDataVlConfigWidget(VTDataVlCanvasWidget* plot, ts::ActorsManager* actors,
                                           ts::OutputPipe* pipe, ts::OutputSettings* settings,
                                           QWidget* parent)
    : QScrollArea(parent), actors_(actors), pipe_(pipe), settings_(settings), plot_(plot) {
  parser_ = new VTDataVlDelegate(plot_);
  // The order is read once here because the delegate call reports only later changes.
  if (settings_ != nullptr) parser_->setRotationOrder(settings_->GetRotationOrder());
  if (pipe_ != nullptr) {
    bvhListener_ = pipe_->CreateListener(0);
    bvhListener_->SetBvhDataHandler(
        [parser = parser_.data()](const _tagBVH_PIPE_DATA_FRAME* frame, int size) {
          parser->plotBvhFrame(frame, size);
        });
    calcListener_ = pipe_->CreateListener(0);
    calcListener_->SetCalculationDataHandler(
        [parser = parser_.data()](const _tagQVX_PIPE_DATA_FRAME* frame, int size) {
          parser->plotCalculationFrame(frame, size);
        });
    // The column opens on the BVH port, which is also the parser's initial port, so the
    // calculation listener starts paused.
    calcListener_->SetPaused(true);
  }
  if (settings_ != nullptr) settings_->AddDelegate(this);
  // A plot that goes first takes the parser with it: no frame may reach them from then on.
  connect(plot_, &QObject::destroyed, this, [this] {
    dropListeners();
    parser_ = nullptr;
    plot_ = nullptr;
  });

  auto* container = new QWidget;
  container->setMinimumWidth(270);
  container->setGeometry(0, 0, 270, 600);
  dataType_ = new QGroupBox(tr("Data Type"), container);
  dataType_->setGeometry(10, 10, 230, 45);
  bvh_ = new QRadioButton(tr("BVH"), dataType_);
  bvh_->setGeometry(10, 10, 100, 25);
  bvh_->setChecked(true);
  calculation_ = new QRadioButton(tr("Calculation"), dataType_);
  calculation_->setGeometry(110, 10, 120, 25);
  curveMode_ = new QGroupBox(tr("Curve Mode"), container);
  curveMode_->setGeometry(10, 65, 230, 45);
  fixed_ = new QRadioButton(tr("Fixed Mode"), curveMode_);
  fixed_->setGeometry(10, 10, 100, 25);
  adaptive_ = new QRadioButton(tr("Adaptive Mode"), curveMode_);
  adaptive_->setGeometry(110, 10, 120, 25);
  adaptive_->setChecked(true);
  settingsGroup_ = new QGroupBox(tr("Settings"), container);
  settingsGroup_->setGeometry(10, 120, 230, 200);
  table_ = new QTableWidget(settingsGroup_);
  table_->setGeometry(10, 20, 210, 180);
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  // This stops text editing only; the check boxes in the second column can still be toggled by a
  // click.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setMaximumHeight(170);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  plotting_ = new QGroupBox(tr("Plotting properties"), container);
  plotting_->setGeometry(10, 330, 230, 180);
  tree_ = new VTDataVlTreeWidget(plot_, plotting_);
  tree_->setGeometry(10, 30, 210, 140);
  tree_->showBvhItems();
  unit_ = new QLabel(tr("Displacement:cm\nAngle:degree"), container);
  unit_->setGeometry(10, 510, 230, 100);
  setWidget(container);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMinimumWidth(270);
  setMaximumWidth(270);

  // Connected after the initial setChecked calls, so building the column switches neither port nor
  // scale mode. The initial buttons already match the defaults of the parser and the plot.
  connect(bvh_, &QRadioButton::toggled, this, &VTDataVlConfigWidget::bvhDataPortClick);
  connect(calculation_, &QRadioButton::toggled, this,
          &VTDataVlConfigWidget::calculationDataPortClick);
  connect(adaptive_, &QRadioButton::toggled, this, &VTDataVlConfigWidget::selfAdaptionModeClick);
  connect(fixed_, &QRadioButton::toggled, this, &VTDataVlConfigWidget::fixedModeClick);
  connect(table_, &QTableWidget::cellClicked, this, &VTDataVlConfigWidget::dataItemClick);
  refreshJointTable();
  // Registered last because a change to no actor goes through resetSelection, which uses table_
  // and tree_ without testing them.
  if (actors_ != nullptr) actors_->AddDelegate(this);
}

VTDataVlConfigWidget::~VTDataVlConfigWidget() {
  if (settings_ != nullptr) settings_->RemoveDelegate(this);
  if (actors_ != nullptr) actors_->RemoveDelegate(this);
  // The listeners go before the parser, whose address their handlers hold.
  dropListeners();
  // The parser is a child of the plot and would otherwise live on with it. If the plot went first,
  // the pointer is already null and the delete does nothing.
  delete parser_;
}

void VTDataVlConfigWidget::dropListeners() {
  if (pipe_ != nullptr) {
    // Once destroyed, no handler of the listener runs: the parser and the plot may go.
    pipe_->DestroyListener(bvhListener_);
    pipe_->DestroyListener(calcListener_);
  }
  // Cleared so that collecting and port switching find no listener instead of a destroyed one.
  bvhListener_ = nullptr;
  calcListener_ = nullptr;
}

QString VTDataVlConfigWidget::bvhUnits() const {
  return tr("Displacement:        cm\nAngle:               degree");
}

QString VTDataVlConfigWidget::calculationUnits() const {
  return tr(
      "Displacement:      m\nVelocity:          m/s\nAcceleration:      g\nGyro:              "
      "rad/s");
}

void VTDataVlConfigWidget::refreshJointTable() {
  if (plot_ == nullptr) return;
  const QStringList names = plot_->jointNames();
  // Without names the old rows stay, so the table can have more rows than the plot has names.
  if (names.isEmpty()) return;
  // clear() also removes the header items, hence the labels are set again below.
  table_->clear();
  table_->setColumnCount(2);
  table_->setRowCount(names.size());
  table_->setHorizontalHeaderLabels({tr("Name"), tr("Select")});
  table_->setColumnWidth(0, 140);
  table_->setColumnWidth(1, 60);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  for (int row = 0; row < names.size(); ++row) {
    auto* name = new QTableWidgetItem(boneDisplayName(names[row]));
    name->setTextAlignment(Qt::AlignCenter);
    table_->setItem(row, 0, name);
    auto* select = new QTableWidgetItem;
    select->setCheckState(Qt::Unchecked);
    table_->setItem(row, 1, select);
  }
  tree_->uncheckAll();
  // Runs over every joint the tree can hold, not just the rows shown, so that no flag survives
  // from a longer list. Setting check states in code does not emit cellClicked, so no curve is
  // touched through dataItemClick.
  for (int row = 0; row < tlbase::kBvhJointCount; ++row) tree_->setJointSelected(row, false);
}

void VTDataVlConfigWidget::retranslate() {
  const QStringList names = plot_ != nullptr ? plot_->jointNames() : QStringList();
  if (!names.isEmpty()) table_->setHorizontalHeaderLabels({tr("Name"), tr("Select")});
  dataType_->setTitle(tr("Data Type"));
  curveMode_->setTitle(tr("Curve Mode"));
  settingsGroup_->setTitle(tr("Settings"));
  plotting_->setTitle(tr("Plotting properties"));
  bvh_->setText(tr("BVH"));
  calculation_->setText(tr("Calculation"));
  fixed_->setText(tr("Fixed Mode"));
  adaptive_->setText(tr("Adaptive Mode"));
  using dataviz::Quantity;
  // The number of top-level items tells which port the tree shows: 2 for BVH, 5 for calculation. A
  // quantity added to either set needs a change here too, or its texts keep the old language.
  if (tree_->topLevelItemCount() == 2) {
    unit_->setText(bvhUnits());
    tree_->topLevelItem(0)->setText(0, dataviz::itemText(Quantity::kDisplacement));
    tree_->topLevelItem(1)->setText(0, dataviz::itemText(Quantity::kAngle));
  } else if (tree_->topLevelItemCount() == 5) {
    unit_->setText(calculationUnits());
    // This order must match the order of the tree's calculation items, since texts are assigned by
    // index.
    const Quantity items[] = {Quantity::kDisplacement, Quantity::kVelocity, Quantity::kQuat,
                              Quantity::kAcceleration, Quantity::kGyro};
    for (int i = 0; i < 5; ++i) tree_->topLevelItem(i)->setText(0, dataviz::itemText(items[i]));
  }
  for (int row = 0; row < names.size() && row < table_->rowCount(); ++row) {
    // Only the displayed text changes. Check states stay, and curve keys are built from the plot's
    // own names, so existing curves keep their values.
    if (QTableWidgetItem* item = table_->item(row, 0)) item->setText(boneDisplayName(names[row]));
  }
}

void VTDataVlConfigWidget::resetSelection() {
  const QStringList names = plot_ != nullptr ? plot_->jointNames() : QStringList();
  const QStringList keys = tree_->checkedDisplacementKeys();
  for (int row = 0; row < table_->rowCount(); ++row) {
    if (QTableWidgetItem* item = table_->item(row, 1)) item->setCheckState(Qt::Unchecked);
    tree_->setJointSelected(row, false);
    // Rows without a matching name, or a column whose plot is gone, still get their tick and
    // selection flag reset; only the curve removal is skipped.
    if (plot_ == nullptr || row >= names.size()) continue;
    for (const QString& key : keys) plot_->removeCurve(names[row] + key);
  }
}

void VTDataVlConfigWidget::startCollecting() {
  if (plot_ == nullptr || parser_ == nullptr) return;
  // The plot starts accepting values before the listener is enabled, so the first frames are not
  // dropped. A repeated call just restarts the timer.
  plot_->startRefresh();
  if (collecting_) return;
  ts::OutputPipe::Listener* listener = parser_->port() == 1 ? calcListener_ : bvhListener_;
  if (listener != nullptr && !listener->IsEnabled()) listener->SetEnabled(true);
  collecting_ = true;
}

void VTDataVlConfigWidget::stopCollecting() {
  if (plot_ == nullptr || parser_ == nullptr) return;
  // The plot refuses new values first, so frames that still arrive before the listener is paused
  // are ignored.
  plot_->stopRefresh();
  if (!collecting_) return;
  ts::OutputPipe::Listener* listener = parser_->port() == 1 ? calcListener_ : bvhListener_;
  if (listener != nullptr && listener->IsEnabled()) listener->SetPaused(true);
  collecting_ = false;
}

void VTDataVlConfigWidget::switchPort(int port) {
  // Returning when the port is unchanged is what makes the two radio button slots work, since both
  // call this on every toggle.
  if (parser_ == nullptr || tree_ == nullptr || plot_ == nullptr || parser_->port() == port) return;
  ts::OutputPipe::Listener* other = port == 1 ? bvhListener_ : calcListener_;
  ts::OutputPipe::Listener* target = port == 1 ? calcListener_ : bvhListener_;
  if (other != nullptr && other->IsEnabled()) other->SetPaused(true);
  if (target != nullptr && !target->IsEnabled()) target->SetEnabled(true);
  unit_->setText(port == 1 ? calculationUnits() : bvhUnits());
  parser_->setPort(port);
  if (port == 1) {
    tree_->showCalculationItems();
  } else {
    tree_->showBvhItems();
  }
  // The existing curves belong to the quantities of the port just left, and the new listener would
  // not feed them properly.
  plot_->clearCurves();
  plot_->resetHorizontalScale();
}

// The argument is ignored in both port slots. Qt unchecks the old button before the new one emits
// toggled: on a click on Calculation, this slot runs first with port 0 still set and returns, then
// calculationDataPortClick switches to 1. Going back works the same way in reverse.
void VTDataVlConfigWidget::bvhDataPortClick(bool /*bCheck*/) { switchPort(0); }

void VTDataVlConfigWidget::calculationDataPortClick(bool /*bCheck*/) { switchPort(1); }

void VTDataVlConfigWidget::setScaleMode(int fixed) {
  if (plot_ == nullptr) return;
  // Undoes any panning or zooming along the bottom axis. The vertical scale is left alone: in
  // fixed mode it stays at the last range, while in adaptive mode the next redraw with values
  // replaces it.
  plot_->resetHorizontalScale();
  plot_->setFixedScale(fixed);
}

void VTDataVlConfigWidget::selfAdaptionModeClick(bool bCheck) {
  // Both buttons emit toggled on a change, so only the one being checked may set the mode.
  if (bCheck) setScaleMode(0);
}

void VTDataVlConfigWidget::fixedModeClick(bool bCheck) {
  if (bCheck) setScaleMode(1);
}

void VTDataVlConfigWidget::dataItemClick(int nRow, int nCol) {
  if (nCol != 1 || tree_ == nullptr || plot_ == nullptr) return;
  const QStringList names = plot_->jointNames();
  if (nRow < 0 || nRow >= names.size()) return;
  QTableWidgetItem* item = table_->item(nRow, 1);
  if (item == nullptr) return;
  // The click has already toggled the box when cellClicked arrives. A click beside the box leaves
  // the state as it was, which is harmless: addCurve returns the existing record and removeCurve
  // finds nothing to delete.
  const bool checked = item->checkState() == Qt::Checked;
  tree_->setJointSelected(nRow, checked);
  for (const QString& suffix : tree_->checkedKeys()) {
    if (checked) {
      plot_->addCurve(names[nRow] + suffix);
    } else {
      plot_->removeCurve(names[nRow] + suffix);
    }
  }
}

void VTDataVlConfigWidget::bvhDataFormatChanged(bool bWithDisp, int nOrder) {
  OnBvhDataFormatChanged(bWithDisp, nOrder);
}

void VTDataVlConfigWidget::OnBvhDataFormatChanged(bool withDisplacement, int rotationOrder) {
  // Stored on either port, so the order is right when the user returns to BVH.
  if (parser_ != nullptr) parser_->setRotationOrder(rotationOrder);
  updateDisplacementCurves(withDisplacement);
}

void VTDataVlConfigWidget::updateDisplacementCurves(bool withDisplacement) {
  // The setting concerns BVH frames only, so curves of the calculation port are left as they are.
  if (tree_ == nullptr || parser_ == nullptr || plot_ == nullptr || parser_->port() != 0) return;
  const QStringList names = plot_->jointNames();
  const QStringList keys = tree_->checkedDisplacementKeys();
  for (int row = 0; row < names.size(); ++row) {
    if (!tree_->isJointSelected(row)) continue;
    for (const QString& key : keys) {
      if (withDisplacement) {
        plot_->addCurve(names[row] + key);
      } else {
        // The tree's check marks and the joint selection stay, so turning displacement on again
        // brings the same curves back, with empty histories.
        plot_->removeCurve(names[row] + key);
      }
    }
  }
}

void VTDataVlConfigWidget::OnCurrentActorChanged(ts::Actor* newActor, ts::Actor* /*oldActor*/,
                                                 ts::ActorsManager*) {
  // Only the loss of the actor is handled here; for a new one the panel supplies the joint names
  // and the avatar to follow.
  if (newActor == nullptr) resetSelection();
}
