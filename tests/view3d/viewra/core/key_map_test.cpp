// The keys that the GL widget's tests cannot send through Qt.
#include <gtest/gtest.h>

#include <osgGA/GUIEventAdapter>

#include "key_map.h"

namespace {

TEST(KeyMap, TabIsTheScenesTab) {
  EXPECT_EQ(Viewra::sceneKeyFor(Qt::Key_Tab, "\t"), osgGA::GUIEventAdapter::KEY_Tab);
  EXPECT_EQ(Viewra::sceneKeyFor(Qt::Key_Backtab, ""), 0);
}

TEST(KeyMap, OnlyTheFirstCharacterOfTheTextCounts) {
  EXPECT_EQ(Viewra::sceneKeyFor(Qt::Key_unknown, "xy"), 'x');
  // Characters outside Latin-1 become '?' in it.
  EXPECT_EQ(Viewra::sceneKeyFor(Qt::Key_unknown, QString(QChar(0x20ac))), '?');
}

}  // namespace
