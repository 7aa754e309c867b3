#include "glyphora/reader_writer_freetype.h"

#include <osgDB/Registry>

namespace Glyphora {

ReaderWriterFreeType::ReaderWriterFreeType() {
  supportsExtension("ttf", "TrueType font");
  supportsExtension("otf", "OpenType font");
}

osgDB::ReaderWriter::ReadResult ReaderWriterFreeType::readObject(const std::string& file,
                                                                 const Options* options) const {
  // The plug-in registers itself for every font format FreeType reads and turns away the rest.
  osgDB::ReaderWriter* plugin = osgDB::Registry::instance()->getReaderWriterForExtension("ttf");
  if (plugin == nullptr) return ReadResult("the scene graph's FreeType plug-in is not installed");
  return plugin->readObject(file, options);
}

}  // namespace Glyphora
