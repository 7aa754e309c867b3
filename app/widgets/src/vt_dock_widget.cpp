/*
 * Builds a dock panel with a custom title bar and keeps the two in step. The title bar filters its
 * own events to track hovering and double clicks, and moves the floating dock from its mouse
 * handlers. Button clicks arrive at the dock's slots, while the dock's own signals hide or show
 * the float button and rejoin tab groups. The hover state lives in the title bar, but the dock's
 * paintEvent reads it for the frame colour.
 */
#include "widgets/vt_dock_widget.h"

#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyleOption>

#include "widgets/qlabel_ex.h"

namespace {

// Lets the style (and with it the style sheet) paint the plain widget background.
void paintStyledBackground(QWidget* widget, QPainter& painter) {
  QStyleOption option;
  option.initFrom(widget);
  widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

}  // namespace

DockTitleWidget::DockTitleWidget(QWidget* parent) : QWidget(parent) {
  setupUi();
  setMouseTracking(true);
  // The widget filters itself, so eventFilter sees its events before the normal handlers do;
  // setupUi must have created the close button by now.
  installEventFilter(this);
  closeButton_->installEventFilter(this);
}

void DockTitleWidget::setupUi() {
  setObjectName("DockTitleWidget");
  resize(410, 24);
  setFocusPolicy(Qt::NoFocus);

  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);

  auto* row = new QHBoxLayout();
  row->setObjectName("horizontalLayout_3");
  row->setSpacing(0);
  row->setContentsMargins(4, 0, 0, 0);

  auto* labels = new QHBoxLayout();
  labels->setObjectName("horizontalLayout_2");
  labels->setSpacing(4);
  labels->setContentsMargins(0, 0, 0, 0);
  iconLabel_ = new QLabelEx(this);
  iconLabel_->setObjectName("lable_icon");
  iconLabel_->setFixedSize(27, 12);
  textLabel_ = new QLabelEx(this);
  textLabel_->setObjectName("lable_text");
  labels->addWidget(iconLabel_);
  labels->addWidget(textLabel_);

  auto* buttons = new QHBoxLayout();
  buttons->setObjectName("horizontalLayout");
  buttons->setSpacing(0);
  buttons->setContentsMargins(0, 0, 0, 0);
  floatButton_ = new QPushButton(this);
  floatButton_->setObjectName("btn_float");
  floatButton_->setFixedSize(16, 16);
  closeButton_ = new QPushButton(this);
  closeButton_->setObjectName("btn_close");
  closeButton_->setFixedSize(16, 16);
  buttons->addWidget(floatButton_);
  buttons->addWidget(closeButton_);

  row->addLayout(labels);
  // The expanding spacer takes the spare width and keeps the buttons at the right edge.
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  row->addLayout(buttons);
  grid->addLayout(row, 0, 0);
  retranslateUi();
}

void DockTitleWidget::retranslateUi() {
  setWindowTitle("DockTitleWidget");
  // A text for the time until setTitle replaces it, which the dock's constructor does at once.
  textLabel_->setText(tr("test_title"));
}

VTDockWidget* DockTitleWidget::dockWidget() const {
  // Null when the parent is some other widget; callers then leave out whatever concerns the dock.
  return qobject_cast<VTDockWidget*>(parentWidget());
}

void DockTitleWidget::setTitle(const QString& title) {
  textLabel_->setText(title);
  if (VTDockWidget* dock = dockWidget()) dock->setWindowTitle(title);
}

void DockTitleWidget::setIcon(const QString& path) {
  if (path.isEmpty()) {
    iconLabel_->hide();
    return;
  }
  // The label shows the picture as rich text, so the path goes into an image tag.
  iconLabel_->setText(QString("<img src=\"%1\"/>").arg(path));
  iconLabel_->show();
}

void DockTitleWidget::setFloatButtonVisible(bool visible) { floatButton_->setVisible(visible); }

bool DockTitleWidget::eventFilter(QObject* watched, QEvent* event) {
  // Moves over the close button end here; otherwise they could go on to the title bar and drag the
  // dock.
  if (watched == closeButton_ && event->type() == QEvent::MouseMove) return true;
  VTDockWidget* dock = dockWidget();
  if (watched != this || !dock) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
      hovered_ = true;
      // The dock is repainted, not the title bar, because the dock draws the frame that depends on
      // hovered_.
      dock->update();
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      hovered_ = false;
      dock->update();
      break;
    case QEvent::MouseButtonDblClick:
      dock->setFloating(!dock->isFloating());
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void DockTitleWidget::mousePressEvent(QMouseEvent* event) {
  // The press point is the fixed grip that handleMouseMove measures from. The base handler then
  // ignores the event, which lets it reach the dock.
  pressX_ = event->pos().x();
  pressY_ = event->pos().y();
  QWidget::mousePressEvent(event);
}

void DockTitleWidget::mouseMoveEvent(QMouseEvent* event) {
  handleMouseMove(event);
  QWidget::mouseMoveEvent(event);
}

void DockTitleWidget::handleMouseMove(QMouseEvent* event) {
  VTDockWidget* dock = dockWidget();
  if (!dock || !(event->buttons() & Qt::LeftButton)) return;
  // The cursor shape selects the action: a resize cursor hands the event to the dock's handler,
  // the arrow moves the dock, and other shapes do nothing.
  switch (cursor().shape()) {
    case Qt::SizeVerCursor:
    case Qt::SizeFDiagCursor:
    case Qt::SizeBDiagCursor:
    case Qt::SizeHorCursor:
      dock->mouseMoveEvent(event);
      break;
    case Qt::ArrowCursor:
      // Only a dock that is a window of its own moves. With a press at (10, 5) and the pointer now
      // at (25, 9), it shifts by (15, 4); the title bar travels along, so the grip is under the
      // pointer again and the stored press point stays valid.
      if (dock->isWindow()) dock->move(dock->pos() + event->pos() - QPoint(pressX_, pressY_));
      break;
    default:
      break;
  }
}

void DockTitleWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStyledBackground(this, painter);
}

VTDockWidget::VTDockWidget(const QString& title, const QString& iconPath, QWidget* parent)
    : QDockWidget(title, parent) {
  titleBar_ = new DockTitleWidget(this);
  titleBar_->setTitle(title);
  titleBar_->setIcon(iconPath);
  setTitleBarWidget(titleBar_);
  setWindowTitle(title);
  connectSignals();
  setMouseTracking(true);
  // The buttons are the senders here, so disconnectAll leaves these two connections in place.
  connect(titleBar_->closeButton(), &QPushButton::clicked, this,
          &VTDockWidget::slotCloseButtonClicked);
  connect(titleBar_->floatButton(), &QPushButton::clicked, this,
          &VTDockWidget::slotFloatButtonClicked);
}

VTDockWidget::VTDockWidget(const QString& title, QWidget* parent)
    : VTDockWidget(title, QString(), parent) {}

// Nothing connected to the dock hears its teardown; Qt still sends `destroyed`, which others (the
// style-sheet engine among them) need in order to forget the widget.
VTDockWidget::~VTDockWidget() {
  blockSignals(true);
  // The dock lets go of the title bar before it is deleted, so it keeps no pointer to a freed
  // widget.
  setTitleBarWidget(nullptr);
  delete titleBar_;
}

void VTDockWidget::setTitle(const QString& title) {
  titleBar_->setTitle(title);
  setWindowTitle(title);
}

void VTDockWidget::setIcon(const QString& path) {
  titleBar_->setIcon(path);
  // The constructor sets only the title bar's picture; the window icon changes through this
  // method.
  setWindowIcon(QIcon(path));
}

// Every signal but `destroyed`: whoever keeps a pointer to the dock (Qt's style-sheet cache, for
// one) learns of its end only through that signal, and would later use a freed widget without it.
void VTDockWidget::disconnectAll() {
  const QMetaObject* meta = metaObject();
  // methodCount includes inherited methods, so the signals of QDockWidget, QWidget and QObject are
  // covered too.
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod signal = meta->method(i);
    if (signal.methodType() != QMetaMethod::Signal) continue;
    if (signal.name() == "destroyed") continue;
    // The null receiver and the empty method act as wildcards: every receiver of this signal is
    // dropped.
    disconnect(this, signal, nullptr, QMetaMethod());
  }
}

void VTDockWidget::connectSignals() {
  // The unique connection type makes a repeated call harmless: a slot that is still connected is
  // not connected twice.
  connect(this, &QDockWidget::topLevelChanged, this, &VTDockWidget::slotTopLevelChanged,
          Qt::UniqueConnection);
  connect(this, &QDockWidget::dockLocationChanged, this, &VTDockWidget::slotDockLocationChanged,
          Qt::UniqueConnection);
}

void VTDockWidget::slotCloseButtonClicked() { close(); }

// The button is hidden while the dock floats, so it only needs to float; a double click on the
// title bar docks it again.
void VTDockWidget::slotFloatButtonClicked() { setFloating(true); }

void VTDockWidget::slotTopLevelChanged(bool floating) {
  titleBar_->setFloatButtonVisible(!floating);
}

// A panel dropped next to a tab group joins that group again rather than splitting the area.
void VTDockWidget::slotDockLocationChanged(Qt::DockWidgetArea) {
  auto* window = qobject_cast<QMainWindow*>(parentWidget());
  // Tabifying can report a new dock location and enter this slot again; the flag stops that
  // recursion. Without a main window as parent there are no tab groups.
  if (retabifying_ || !window) return;
  const QList<QDockWidget*> tabbed = window->tabifiedDockWidgets(this);
  if (tabbed.isEmpty()) return;
  retabifying_ = true;
  // The list leaves out this dock itself, so first() is another member of the group.
  window->tabifyDockWidget(tabbed.first(), this);
  retabifying_ = false;
}

void VTDockWidget::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void VTDockWidget::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }

void VTDockWidget::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }

void VTDockWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStyledBackground(this, painter);
  // A docked panel gets the background alone; the frame is for floating ones.
  if (!isFloating()) return;
  const QColor colour = titleBar_->isHovered() ? QColor(49, 120, 200) : QColor(80, 87, 97);
  painter.setPen(colour);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1. In a
  // dock 200 wide this outline covers columns 0 and 199, and the next one 1 and 198, which makes a
  // frame two pixels thick.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
