// The font reader of the 3D view's labels.
#pragma once

#include <osgDB/ReaderWriter>

#include "glyphora/glyphora_export.h"

namespace Glyphora {

// Reads TrueType and OpenType font files into osgText::Font objects with the reader interface of
// the scene graph's plug-ins: a read gives a status and the font. The work is done by the scene
// graph's FreeType plug-in, loaded on first use; when it is missing a read says so in an error
// status. The options are passed on (an object-cache hint lets the scene graph share the font).
class GLYPHORA_EXPORT ReaderWriterFreeType : public osgDB::ReaderWriter {
 public:
  ReaderWriterFreeType();
  const char* className() const override { return "Glyphora FreeType font reader"; }

  ReadResult readObject(const std::string& file, const Options* options) const override;
};

}  // namespace Glyphora
