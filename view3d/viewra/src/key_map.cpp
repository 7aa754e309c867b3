/*
 * Looks a Qt key code up in a hash table that is filled once and constant from then on, and falls
 * back on the key's text for keys the table does not list.
 */
#include "key_map.h"

#include <osgGA/GUIEventAdapter>

#include <QByteArray>
#include <Qt>
#include <cstdint>
#include <unordered_map>

namespace Viewra {

namespace {

using Key = osgGA::GUIEventAdapter::KeySymbol;

std::unordered_map<int, int> makeKeyTable() {
  std::unordered_map<int, int> table = {
      {Qt::Key_Escape, Key::KEY_Escape},
      {Qt::Key_Delete, Key::KEY_Delete},
      {Qt::Key_Home, Key::KEY_Home},
      {Qt::Key_End, Key::KEY_End},
      {Qt::Key_Enter, Key::KEY_KP_Enter},
      {Qt::Key_Return, Key::KEY_Return},
      {Qt::Key_Backspace, Key::KEY_BackSpace},
      {Qt::Key_Tab, Key::KEY_Tab},
      {Qt::Key_Space, Key::KEY_Space},
      {Qt::Key_PageUp, Key::KEY_Page_Up},
      {Qt::Key_PageDown, Key::KEY_Page_Down},
      {Qt::Key_Left, Key::KEY_Left},
      {Qt::Key_Right, Key::KEY_Right},
      {Qt::Key_Up, Key::KEY_Up},
      {Qt::Key_Down, Key::KEY_Down},
      {Qt::Key_Alt, Key::KEY_Alt_L},
      {Qt::Key_Shift, Key::KEY_Shift_L},
      {Qt::Key_Control, Key::KEY_Control_L},
      {Qt::Key_Meta, Key::KEY_Meta_L},
      {Qt::Key_hyphen, '-'},
      {Qt::Key_Minus, '-'},
      {Qt::Key_Equal, '='},
      {Qt::Key_Plus, '+'},
      {Qt::Key_division, Key::KEY_KP_Divide},
      {Qt::Key_multiply, Key::KEY_KP_Multiply},
      {Qt::Key_Insert, Key::KEY_KP_Insert},
  };
  // Both sides number their function keys consecutively.
  for (int n = 0; n < 20; ++n) table[Qt::Key_F1 + n] = Key::KEY_F1 + n;
  // Letters and digits are left out of the table, so they reach the text fallback in sceneKeyFor.
  return table;
}

// Built once, when the library loads.
const std::unordered_map<int, int> g_keyTable = makeKeyTable();

}  // namespace

int sceneKeyFor(int qtKey, const QString& text) {
  const auto found = g_keyTable.find(qtKey);
  // The table goes first because some special keys also carry text: Return comes with a carriage
  // return, which would otherwise be returned as 13 instead of the key symbol.
  if (found != g_keyTable.end()) return found->second;
  const QByteArray latin1 = text.toLatin1();
  if (latin1.isEmpty()) return 0;
  // The text keeps the case that the Qt key code lacks: Qt::Key_A with the text "a" gives 97, with
  // "A" 65. An e with an acute accent is 233 in Latin-1 and comes out as -23.
  return static_cast<std::int8_t>(latin1.at(0));
}

}  // namespace Viewra
