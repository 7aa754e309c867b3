#include "ck/output/data_export_bvh_file.h"

#include <cerrno>
#include <cstring>

#include "ck/base/status.h"
#include "platform/file_system.h"

namespace ck {
namespace {

// "%f " of any float fits: 39 digits, sign, point, six decimals and the blank.
constexpr int kMaxValueText = 64;
constexpr std::size_t kCopyChunk = 1 << 16;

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
  line_.assign(static_cast<std::size_t>(exportChannelCount_) * kMaxValueText + 2, '\0');
  frameCount_ = 0;
  finalPath_ = withExtension(path, "bvh");
  MarkRunning();
  return finalPath_.c_str();
}

void DataExportBvhFile::WriteRecord(const void* record, int) {
  std::FILE* file = File();
  const float* values = static_cast<const float*>(record);
  char* out = line_.data();
  for (int i = 0; i < exportChannelCount_; ++i) {
    out += std::snprintf(out, kMaxValueText, "%f ", static_cast<double>(values[i]));
  }
  *out++ = '\n';
  const std::size_t length = static_cast<std::size_t>(out - line_.data());
  if (std::fwrite(line_.data(), 1, length, file) != length) NoteWriteFailure();
  ++frameCount_;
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
