// Meshora's and Glyphora's readers: the model and font the build puts beside the programs, and
// the failures a caller sees.
#include <gtest/gtest.h>
#include <osgText/Font>

#include <fstream>

#include "glyphora/reader_writer_freetype.h"
#include "meshora/reader_writer_ive.h"
#include "support/temp_folder.h"

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

TEST(Meshora, ReadsTheModelAndSaysWhatItCannotRead) {
  const Meshora::ReaderWriterIVE reader;
  EXPECT_TRUE(reader.acceptsExtension("ive"));
  ReadResult model = reader.readNode(TK_AVATAR_MODEL, nullptr);
  // Both statuses count as loaded, since a reader may serve the file from a cache.
  EXPECT_TRUE(model.status() == ReadResult::FILE_LOADED ||
              model.status() == ReadResult::FILE_LOADED_FROM_CACHE);
  EXPECT_NE(model.getNode(), nullptr);

  testsupport::TempFolder folder("meshora");
  EXPECT_EQ(reader.readNode(folder / "missing.ive", nullptr).status(), ReadResult::FILE_NOT_FOUND);
  // This file exists but is no model, and its status differs from that of a missing file, so a
  // caller can tell the two apart.
  EXPECT_EQ(reader.readNode(TK_LABEL_FONT, nullptr).status(), ReadResult::FILE_NOT_HANDLED);
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(folder / "text.ive") << "not a model";
  ReadResult text = reader.readNode(folder / "text.ive", nullptr);
  // With the right extension but wrong content, only the failure and the null node are fixed, not
  // the exact status.
  EXPECT_FALSE(text.success());
  EXPECT_EQ(text.getNode(), nullptr);
}

TEST(Glyphora, ReadsTheLabelFont) {
  const Glyphora::ReaderWriterFreeType reader;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  options->setObjectCacheHint(osgDB::Options::CACHE_OBJECTS);
  ReadResult font = reader.readObject(TK_LABEL_FONT, options.get());
  EXPECT_TRUE(font.status() == ReadResult::FILE_LOADED ||
              font.status() == ReadResult::FILE_LOADED_FROM_CACHE);
  EXPECT_NE(dynamic_cast<osgText::Font*>(font.getObject()), nullptr);

  testsupport::TempFolder folder("glyphora");
  EXPECT_FALSE(reader.readObject(folder / "missing.ttf", nullptr).success());
  std::ofstream(folder / "text.ttf") << "not a font";
  ReadResult text = reader.readObject(folder / "text.ttf", nullptr);
  // Looks at the object and not the status; the cast gives null both for no object and for one
  // that is not a font.
  EXPECT_EQ(dynamic_cast<osgText::Font*>(text.getObject()), nullptr);
}

}  // namespace
