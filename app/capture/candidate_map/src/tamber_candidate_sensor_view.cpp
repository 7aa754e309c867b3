/*
 * Supplies candidate markers to the model view and swaps the sensors of two of them on a drop,
 * recolouring both to match.
 */
#include "capture/tamber_candidate_sensor_view.h"

#include <QDropEvent>

#include "capture/tamber_candidate_node.h"

TamberCandidateSensorView::TamberCandidateSensorView(QWidget* parent) : ModelView(parent) {}

NodeBase* TamberCandidateSensorView::createNode(const QString& className, const QRectF& rect) {
  if (className == QLatin1String("BoneNode")) return new TamberCandidateNode(rect);
  return ModelView::createNode(className, rect);
}

namespace {

// A marker with a sensor is green, one without grey.
void showSensor(BoneNode* node, int sensorId) {
  node->setSensorId(sensorId);
  if (sensorId != 0) {
    node->setLevel(3);
  } else {
    node->setRatio(0);
  }
}

}  // namespace

void TamberCandidateSensorView::dropEvent(QDropEvent* event) {
  BoneNode* target = dropTarget(event);
  BoneNode* source = dropSource(event);
  if (!target || !source) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Both ids are read before either marker is written, or one would be lost. Dragging 5 onto 3
  // leaves 5 here and 3 at the source; onto an empty marker, the source becomes empty.
  const int targetSensor = target->sensorId();
  const int sourceSensor = source->sensorId();
  showSensor(target, sourceSensor);
  showSensor(source, targetSensor);
}
