// A long library text is checked, read and written in parts on threads of their own: several
// conversions at once, each with its workers, give the bytes of one conversion alone.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_document.h"
#include "export/biped_conversion.h"
#include "fixtures/library_layout.h"
#include "support/temp_folder.h"

namespace {

std::string longLibraryText() {
  exporttest::LibraryFile file;
  for (int f = 0; f < 1500; ++f) {
    std::vector<float> frame;
    for (int c = 0; c < exporttest::kLibraryLineValues; ++c) {
      frame.push_back(static_cast<float>((c * 37 + f * 11) % 721) * 0.5f - 180.0f);
    }
    file.frames.push_back(frame);
  }
  return exporttest::libraryText(file);
}

TEST(BipedPartsThreads, ConversionsAtOnceGiveTheBytesOfOneAlone) {
  testsupport::TempFolder folder("biped-parts");
  const std::string library = longLibraryText();
  ASSERT_GT(library.size(), std::size_t{2} << 20) << "long enough to be cut into parts";
  ASSERT_TRUE(WriteBvhFile(bipedDocumentOf(library), folder.File("alone.bvh")));
  const std::string alone = testsupport::readFileText(folder.File("alone.bvh"));
  constexpr int kConversions = 4;
  std::vector<std::string> faults(kConversions);
  std::vector<char> written(kConversions);  // one element per thread: no bits shared
  std::vector<std::thread> threads;
  for (int t = 0; t < kConversions; ++t) {
    threads.emplace_back([&, t] {
      faults[t] = bipedInputFault(library);
      written[t] = WriteBvhFile(bipedDocumentOf(library),
                                folder.File("at_once" + std::to_string(t) + ".bvh"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kConversions; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(faults[t], "");
    ASSERT_TRUE(written[t]);
    EXPECT_TRUE(testsupport::readFileText(folder.File("at_once" + std::to_string(t) + ".bvh")) ==
                alone);
  }
}

}  // namespace
