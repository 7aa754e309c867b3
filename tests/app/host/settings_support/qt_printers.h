// Test failures show Qt's texts and key sequences as text. GoogleTest finds a printer by the name
// PrintTo.
#pragma once

#include <QKeySequence>
#include <QString>

#include <ostream>

// NOLINTNEXTLINE(readability-identifier-naming)
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// NOLINTNEXTLINE(readability-identifier-naming)
inline void PrintTo(const QKeySequence& key, std::ostream* out) {
  *out << '"' << key.toString().toStdString() << '"';
}
