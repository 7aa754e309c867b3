// The reader of one SD-card motion-data file: a 28-byte header; when its flag 2 is set, an
// equipment-info block of hub-family device frames up to the first motion-data frame; then the
// body, the device stream as the hub sent it, which the import pushes into the solver unchanged.
// One thread at a time.
#pragma once

#include <QByteArray>
#include <QFile>

#include <memory>

#include "cardwright/md_storage.h"

namespace tlcore {
namespace solver {

class MDFileReader {
 public:
  // The largest body read: the solver takes a body's length as an int.
  static constexpr qint64 kMaxBodySize = 0x7FFFFFFF;

  MDFileReader() = default;
  ~MDFileReader() { Close(); }
  MDFileReader(const MDFileReader&) = delete;
  MDFileReader& operator=(const MDFileReader&) = delete;

  // Opens a regular file (path in the local 8-bit code page, UTF-8 here) and reads its header and
  // equipment info. False when it cannot be opened, is no regular file, its body would be longer
  // than kMaxBodySize, or its flag 2 announces a block that no motion-data frame ends.
  bool Open(const char* path);
  void Close();

  const MDHeader* Header() const { return header_.get(); }
  // Null when the file's flag 2 was never set.
  const MDExTamberEquipInfo* EquipInfo() const { return equipInfo_.get(); }
  // The body, read on the first call from the end of the header or block to the end of the file.
  const QByteArray& Body();
  int BodySize() { return Body().size(); }
  // Where the body starts in the file.
  qint64 BodyOffset() const { return bodyOffset_; }

 private:
  bool readEquipInfo();

  std::unique_ptr<QFile> file_;
  std::unique_ptr<MDHeader> header_;
  std::unique_ptr<MDExTamberEquipInfo> equipInfo_;
  std::unique_ptr<QByteArray> body_;
  qint64 bodyOffset_ = 0;
};

}  // namespace solver
}  // namespace tlcore
