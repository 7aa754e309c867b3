// The dock widget behind every framework dock panel, with its own title bar: an icon, a title, a
// float button and a close button. A double click on the title bar floats or docks the panel.
#pragma once

#include <QDockWidget>
#include <QWidget>

class QLabelEx;
class VTDockWidget;
class QPushButton;
class QMouseEvent;

class DockTitleWidget : public QWidget {
  Q_OBJECT

 public:
  explicit DockTitleWidget(QWidget* parent);

  // The text of the title label; when the parent is a VTDockWidget also its window title.
  void setTitle(const QString& title);
  // A non-empty path shows the picture in the icon label; an empty one hides the label.
  void setIcon(const QString& path);
  void setFloatButtonVisible(bool visible);

  QPushButton* closeButton() const { return closeButton_; }
  QPushButton* floatButton() const { return floatButton_; }
  bool isHovered() const { return hovered_; }

  // Drags a floating dock by its title bar while the left button is held.
  virtual void handleMouseMove(QMouseEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  VTDockWidget* dockWidget() const;
  void setupUi();
  void retranslateUi();

  QLabelEx* iconLabel_ = nullptr;
  QLabelEx* textLabel_ = nullptr;
  QPushButton* floatButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  int pressX_ = 0;
  int pressY_ = 0;
  bool hovered_ = false;
};

class VTDockWidget : public QDockWidget {
  Q_OBJECT

 public:
  VTDockWidget(const QString& title, const QString& iconPath, QWidget* parent);
  VTDockWidget(const QString& title, QWidget* parent);
  ~VTDockWidget() override;

  void setTitle(const QString& title);
  void setIcon(const QString& path);
  DockTitleWidget* titleBar() const { return titleBar_; }

  // Removes every connection whose sender is this dock widget, those that others made included,
  // except those of `destroyed`.
  void disconnectAll();
  // Makes the dock widget's own two connections of its construction again.
  void connectSignals();

 public slots:
  void slotCloseButtonClicked();
  void slotFloatButtonClicked();
  void slotTopLevelChanged(bool floating);
  void slotDockLocationChanged(Qt::DockWidgetArea area);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The title bar passes resize drags to the dock widget's own mouse handling.
  friend class DockTitleWidget;

  DockTitleWidget* titleBar_ = nullptr;
  bool retabifying_ = false;
};
