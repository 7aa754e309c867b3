// The rectangles of the 3D view's panes: a small tree of splits inside the GL widget.
#pragma once

#include <memory>

namespace Viewra {

// A rectangle in widget pixels, origin at the widget's top left.
struct SpliterRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool contains(int px, int py) const {
    return x <= px && px <= x + width && y <= py && py <= y + height;
  }
  bool operator==(const SpliterRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator!=(const SpliterRect& other) const { return !(*this == other); }
};

// Anything that occupies a rectangle of the widget.
class EasySpliterItem {
 public:
  EasySpliterItem() = default;
  EasySpliterItem(const EasySpliterItem&) = delete;
  EasySpliterItem& operator=(const EasySpliterItem&) = delete;

  virtual void setRect(const SpliterRect& rect) = 0;
  virtual SpliterRect getRect() const = 0;
  // The rectangle the item lays its content out in; the same as getRect.
  virtual SpliterRect getFrameRect() const = 0;
  virtual ~EasySpliterItem() = default;
};

// A pane when it has no children, a split of its rectangle between two children when it has.
// A split owns its children.
class EasySpliter : public EasySpliterItem {
 public:
  enum Orientation : unsigned char {
    SideBySide = 0,  // first child left of the second, vertical separator
    Stacked = 1,     // first child above the second, horizontal separator
  };

  // A pane.
  EasySpliter() = default;
  // A split whose first extent is ratio times its second; it lays out when its children are set.
  EasySpliter(Orientation orientation, double ratio);
  ~EasySpliter() override;

  void setRect(const SpliterRect& rect) override;
  SpliterRect getRect() const override { return m_rect; }
  SpliterRect getFrameRect() const override { return m_rect; }

  // Makes this a split of the two items and lays them out.
  void setChildren(std::unique_ptr<EasySpliterItem> first, std::unique_ptr<EasySpliterItem> second);
  EasySpliterItem* first() const { return m_first.get(); }
  EasySpliterItem* second() const { return m_second.get(); }

  SpliterRect separatorRect() const { return m_separator; }
  double ratio() const { return m_ratio; }
  Orientation orientation() const { return m_orientation; }
  bool highlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

  // Moves the separator by (dx, dy) along its axis. Refused (false, nothing changes) when either
  // child would become narrower than the smallest pane; afterwards the ratio is the children's.
  bool moveSeparator(int dx, int dy);

  // The smallest extent a drag may leave a pane.
  static constexpr int kMinPaneExtent = 11;
  // The thickness of a separator.
  static constexpr int kSeparatorThickness = 4;

 private:
  void layOut();

  SpliterRect m_separator;  // zero for a pane
  SpliterRect m_rect;
  double m_ratio = 1.0;
  Orientation m_orientation = SideBySide;
  bool m_highlighted = false;
  std::unique_ptr<EasySpliterItem> m_first;
  std::unique_ptr<EasySpliterItem> m_second;
};

}  // namespace Viewra
