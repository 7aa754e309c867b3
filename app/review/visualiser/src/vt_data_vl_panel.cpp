/*
 * Joins the plot and its settings column in one widget and keeps both in step with the current
 * actor, the open file and the panel's visibility. Actor and file callbacks reset the curves,
 * choose the avatar to follow and renew the joint names; showing and hiding the panel start and
 * stop collecting. The child widgets exist only after setupWidgets, and the callbacks can be
 * registered before that, which is why they test the pointers for null.
 */
#include "review/vt_data_vl_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_config_widget.h"
#include "review/vt_data_vl_delegate.h"
#include "tlbase/joint_tables.h"
#include "tlcore/solver/actor.h"
#include "widgets/qwidget_ex.h"

namespace ts = tlcore::solver;

VTDataVlPanel::VTDataVlPanel(ts::ActorsManager* actors, ts::OutputPipe* pipe,
                             ts::OutputSettings* settings, QWidget* parent)
    : QWidget(parent), actors_(actors), pipe_(pipe), settings_(settings) {}

VTDataVlPanel::~VTDataVlPanel() {
  // The column was given a pointer to the plot, so it is destroyed while the plot still exists.
  delete column_;
  column_ = nullptr;
  delete plot_;
  plot_ = nullptr;
}

void VTDataVlPanel::setupWidgets() {
  plot_ = new VTDataVlCanvasWidget(this);
  // Created without a parent here; adding it to the row layout and setting that layout on the
  // container gives it one.
  column_ = new VTDataVlConfigWidget(plot_, actors_, pipe_, settings_);
  auto* row = new QHBoxLayout;
  row->addWidget(column_);
  row->addWidget(plot_, 1);
  auto* container = new QWidgetEx(this);
  container->setLayout(row);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(container, 0, 0);
  followCurrentActor();
}

void VTDataVlPanel::retranslate() {
  if (column_ != nullptr) column_->retranslate();
}

void VTDataVlPanel::followCurrentActor() {
  if (column_ == nullptr) return;
  ts::Actor* actor = actors_ != nullptr ? actors_->GetCurrentActor() : nullptr;
  // With no current actor the index is -1, which the frame code treats as no avatar filter.
  column_->parser()->setAvatar(actor != nullptr ? actor->GetAvatarIndex() : -1);
}

void VTDataVlPanel::initSensorNames() {
  if (plot_ == nullptr) {
    if (column_ != nullptr) column_->refreshJointTable();
    return;
  }
  names_.clear();
  // Without a current actor the list stays empty, so the plot offers no joints.
  if (actors_ != nullptr && actors_->GetCurrentActor() != nullptr) {
    for (const char* name : tlbase::kBvhJointNamesStandardOrder)
      names_ << QString::fromLatin1(name);
  }
  plot_->setJointNames(names_);
  // Runs after setJointNames so that the table is refreshed against the new names.
  if (column_ != nullptr) column_->refreshJointTable();
}

void VTDataVlPanel::OnCurrentActorChanged(ts::Actor* newActor, ts::Actor* /*oldActor*/,
                                          ts::ActorsManager*) {
  followCurrentActor();
  // Losing the actor empties the plot but does not stop collecting; a new actor renews the names
  // first and then starts it.
  if (newActor == nullptr) {
    if (plot_ != nullptr) plot_->clearCurves();
    return;
  }
  initSensorNames();
  if (column_ != nullptr) column_->startCollecting();
}

void VTDataVlPanel::OnFileOpened(const std::string& /*path*/, int /*kind*/, ts::PlayController*) {
  if (plot_ != nullptr && column_ != nullptr) {
    // Curves of the previous file go before the avatar and the joint names are set anew.
    plot_->clearCurves();
    followCurrentActor();
    initSensorNames();
  }
  if (column_ != nullptr) column_->setEnabled(true);
}

void VTDataVlPanel::OnFileClosing(int /*reason*/, ts::PlayController*) {
  if (column_ != nullptr) column_->setEnabled(true);
}

void VTDataVlPanel::onPanelHidden(tlsdk::DockPanel*) {
  if (column_ != nullptr) column_->stopCollecting();
}

void VTDataVlPanel::onPanelShown(tlsdk::DockPanel*) {
  if (column_ != nullptr) column_->startCollecting();
}
