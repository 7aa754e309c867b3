// Qt keys as the scene graph's key symbols.
#pragma once

#include <QString>

namespace Viewra {

// The scene graph's key for a Qt key: the table of special keys, else the first character of the
// key's text in Latin-1 as a signed byte (characters above 127 come out negative), else 0.
int sceneKeyFor(int qtKey, const QString& text);

}  // namespace Viewra
