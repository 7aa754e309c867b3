// A model view that starts with every bone marker hidden at level 3 (its "level3Color"), so that
// its owner shows only the markers of the bones that carry a sensor. Used by the recording
// property dialog and by the SD-card import tool. GUI thread only.
#pragma once

#include "modelview/model_view.h"

class SensorListView : public ModelView {
  Q_OBJECT

 public:
  explicit SensorListView(QWidget* parent = nullptr);

  // A bone node gets level 3 and is hidden; then the node is filed as ModelView files it.
  void registerNode(NodeBase* node) override;
};
