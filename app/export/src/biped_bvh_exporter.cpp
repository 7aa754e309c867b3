#include "export/biped_bvh_exporter.h"

#include <QDebug>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string_view>
#include <utility>

#include "bvh_text/bvh_document.h"
#include "export/biped_conversion.h"
#include "tlcore/solver/move_file.h"

namespace ts = tlcore::solver;

namespace {

QString fromLocal(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

bool readWholeFile(const std::string& path, std::string& text) {
  QFile file(fromLocal(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  text.resize(static_cast<std::size_t>(file.size()));
  const qint64 read = file.read(text.data(), static_cast<qint64>(text.size()));
  if (read < 0) return false;
  text.resize(static_cast<std::size_t>(read));
  return file.atEnd();
}

// The library's file as text: mapped into memory where the system allows (no copy of a hundred
// megabytes), read otherwise.
class LibraryText {
 public:
  bool open(const std::string& path) {
    file_.setFileName(fromLocal(path));
    if (!file_.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file_.size();
    if (size > 0) {
      if (const uchar* mapped = file_.map(0, size)) {
        text_ =
            std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
        return true;
      }
    }
    file_.close();
    if (!readWholeFile(path, copy_)) return false;
    text_ = copy_;
    return true;
  }
  std::string_view text() const { return text_; }
  // Lets the text go, before its file may be written.
  void release() {
    text_ = std::string_view();
    file_.close();  // unmaps
    copy_ = std::string();
  }

 private:
  QFile file_;
  std::string copy_;
  std::string_view text_;
};

bool writeWholeFile(const std::string& path, const std::string& text) {
  QFile file(fromLocal(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written =
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  file.close();
  return written && file.error() == QFileDevice::NoError;
}

}  // namespace

BipedBvhExporter::BipedBvhExporter(ts::CoreSolver* core, ts::PlayController* controller,
                                   ts::internal::RawPlayController* rawPlayer,
                                   ts::OutputSettings* settings)
    : BvhExporter(core, controller, rawPlayer, settings) {}

BipedBvhExporter::~BipedBvhExporter() { EndExportBeforeDestruction(); }

void BipedBvhExporter::Start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    exportsRunning_ = true;
  }
  BvhExporter::Start();
}

void BipedBvhExporter::OnExportProgress(double progress) {
  if (progress < 1.0) {
    if (delegate != nullptr) delegate->OnExportProgress(this, progress);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The final report comes once; one after the exports ended has nothing left to tell.
    if (!exportsRunning_) return;
    EndExportsAndConvert();
  }
  if (delegate != nullptr) delegate->OnExportProgress(this, 1.0);
}

void BipedBvhExporter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exportsRunning_) EndExportsAndConvert();
  }
  RestoreFormat();
}

void BipedBvhExporter::Abort() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exportsRunning_) {
      // The library's files go into a folder of their own that is removed at once; should none
      // be made, they stay in the library's folder, never at the targets.
      QTemporaryDir discard;
      Targets destinations;
      if (discard.isValid()) {
        for (const auto& target : targets) {
          destinations[target.first] =
              (discard.path() + "/avatar" + QString::number(target.first->GetAvatarIndex()) +
               "_discarded.bvh")
                  .toLocal8Bit()
                  .toStdString();
        }
      } else {
        qWarning() << "The cancelled biped export's files stay in the library's folder: no "
                      "temporary folder could be made.";
      }
      StopExports(destinations);
      exportsRunning_ = false;
    }
  }
  RestoreFormat();
}

void BipedBvhExporter::EndExportsAndConvert() {
  exportsRunning_ = false;
  tempFiles.clear();
  // A private folder for this export (owner only): no link planted in the shared temporary
  // folder can redirect the files.
  tempFolder_ = std::make_unique<QTemporaryDir>();
  if (!tempFolder_->isValid()) {
    // The files are converted where the library's move leaves them, at their targets.
    qWarning() << "No temporary folder for the biped conversion:" << tempFolder_->errorString();
    StopExports(targets);
    for (const auto& target : targets) tempFiles[target.first] = target.second;
  } else {
    Targets destinations;
    for (const auto& target : targets) {
      const QString path = tempFolder_->path() + "/avatar" +
                           QString::number(target.first->GetAvatarIndex()) + "_tmp_bipe.bvh";
      destinations[target.first] = path.toLocal8Bit().toStdString();
    }
    StopExports(destinations);
    tempFiles = destinations;
  }
  ConvertAll();
  tempFolder_.reset();
}

void BipedBvhExporter::ConvertAll() {
  for (const auto& [actor, source] : tempFiles) {
    const auto target = targets.find(actor);
    if (target == targets.end()) continue;
    if (!QFile::exists(fromLocal(source))) {
      qWarning().noquote() << "No BVH file of the library to convert for"
                           << fromLocal(target->second);
      continue;
    }
    ConvertToBiped(source, target->second);
    if (source != target->second) QFile::remove(fromLocal(source));
  }
}

bool BipedBvhExporter::ConvertToBiped(const std::string& source, const std::string& target) {
  LibraryText library;
  if (!library.open(source)) {
    qWarning().noquote() << "The library's BVH file" << fromLocal(source) << "cannot be read.";
    return false;
  }
  const std::string_view input = library.text();
  const std::string fault = bipedInputFault(input);
  if (!fault.empty()) {
    qWarning().noquote() << "Not converted into biped form, kept as the library wrote it:"
                         << fromLocal(target) << "-" << QString::fromStdString(fault);
    library.release();
    if (source != target && !ts::internal::MoveFile(source, target)) {
      qWarning().noquote() << "The library's BVH file could not be moved to" << fromLocal(target);
    }
    return false;
  }
  // The biped document straight from the library's text; the text of the conversion is written
  // only when it does not read back as a document.
  const BvhDocument biped = bipedDocumentOf(input);
  if (biped.root != nullptr) {
    library.release();
    if (!WriteBvhFile(biped, target)) {
      qWarning().noquote() << "The biped file" << fromLocal(target) << "could not be written.";
      return false;
    }
    return true;
  }
  std::string converted;
  const bool convertedWhole = convertToBipedText(input, converted);
  library.release();
  if (!convertedWhole || !writeWholeFile(target, converted)) {
    qWarning().noquote() << "The biped file" << fromLocal(target) << "could not be written.";
    return false;
  }
  qWarning().noquote() << "The biped file" << fromLocal(target)
                       << "does not read back; it stays as converted.";
  return true;
}
