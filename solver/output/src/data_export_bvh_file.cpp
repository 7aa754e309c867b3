#include "ck/output/data_export_bvh_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bvh_text/float_text.h"
#include "ck/base/status.h"
#include "platform/file_system.h"

namespace ck {
namespace {

// Motion lines are gathered into blocks of this size and written a block at a time.
constexpr std::size_t kMotionBlock = std::size_t{1} << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// path with its last three characters replaced by the extension.
std::string withExtension(const char* path, const char* extension) {
  std::string result(path);
  if (result.size() >= 3) result.resize(result.size() - 3);
  return result + extension;
}

}  // namespace

DataExportBvhFile::DataExportBvhFile(HierarchySource hierarchy) : hierarchy_(std::move(hierarchy)) {
  SetCompanionExtension("bvh");
}

DataExportBvhFile::~DataExportBvhFile() { Close(); }

void DataExportBvhFile::SetChannelCount(int count) {
  channelCount_ = count > 0 ? count : 0;
  SetRecordSize(channelCount_ * static_cast<int>(sizeof(float)));
}

const char* DataExportBvhFile::OpenBvh(const char* baseName) {
  const char* path = DataExport::Open(baseName, 0);
  if (path == nullptr) return nullptr;
  SetRecordSize(channelCount_ * static_cast<int>(sizeof(float)));
  exportChannelCount_ = channelCount_;
  hierarchyText_ = hierarchy_ ? hierarchy_() : std::string();
  // Every value with its blank, and the line break.
  lineCapacity_ = static_cast<std::size_t>(exportChannelCount_) * (kMaxFloatFixedText + 1) + 1;
  block_.assign(std::max(kMotionBlock, lineCapacity_), '\0');
  frameCount_ = 0;
  finalPath_ = withExtension(path, "bvh");
  MarkRunning();
  return finalPath_.c_str();
}

void DataExportBvhFile::WriteRecord(const void* record, int size) {
  WriteRecords(static_cast<const std::uint8_t*>(record), 1, size);
}

void DataExportBvhFile::WriteRecords(const std::uint8_t* records, int count, int size) {
  char* const begin = block_.data();
  char* out = begin;
  for (int r = 0; r < count; ++r) {
    if (static_cast<std::size_t>(out - begin) + lineCapacity_ > block_.size()) {
      WriteBlock(begin, out);
      out = begin;
    }
    const std::uint8_t* record = records + static_cast<std::size_t>(r) * size;
    for (int i = 0; i < exportChannelCount_; ++i) {
      float value = 0;
      std::memcpy(&value, record + static_cast<std::size_t>(i) * sizeof value, sizeof value);
      out = writeFloatFixed6(out, value);
      *out++ = ' ';
    }
    *out++ = '\n';
    ++frameCount_;
  }
  WriteBlock(begin, out);
}

void DataExportBvhFile::WriteBlock(const char* begin, const char* end) {
  const auto length = static_cast<std::size_t>(end - begin);
  if (length > 0 && std::fwrite(begin, 1, length, File()) != length) NoteWriteFailure();
}

void DataExportBvhFile::Close() {
  if (std::optional<BvhFileFinish> finish = CloseMotion()) {
    std::string path;
    const Status finished = finish->Run(&path);
    if (finished.Ok()) {
      finalPath_ = path;
    } else {
      reportFailure(finished);
    }
  }
}

std::optional<BvhFileFinish> DataExportBvhFile::CloseMotion() {
  // Only an export that has just been closed completely is turned into a BVH file; the motion
  // lines of a failed export stay in their ".txt" file.
  if (CloseExport() != CloseResult::kClosed) return std::nullopt;
  BvhFileFinish finish;
  finish.motionPath = Path();
  finish.finalPath = finalPath_;
  finish.hierarchy = hierarchyText_;
  finish.frames = frameCount_;
  finish.frameTime = frameTime_;
  return finish;
}

namespace {

bool writeMotionHeader(const BvhFileFinish& finish, std::FILE* file) {
  std::fputs(finish.hierarchy.c_str(), file);
  std::fprintf(file, "Frames: %ld\n", finish.frames);
  // Seven decimals: with three, 96 Hz would be written 0.010 and every reader would play the file
  // at 100 Hz, 4 % fast.
  std::fprintf(file, "Frame Time: %0.7f\n", finish.frameTime);
  return std::ferror(file) == 0;
}

}  // namespace

// The header goes in front by writing a new file and moving it into place, so that the motion
// lines are never at risk: the ".txt" file is deleted only once the ".bvh" file is complete.
Status BvhFileFinish::Run(std::string* usedPath) const {
  std::FILE* motion = platform::openRegularFileForReading(motionPath.c_str());
  if (motion == nullptr) {
    return Status::Failure(kErrOpenFile);
  }
  std::string partPath;
  std::FILE* out = nullptr;
  for (int suffix = 0; out == nullptr && suffix <= DataExport::kMaxNameSuffix; ++suffix) {
    partPath =
        finalPath + (suffix == 0 ? std::string(".part") : "." + std::to_string(suffix) + ".part");
    out = platform::createNewFile(partPath.c_str(), false);
    if (out == nullptr && errno != EEXIST) break;
  }
  if (out == nullptr) {
    std::fclose(motion);
    return Status::Failure(kErrOpenFile);
  }
  bool ok = writeMotionHeader(*this, out);
  std::vector<char> chunk(kCopyChunk);
  std::size_t got = 0;
  while (ok && (got = std::fread(chunk.data(), 1, chunk.size(), motion)) > 0) {
    ok = std::fwrite(chunk.data(), 1, got, out) == got;
  }
  ok = ok && std::ferror(motion) == 0;
  std::fclose(motion);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    platform::removeFile(partPath.c_str());
    return Status::Failure(kErrOpenFile);
  }
  // The name chosen at open was free then; should a file have taken it since, a numbered name
  // is used rather than replacing that file.
  const std::string stem = finalPath.substr(0, finalPath.size() - 4);
  std::string target = finalPath;
  bool moved = platform::renameNoReplace(partPath.c_str(), target.c_str());
  for (int suffix = 1; !moved && errno == EEXIST && suffix <= DataExport::kMaxNameSuffix;
       ++suffix) {
    target = stem + "_" + std::to_string(suffix) + ".bvh";
    moved = platform::renameNoReplace(partPath.c_str(), target.c_str());
  }
  if (!moved) {
    platform::removeFile(partPath.c_str());
    return Status::Failure(kErrOpenFile);
  }
  platform::removeFile(motionPath.c_str());
  if (usedPath != nullptr) *usedPath = target;
  return Status();
}

}  // namespace ck
