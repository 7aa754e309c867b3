/*
 * Arranges the view panes in a tree of splits and turns mouse input into separator drags and
 * highlights. arrange() builds the tree from the inside out and fills m_separators with raw
 * pointers into it; hit testing, hovering and painting work from that list. A press collects the
 * separators under the pointer, each later move shifts them by the distance since the last point,
 * and the release applies the final step before dropping them. Drag state, size changes and line
 * drawing go out through the provider.
 */
#include "easy_spliter_helper.h"

#include <utility>

#include "redraw_provider.h"

namespace Viewra {

namespace {

// Only the top split is given a rectangle here; inner splits are built without one and handed to
// their parent as children.
std::unique_ptr<EasySpliter> makeSplit(EasySpliter::Orientation orientation, double ratio,
                                       std::unique_ptr<EasySpliterItem> first,
                                       std::unique_ptr<EasySpliterItem> second,
                                       const SpliterRect* rect = nullptr) {
  auto split = std::make_unique<EasySpliter>(orientation, ratio);
  if (rect != nullptr) split->setRect(*rect);
  split->setChildren(std::move(first), std::move(second));
  return split;
}

}  // namespace

EasySpliterHelper::EasySpliterHelper(EasySpliterItem* rootItem, IRedrawProvider* provider)
    : m_rootItem(rootItem), m_provider(provider) {}

EasySpliterHelper::~EasySpliterHelper() = default;

EasySpliter* EasySpliterHelper::arrange(std::vector<std::unique_ptr<EasySpliterItem>> panes) {
  // The old tree goes first, so every raw pointer into it (separators, grabbed, hovered, panes)
  // has to be dropped before anything reads it again.
  m_rootSpliter.reset();
  m_loosePanes.clear();
  m_separators.clear();
  m_grabbed.clear();
  m_hovered = nullptr;
  m_panes.clear();
  // The raw pointers are taken now because the cases below move the owners out of the list.
  for (const auto& pane : panes) m_panes.push_back(pane.get());
  const SpliterRect whole = m_rootItem != nullptr ? m_rootItem->getFrameRect() : SpliterRect();

  switch (panes.size()) {
    case 2:
      m_rootSpliter =
          makeSplit(EasySpliter::SideBySide, 1.0, std::move(panes[0]), std::move(panes[1]), &whole);
      m_separators = {m_rootSpliter.get()};
      break;
    case 3: {
      auto right = makeSplit(EasySpliter::Stacked, 1.0, std::move(panes[1]), std::move(panes[2]));
      EasySpliter* rightSplit = right.get();
      m_rootSpliter =
          makeSplit(EasySpliter::SideBySide, 2.0, std::move(panes[0]), std::move(right), &whole);
      m_separators = {rightSplit, m_rootSpliter.get()};
      break;
    }
    case 4: {
      auto lower = makeSplit(EasySpliter::Stacked, 1.0, std::move(panes[2]), std::move(panes[3]));
      EasySpliter* lowerSplit = lower.get();
      // The ratio is first to second: 0.5 gives pane 1 one third of the height, and the even split
      // below halves the other two thirds. A column 900 high gives about 300 to each pane.
      auto right = makeSplit(EasySpliter::Stacked, 0.5, std::move(panes[1]), std::move(lower));
      EasySpliter* rightSplit = right.get();
      m_rootSpliter =
          makeSplit(EasySpliter::SideBySide, 2.0, std::move(panes[0]), std::move(right), &whole);
      m_separators = {m_rootSpliter.get(), lowerSplit, rightSplit};
      break;
    }
    case 1:
      panes[0]->setRect(whole);
      m_loosePanes = std::move(panes);
      break;
    default:  // nothing to lay out; the list still holds the panes it was given
      m_loosePanes = std::move(panes);
      break;
  }
  return m_rootSpliter.get();
}

bool EasySpliterHelper::press(int x, int y) {
  m_grabbed.clear();
  // There is no early exit: where two separators meet, both are grabbed and one drag moves both.
  for (EasySpliter* separator : m_separators) {
    if (separator->separatorRect().contains(x, y)) m_grabbed.push_back(separator);
  }
  if (m_grabbed.empty()) return false;
  m_hasLastPoint = true;
  m_lastX = x;
  m_lastY = y;
  m_provider->setDragging(true);
  m_dragging = true;
  return true;
}

bool EasySpliterHelper::move(int x, int y) {
  if (m_dragging) {
    dragTo(x, y);
  } else {
    hover(x, y);
  }
  return true;
}

bool EasySpliterHelper::release(int x, int y) {
  m_provider->setDragging(false);
  if (!m_dragging) return false;
  // The last step must run while m_grabbed and m_hasLastPoint are still set, as dragTo() does
  // nothing without them.
  dragTo(x, y);
  m_hasLastPoint = false;
  m_grabbed.clear();
  m_provider->setViewSizeDirty(true);
  m_provider->setDragging(false);
  m_dragging = false;
  hover(x, y);
  return true;
}

void EasySpliterHelper::dragTo(int x, int y) {
  if (m_grabbed.empty() || !m_hasLastPoint || (x == m_lastX && y == m_lastY)) return;
  // Steps are relative to the previous point: a press at (100, 50) followed by moves to (110, 50)
  // and (115, 52) passes on (10, 0) and then (5, 2).
  const int dx = x - m_lastX;
  const int dy = y - m_lastY;
  m_lastX = x;
  m_lastY = y;
  for (EasySpliter* separator : m_grabbed) {
    separator->moveSeparator(dx, dy);
    m_provider->setViewSizeDirty(true);
  }
}

void EasySpliterHelper::hover(int x, int y) {
  // The first match wins, so the order of m_separators decides which one lights up where two
  // overlap.
  for (EasySpliter* separator : m_separators) {
    if (!separator->separatorRect().contains(x, y)) continue;
    if (m_hovered != nullptr && m_hovered != separator) m_hovered->setHighlighted(false);
    separator->setHighlighted(true);
    m_hovered = separator;
    return;
  }
  if (m_hovered != nullptr) {
    m_hovered->setHighlighted(false);
    m_provider->setViewSizeDirty(true);
    m_hovered = nullptr;
  }
}

void EasySpliterHelper::paintSeparators() const {
  for (const EasySpliter* split : m_separators) {
    const SpliterRect s = split->separatorRect();
    if (split->orientation() == EasySpliter::Stacked) {
      const int y = s.y + s.height / 2;
      m_provider->drawSeparatorLine(split->highlighted(), kSeparatorPenWidth, s.x, y,
                                    s.x + split->getRect().width, y);
    } else {
      const int x = s.x + s.width / 2;
      m_provider->drawSeparatorLine(split->highlighted(), kSeparatorPenWidth, x, s.y, x,
                                    s.y + s.height);
    }
  }
}

}  // namespace Viewra
