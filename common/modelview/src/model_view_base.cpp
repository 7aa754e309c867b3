/*
 * Loads a template into scene items and keeps them aligned with a picture fitted into the widget.
 * loadModelTemplate() clears the old nodes, sets the picture, creates and registers the new nodes
 * and ends in fit(), as do a new picture and a resize. One scale computed there serves the
 * background rectangle, the nodes and the scene rectangle, so these have to change together.
 */
#include "modelview/model_view_base.h"

#include <QDomDocument>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>

#include "modelview/node_base.h"

ModelViewBase::ModelViewBase(QWidget* parent)
    : QGraphicsView(parent), scene_(new QGraphicsScene(this)) {
  setScene(scene_);
  // The drawn background is cached, so whatever changes it must call resetCachedContent(), as
  // fit() does.
  setCacheMode(QGraphicsView::CacheBackground);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The scene, a child of the view, deletes the nodes.
ModelViewBase::~ModelViewBase() = default;

void ModelViewBase::removeNodes() {
  // The loop runs over a copy because it shrinks nodes_. Unregistering comes first, while the
  // node's tag or id can still be read.
  const QList<NodeBase*> nodes = nodes_;
  for (NodeBase* node : nodes) {
    unregisterNode(node);
    nodes_.removeOne(node);
    scene_->removeItem(node);
    delete node;
  }
}

void ModelViewBase::loadModelTemplate(const QString& path) {
  removeNodes();

  QDomDocument document;
  QFile file(path);
  // A file that does not open leaves the document empty: the lookups below then give null nodes
  // and the loop does not run.
  if (file.open(QIODevice::ReadOnly)) document.setContent(&file);

  // The elements are found by position, whatever their names.
  const QDomNode background = document.documentElement().firstChild();
  const QString picture = background.firstChild().nodeValue();
  if (!picture.isEmpty() && QFile::exists(picture)) setBackground(picture);

  const QDomElement list = background.nextSiblingElement();
  for (QDomNode child = list.firstChild(); !child.isNull(); child = child.nextSibling()) {
    const QDomElement element = child.toElement();
    const QRectF rect(element.attribute(QStringLiteral("x")).toFloat(),
                      element.attribute(QStringLiteral("y")).toFloat(),
                      element.attribute(QStringLiteral("width")).toFloat(),
                      element.attribute(QStringLiteral("height")).toFloat());
    NodeBase* node = createNode(element.attribute(QStringLiteral("classname")), rect);
    if (!node) continue;
    for (QDomElement property = element.firstChildElement(); !property.isNull();
         property = property.nextSiblingElement()) {
      // Properties are set before registerNode() because ModelView files a node under its tag or
      // id.
      node->setProperty(property.tagName(), property.firstChild().nodeValue());
    }
    node->setScale(viewScale_);
    node->setPos(rect.topLeft() * viewScale_);
    scene_->addItem(node);
    nodes_.append(node);
    registerNode(node);
  }
  fit();
}

void ModelViewBase::setBackground(const QString& path) {
  background_.reset();
  backgroundPath_ = path;
  auto picture = std::make_unique<QPixmap>(path);
  // A file that holds no picture counts as none: the fitting divides by the picture's size.
  if (!picture->isNull()) background_ = std::move(picture);
  fit();
}

void ModelViewBase::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fit();
}

void ModelViewBase::fit() {
  const double width = this->width();
  const double height = this->height();
  // The nodes and viewScale_ keep their last values in this case.
  if (!background_) {
    backgroundRect_ = QRectF();
    scene_->setSceneRect(rect());
    return;
  }
  const double pictureWidth = background_->width();
  const double pictureHeight = background_->height();
  double scale = 0.0;
  // Wider than the picture (width / height > pictureWidth / pictureHeight): as high as the widget.
  if (width * pictureHeight > pictureWidth * height) {
    // A 400 by 800 picture in a 600 by 400 widget gets scale 0.5 and is drawn 200 wide from x =
    // 200; a node at picture x = 100 then sits at scene x = 50, which is widget x = 250.
    scale = height / pictureHeight;
    const double drawnWidth = pictureWidth * scale;
    backgroundRect_ = QRectF((width - drawnWidth) / 2, 0, drawnWidth, height);
  } else {
    scale = width / pictureWidth;
    const double drawnHeight = pictureHeight * scale;
    backgroundRect_ = QRectF(0, (height - drawnHeight) / 2, width, drawnHeight);
  }
  for (NodeBase* node : nodes_) {
    node->setScale(scale);
    node->setPos(node->templateRect().topLeft() * scale);
  }
  viewScale_ = scale;
  // Starting at minus the margins puts scene (0, 0) on the picture's corner; a scene as large as
  // the widget leaves nothing to scroll.
  scene_->setSceneRect(-backgroundRect_.left(), -backgroundRect_.top(), width, height);
  resetCachedContent();
}

void ModelViewBase::drawBackground(QPainter* painter, const QRectF& rect) {
  if (!background_) {
    QGraphicsView::drawBackground(painter, rect);
    return;
  }
  const QPixmap scaled = background_->scaled(static_cast<int>(backgroundRect_.width()),
                                             static_cast<int>(backgroundRect_.height()),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter->drawPixmap(QPointF(0, 0), scaled);
}
