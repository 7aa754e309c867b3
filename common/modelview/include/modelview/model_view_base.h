// A graphics view of a model template: a background picture with nodes over it. Loading a template
// replaces the nodes (and the background, when the template names an existing picture); the
// picture is fitted into the widget with its aspect ratio kept, centred, and the nodes are scaled
// and placed with it, so that the scene's origin lies on the picture's top-left corner. The view
// owns its scene, its nodes and its picture. What nodes a class name makes and how they are filed
// is the derived view's. GUI thread only.
//
//   ModelView view(parent);
//   view.loadModelTemplate("://resource/modeltemplate/VerticalLegacyMultiModel.xml");
//   view.boneNode(1)->setRatio(100);
#pragma once

#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <memory>

class NodeBase;

class ModelViewBase : public QGraphicsView {
  Q_OBJECT

 public:
  explicit ModelViewBase(QWidget* parent = nullptr);
  ~ModelViewBase() override;

  // Removes every node, then reads the template at path: its document element's first child
  // names the picture (taken when a file exists under that name), the element after it lists the
  // nodes. A template that cannot be read leaves no nodes and the background as it was; a node of
  // a class the view does not make is skipped; a number that does not parse reads as 0.
  void loadModelTemplate(const QString& path);
  // Replaces the picture by the one at path and fits the view. A file that holds no picture
  // leaves the view without one.
  void setBackground(const QString& path);

  const QString& backgroundPath() const { return backgroundPath_; }
  // Where the picture is drawn, in widget pixels; empty without a picture.
  const QRectF& backgroundRect() const { return backgroundRect_; }
  // Picture pixels to widget pixels; 1.0 until a picture is fitted.
  double viewScale() const { return viewScale_; }
  // In template order.
  const QList<NodeBase*>& nodes() const { return nodes_; }

  // Null for a class name the view does not make.
  virtual NodeBase* createNode(const QString& className, const QRectF& rect) = 0;
  // Called once the node is in the scene.
  virtual void registerNode(NodeBase* node) = 0;
  virtual void unregisterNode(NodeBase* node) = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The picture, stretched over the background rectangle, with its corner at the scene's origin.
  void drawBackground(QPainter* painter, const QRectF& rect) override;

 private:
  void removeNodes();
  // Scales the picture into the widget and the nodes with it; without a picture the scene is
  // the widget's rectangle.
  void fit();

  std::unique_ptr<QPixmap> background_;  // null without a picture
  QGraphicsScene* scene_;                // a child of the view
  QRectF backgroundRect_;
  QList<NodeBase*> nodes_;  // owned through the scene
  QString backgroundPath_;
  double viewScale_ = 1.0;
};
