// Writes the avatar model to the ive file named by its one argument.
#include <cstdio>

#include "avatar_model.h"
#include "meshora/reader_writer_ive.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: avatargen <model.ive>\n");
    return 2;
  }
  const osg::ref_ptr<osg::Group> model = avatarmodel::buildAvatarModel();
  const osgDB::ReaderWriter::WriteResult result =
      Meshora::ReaderWriterIVE().writeNode(*model, argv[1], nullptr);
  if (!result.success()) {
    std::fprintf(stderr, "avatargen: cannot write %s: %s\n", argv[1], result.message().c_str());
    return 1;
  }
  return 0;
}
