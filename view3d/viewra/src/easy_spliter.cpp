/*
 * Divides a rectangle between two children and a separator. A new rectangle or new children run
 * layOut, which derives the extents from the ratio; a drag goes the other way, changing the
 * extents and deriving the ratio from them. Both hand the results to the children through setRect,
 * so nested splits lay themselves out in turn.
 */
#include "easy_spliter.h"

#include <utility>

namespace Viewra {

EasySpliter::EasySpliter(Orientation orientation, double ratio)
    : m_ratio(ratio), m_orientation(orientation) {}

EasySpliter::~EasySpliter() = default;

void EasySpliter::setRect(const SpliterRect& rect) {
  m_rect = rect;
  layOut();
}

void EasySpliter::setChildren(std::unique_ptr<EasySpliterItem> first,
                              std::unique_ptr<EasySpliterItem> second) {
  m_first = std::move(first);
  m_second = std::move(second);
  layOut();
}

// The first extent takes ratio / (ratio + 1) of the rectangle less half the separator, the
// second 1 / (ratio + 1) less the other half, each truncated toward zero.
void EasySpliter::layOut() {
  // Without both children or with an empty rectangle, the separator and children keep their former
  // places.
  if (!m_first || !m_second || m_rect.width == 0 || m_rect.height == 0) return;
  const double r = m_ratio;
  const int half = kSeparatorThickness / 2;
  const SpliterRect& box = m_rect;
  SpliterRect first;
  SpliterRect second;
  if (m_orientation == Stacked) {
    // With height 404 and ratio 1 each child gets 200 and the separator covers 200 to 204. With
    // 405 both still get 200, and truncation leaves one pixel over at the end.
    const int a = static_cast<int>(r / (r + 1) * box.height - half);
    m_separator = {box.x, box.y + a, box.width, kSeparatorThickness};
    first = {box.x, box.y, box.width, a};
    second = {box.x, box.y + a + kSeparatorThickness, box.width,
              static_cast<int>(box.height / (r + 1) - half)};
  } else {
    const int a = static_cast<int>(r / (r + 1) * box.width - half);
    m_separator = {box.x + a, box.y, kSeparatorThickness, box.height};
    first = {box.x, box.y, a, box.height};
    second = {box.x + a + kSeparatorThickness, box.y, static_cast<int>(box.width / (r + 1) - half),
              box.height};
  }
  m_first->setRect(first);
  m_second->setRect(second);
}

bool EasySpliter::moveSeparator(int dx, int dy) {
  if (!m_first || !m_second) return false;
  // Works on copies, so a refused move leaves the children, separator and ratio untouched.
  SpliterRect first = m_first->getRect();
  SpliterRect second = m_second->getRect();
  int firstExtent = 0;
  int secondExtent = 0;
  if (m_orientation == Stacked) {
    second.y += dy;
    first.height += dy;
    second.height -= dy;
    firstExtent = first.height;
    secondExtent = second.height;
  } else {
    second.x += dx;
    first.width += dx;
    second.width -= dx;
    firstExtent = first.width;
    secondExtent = second.width;
  }
  if (firstExtent < kMinPaneExtent || secondExtent < kMinPaneExtent) return false;
  if (m_orientation == Stacked) {
    m_separator.y += dy;
  } else {
    m_separator.x += dx;
  }
  // Extents of 200 and 200 moved by 50 become 250 and 150, a ratio of about 1.67, which later
  // resizes then use.
  m_ratio = static_cast<double>(firstExtent) / secondExtent;
  m_first->setRect(first);
  m_second->setRect(second);
  return true;
}

}  // namespace Viewra
