// tk_cardmaker: writes an SD card of recordings for Cardwright.
//
//   tk_cardmaker --out DIR [--recordings N] [--name PREFIX] [--rate HZ] [--hub-version A.B.C.D]
//                [--frames N] [--pose-frames N] [--short-apose N] [--sensors N]
//                [--unknown-sensor ID] [--flag2-clear] [--no-motion] [--missing FILE]
//                [--lower-case FILE] [--nested] [--same-name] [--link-loop]
//
// Recordings are DIR/<PREFIX><i> (Take1, Take2, ...). --nested puts a recording inside the first
// one, --same-name a second "<PREFIX>1" under DIR/other, --link-loop a link from the first
// recording back to DIR.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "card_maker.h"

namespace {

// Returns 2 so that main can end with "return usage()"; a card that cannot be written ends with 1
// instead.
int usage() {
  std::cerr << "usage: tk_cardmaker --out DIR [--recordings N] [--name PREFIX] [--rate HZ]\n"
               "  [--hub-version A.B.C.D] [--frames N] [--pose-frames N] [--short-apose N]\n"
               "  [--sensors N] [--unknown-sensor ID] [--flag2-clear] [--no-motion]\n"
               "  [--missing FILE] [--lower-case FILE] [--nested] [--same-name] [--link-loop]\n";
  return 2;
}

// Accepts whole numbers from 0 to 1000000. Trailing text such as "12x" is refused because parsing
// stops before the end, and a number too big for long is clamped by strtol to a value over the
// limit. On failure out keeps its old value.
bool toInt(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  cardmaker::RecordingOptions options;
  std::string out, prefix = "Take";
  int recordings = 1, sensors = 17;
  bool nested = false, sameName = false, linkLoop = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    int n = 0;
    // The order of these tests matters. Options without a value come first, so they may stand last
    // on the command line. The hasValue test then guards every read of the next argument below it.
    if (arg == "--flag2-clear") {
      options.equipInfo = false;
    } else if (arg == "--no-motion") {
      options.motionFrames = false;
    } else if (arg == "--nested") {
      nested = true;
    } else if (arg == "--same-name") {
      sameName = true;
    } else if (arg == "--link-loop") {
      linkLoop = true;
    } else if (!hasValue) {
      return usage();
    } else if (arg == "--out") {
      out = argv[++i];
    } else if (arg == "--name") {
      prefix = argv[++i];
    } else if (arg == "--missing") {
      // May be given several times; each use adds one more file name, as --lower-case does too.
      options.missingFiles.push_back(argv[++i]);
    } else if (arg == "--lower-case") {
      options.lowerCaseFiles.push_back(argv[++i]);
    } else if (arg == "--hub-version") {
      std::istringstream in(argv[++i]);
      char dot = 0;
      in >> options.hubVersion[0] >> dot >> options.hubVersion[1] >> dot >> options.hubVersion[2] >>
          dot >> options.hubVersion[3];
      // Fewer than four readable numbers leave the stream failed, so "1.0.0" ends in the usage
      // text.
      if (!in) return usage();
    } else if (toInt(argv[i + 1], n)) {
      ++i;
      if (arg == "--recordings")
        recordings = n;
      else if (arg == "--rate")
        options.dataRate = static_cast<std::uint32_t>(n);
      else if (arg == "--frames")
        options.captureFrames = n;
      else if (arg == "--pose-frames")
        options.poseFrames = n;
      else if (arg == "--short-apose")
        options.shortAPoseFrames = n;
      else if (arg == "--sensors")
        sensors = n;
      else if (arg == "--unknown-sensor")
        options.sensorIds.push_back(static_cast<std::uint8_t>(n));
      else
        return usage();
    } else {
      return usage();
    }
  }
  if (out.empty() || sensors < 1) return usage();
  // The list started as the full suit and --unknown-sensor appended to it, so whatever follows the
  // first 17 ids is extra. These must be copied out before assign replaces the list.
  std::vector<std::uint8_t> extra(options.sensorIds.begin() + cardmaker::kFullSuit.size(),
                                  options.sensorIds.end());
  // The suit is cut only now, so --sensors and --unknown-sensor may come in either order: 3
  // sensors and unknown id 200 give 1, 2, 3, 200. More than 17 is capped, since the suit has no
  // further ids.
  options.sensorIds.assign(cardmaker::kFullSuit.begin(),
                           cardmaker::kFullSuit.begin() + std::min<int>(sensors, 17));
  options.sensorIds.insert(options.sensorIds.end(), extra.begin(), extra.end());

  for (int r = 1; r <= recordings; ++r) {
    const std::string folder = out + "/" + prefix + std::to_string(r);
    if (!cardmaker::writeRecording(folder, options)) {
      std::cerr << "tk_cardmaker: cannot write " << folder << "\n";
      return 1;
    }
  }
  // The extras below build on the first recording, so they run after the loop has made its folder.
  const std::string first = out + "/" + prefix + "1";
  if (nested && !cardmaker::writeRecording(first + "/Inner", options)) return 1;
  // Same folder name under another parent, for example DIR/other/Take1 beside DIR/Take1.
  if (sameName && !cardmaker::writeRecording(out + "/other/" + prefix + "1", options)) return 1;
  if (linkLoop) {
    std::error_code error;
    // The target is made absolute because a relative link target would be resolved from the folder
    // holding the link, not from the working directory.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(out), first + "/loop",
                                              error);
    if (error) {
      std::cerr << "tk_cardmaker: cannot link " << error.message() << "\n";
      return 1;
    }
  }
  std::cout << "card written to " << out << "\n";
  return 0;
}
