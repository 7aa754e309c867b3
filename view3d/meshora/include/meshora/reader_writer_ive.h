// The ive model reader of the 3D view.
#pragma once

#include <osgDB/ReaderWriter>

#include "meshora/meshora_export.h"

namespace Meshora {

// Reads and writes ".ive" files (OpenSceneGraph's binary scene format) with the reader interface
// of the scene graph's plug-ins: a read gives a status and a node. The work is done by the scene
// graph's own ive plug-in, loaded on first use; when it is missing every call says so in an
// error status. Files of another extension are not handled.
class MESHORA_EXPORT ReaderWriterIVE : public osgDB::ReaderWriter {
 public:
  ReaderWriterIVE();
  const char* className() const override { return "Meshora ive reader"; }

  ReadResult readObject(const std::string& file, const Options* options) const override;
  ReadResult readNode(const std::string& file, const Options* options) const override;
  WriteResult writeObject(const osg::Object& object, const std::string& file,
                          const Options* options) const override;
  WriteResult writeNode(const osg::Node& node, const std::string& file,
                        const Options* options) const override;
};

}  // namespace Meshora
