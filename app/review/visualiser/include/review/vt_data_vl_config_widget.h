// The data visualiser's configuration column: the data port (BVH or calculation frames), the mode
// of the vertical scale, the joint table and the quantity tree. It owns the frame parser's two
// output-pipe listeners and switches them with the port and with collecting. GUI thread only; the
// listeners' handlers run on the solving thread (see VTDataVlDelegate).
#pragma once

#include <QPointer>
#include <QScrollArea>

#include "review/vt_data_vl_delegate.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class VTDataVlCanvasWidget;
class VTDataVlTreeWidget;

class VTDataVlConfigWidget : public QScrollArea,
                             public tlcore::solver::OutputSettings::IDelegate,
                             public tlcore::solver::ActorsManager::IDelegate {
  Q_OBJECT

 public:
  // Over these, which outlive the column; the plot is not owned.
  VTDataVlConfigWidget(VTDataVlCanvasWidget* plot, tlcore::solver::ActorsManager* actors,
                       tlcore::solver::OutputPipe* pipe, tlcore::solver::OutputSettings* settings,
                       QWidget* parent = nullptr);
  ~VTDataVlConfigWidget() override;

  void refreshJointTable();
  void retranslate();
  void resetSelection();
  void startCollecting();
  void stopCollecting();
  void updateDisplacementCurves(bool withDisplacement);

  void OnBvhDataFormatChanged(bool withDisplacement, int rotationOrder) override;
  void OnCurrentActorChanged(tlcore::solver::Actor* newActor, tlcore::solver::Actor* oldActor,
                             tlcore::solver::ActorsManager*) override;

  bool isCollecting() const { return collecting_; }
  VTDataVlDelegate* parser() const { return parser_; }
  VTDataVlTreeWidget* tree() const { return tree_; }
  QTableWidget* jointTable() const { return table_; }
  QLabel* unitLabel() const { return unit_; }
  tlcore::solver::OutputPipe::Listener* bvhListener() const { return bvhListener_; }
  tlcore::solver::OutputPipe::Listener* calculationListener() const { return calcListener_; }

 private slots:
  void bvhDataPortClick(bool bCheck);
  void calculationDataPortClick(bool bCheck);
  void selfAdaptionModeClick(bool bCheck);
  void fixedModeClick(bool bCheck);
  void dataItemClick(int nRow, int nCol);
  void bvhDataFormatChanged(bool bWithDisp, int nOrder);

 private:
  void dropListeners();
  void switchPort(int port);
  void setScaleMode(int fixed);
  QString bvhUnits() const;
  QString calculationUnits() const;

  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::OutputPipe* pipe_;
  tlcore::solver::OutputSettings* settings_;
  VTDataVlCanvasWidget* plot_;
  QPointer<VTDataVlDelegate> parser_;                             // child of the plot
  tlcore::solver::OutputPipe::Listener* bvhListener_ = nullptr;   // owned
  tlcore::solver::OutputPipe::Listener* calcListener_ = nullptr;  // owned
  QRadioButton* bvh_ = nullptr;
  QRadioButton* calculation_ = nullptr;
  QRadioButton* fixed_ = nullptr;
  QRadioButton* adaptive_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* unit_ = nullptr;
  VTDataVlTreeWidget* tree_ = nullptr;
  QGroupBox* dataType_ = nullptr;
  QGroupBox* curveMode_ = nullptr;
  QGroupBox* settingsGroup_ = nullptr;
  QGroupBox* plotting_ = nullptr;
  bool collecting_ = false;
};
