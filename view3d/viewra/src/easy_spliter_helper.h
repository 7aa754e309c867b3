// The pane list of the GL widget: lays out one to four panes and lets the user drag the separators.
#pragma once

#include <memory>
#include <vector>

#include "easy_spliter.h"

namespace Viewra {

class IRedrawProvider;

// One per GL widget, used on the GUI thread only. Positions are in widget pixels.
class EasySpliterHelper {
 public:
  // rootItem: the rectangle of the whole widget (not owned); provider: the widget (not owned).
  EasySpliterHelper(EasySpliterItem* rootItem, IRedrawProvider* provider);
  ~EasySpliterHelper();
  EasySpliterHelper(const EasySpliterHelper&) = delete;
  EasySpliterHelper& operator=(const EasySpliterHelper&) = delete;

  // Replaces the panes and their split tree: one pane takes the whole widget, two lie side by
  // side, three and four leave the left two thirds to pane 0 and stack the others on the right.
  // Any other count lays out nothing. Returns the top split, or null when there is none. The list
  // owns the panes and the splits from here on.
  EasySpliter* arrange(std::vector<std::unique_ptr<EasySpliterItem>> panes);

  // Left-button press: grabs every separator under the point. True when one was grabbed.
  bool press(int x, int y);
  // Pointer motion: drags the grabbed separators, or highlights the one under the pointer.
  bool move(int x, int y);
  // Left-button release: ends a drag. True when a drag ended.
  bool release(int x, int y);

  // Draws every separator through the provider, highlighted under the pointer.
  void paintSeparators() const;

  const std::vector<EasySpliterItem*>& panes() const { return m_panes; }
  const std::vector<EasySpliter*>& separators() const { return m_separators; }
  EasySpliter* rootSpliter() const { return m_rootSpliter.get(); }
  EasySpliterItem* rootItem() const { return m_rootItem; }
  bool dragging() const { return m_dragging; }

  static constexpr int kSeparatorPenWidth = 4;

 private:
  void dragTo(int x, int y);
  void hover(int x, int y);

  std::vector<EasySpliterItem*> m_panes;   // pane order; owned by the tree or m_loosePanes
  std::vector<EasySpliter*> m_separators;  // the splits of the tree, in painting order
  std::vector<EasySpliter*> m_grabbed;     // the separators the current drag moves
  bool m_hasLastPoint = false;
  int m_lastX = 0;
  int m_lastY = 0;
  EasySpliterItem* m_rootItem;
  std::unique_ptr<EasySpliter> m_rootSpliter;
  std::vector<std::unique_ptr<EasySpliterItem>> m_loosePanes;  // panes that no split holds
  IRedrawProvider* m_provider;
  EasySpliter* m_hovered = nullptr;
  bool m_dragging = false;
};

}  // namespace Viewra
