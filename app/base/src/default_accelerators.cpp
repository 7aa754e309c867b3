/*
 * Fills the table of default shortcuts, in which an entry's position is its accelerator id.
 */
#include "tlbase/default_accelerators.h"

#include <Qt>

namespace tlbase {

// Inserting or removing a line shifts the ids after it. The Shift entries sit five places after
// their plain keys: Q is id 7, Shift+Q id 12. Too few entries still compile, leaving 0 at the end.
const std::array<int, kAcceleratorCount> defaultAcceleratorKeys = {
    // Playback.
    Qt::CTRL | Qt::Key_Up,
    Qt::CTRL | Qt::Key_Down,
    Qt::CTRL | Qt::Key_Right,
    Qt::CTRL | Qt::Key_Left,
    Qt::CTRL | Qt::Key_Home,
    Qt::CTRL | Qt::Key_End,
    Qt::CTRL | Qt::Key_PageUp,
    // Contact editing: toggle, then back to the solved contact.
    Qt::Key_Q,
    Qt::Key_W,
    Qt::Key_E,
    Qt::Key_R,
    Qt::Key_T,
    Qt::SHIFT | Qt::Key_Q,
    Qt::SHIFT | Qt::Key_W,
    Qt::SHIFT | Qt::Key_E,
    Qt::SHIFT | Qt::Key_R,
    Qt::SHIFT | Qt::Key_T,
    // Capture.
    Qt::CTRL | Qt::Key_1,
    Qt::CTRL | Qt::Key_2,
    Qt::CTRL | Qt::Key_3,
    Qt::CTRL | Qt::Key_W,
    Qt::CTRL | Qt::Key_Z,
    Qt::CTRL | Qt::Key_R,
    // Scene view.
    Qt::CTRL | Qt::Key_F,
};

}  // namespace tlbase
