// The sessions' debug lines: a fixed text, with the value it names written right behind it.
#pragma once

#include <QDebug>

namespace sessionlog {

inline void line(const char* text) { qDebug().noquote() << text; }

template <class Value>
void line(const char* text, const Value& value) {
  qDebug().noquote().nospace() << text << value;
}

}  // namespace sessionlog
