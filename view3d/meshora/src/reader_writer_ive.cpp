/*
 * Puts an extension check in front of the scene graph's own ive plug-in and passes the options and
 * the plug-in's result through unchanged. The object calls narrow down to the node calls, which do
 * the checking and forwarding. A file of another type is answered with "not handled", while a
 * missing plug-in gives an error message, so a caller can tell the two apart.
 */
#include "meshora/reader_writer_ive.h"

#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

namespace Meshora {
namespace {

constexpr const char* kExtension = "ive";
constexpr const char* kMissingPlugin = "the scene graph's ive plug-in is not installed";

// The scene graph's own ive plug-in, or null when it cannot be loaded.
osgDB::ReaderWriter* ivePlugin() {
  return osgDB::Registry::instance()->getReaderWriterForExtension(kExtension);
}

// The extension is lowered first, so "Model.IVE" passes; a name without an extension does not.
bool isIveFile(const std::string& file) {
  return osgDB::equalCaseInsensitive(osgDB::getLowerCaseFileExtension(file), kExtension);
}

}  // namespace

ReaderWriterIVE::ReaderWriterIVE() { supportsExtension(kExtension, "OpenSceneGraph binary model"); }

osgDB::ReaderWriter::ReadResult ReaderWriterIVE::readObject(const std::string& file,
                                                            const Options* options) const {
  // A node is an object as well, so the node result serves here as it is.
  return readNode(file, options);
}

osgDB::ReaderWriter::ReadResult ReaderWriterIVE::readNode(const std::string& file,
                                                          const Options* options) const {
  if (!isIveFile(file)) return ReadResult(ReadResult::FILE_NOT_HANDLED);
  osgDB::ReaderWriter* plugin = ivePlugin();
  if (plugin == nullptr) return ReadResult(kMissingPlugin);
  return plugin->readNode(file, options);
}

osgDB::ReaderWriter::WriteResult ReaderWriterIVE::writeObject(const osg::Object& object,
                                                              const std::string& file,
                                                              const Options* options) const {
  const osg::Node* node = dynamic_cast<const osg::Node*>(&object);
  // Only nodes can be written; another kind of object is turned away before the file name is
  // looked at.
  if (node == nullptr) return WriteResult(WriteResult::FILE_NOT_HANDLED);
  return writeNode(*node, file, options);
}

osgDB::ReaderWriter::WriteResult ReaderWriterIVE::writeNode(const osg::Node& node,
                                                            const std::string& file,
                                                            const Options* options) const {
  // Checked before the plug-in is asked for, so a foreign file never causes it to be loaded.
  if (!isIveFile(file)) return WriteResult(WriteResult::FILE_NOT_HANDLED);
  osgDB::ReaderWriter* plugin = ivePlugin();
  if (plugin == nullptr) return WriteResult(kMissingPlugin);
  return plugin->writeNode(node, file, options);
}

}  // namespace Meshora
