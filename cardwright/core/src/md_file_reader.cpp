/*
 * Opens a motion-data file, splits it into header, optional equipment information and body, and
 * loads the body only when it is asked for. Open reads the header and, when its flag says so, lets
 * readEquipInfo run the message codec over the frames that follow, up to the first motion frame,
 * where the body starts. bodyOffset_ carries that position from Open to Body. Close drops all of
 * it, and Open calls it first, so one reader can go through several files.
 */
#include "cardwright/md_file_reader.h"

#include <QFileInfo>
#include <QtDebug>

#include <cstring>
#include <map>
#include <vector>

#include "kmcp/msg_codec.h"
#include "kmcp/records.h"

namespace tlcore {
namespace solver {
namespace {

constexpr std::uint32_t kMsgMotion = 0x09000000;
constexpr std::uint32_t kMsgHubVersions = 0x04010000;
constexpr std::uint32_t kMsgHubIdentity = 0x04150000;
constexpr std::uint32_t kMsgSensorVersions = 0x0471C000;
constexpr std::uint32_t kMsgSensorScan = 0x047C0000;
constexpr qint64 kScanChunk = 256;

// Entries of a list record, at most as many as the record holds.
std::size_t entriesIn(const std::vector<std::uint8_t>& record, std::size_t head,
                      std::uint64_t claimed, std::size_t entry) {
  // A record shorter than its head has no entries, and this test keeps the subtraction below from
  // wrapping. With a 12-byte head and 10-byte entries, a 50-byte record has room for (50 - 12) /
  // 10 = 3, so a claimed 5 is cut to 3.
  if (record.size() < head) return 0;
  const std::uint64_t room = (record.size() - head) / entry;
  return static_cast<std::size_t>(claimed < room ? claimed : room);
}

}  // namespace

bool MDFileReader::Open(const char* path) {
  Close();
  const QString name = QString::fromLocal8Bit(path);
  const QFileInfo info(name);
  if (!info.isFile() || info.isSymLink()) return false;
  file_ = std::make_unique<QFile>(name);
  if (!file_->open(QIODevice::ReadOnly)) {
    file_.reset();
    return false;
  }
  header_ = std::make_unique<MDHeader>();
  const QByteArray head = file_->read(MDHeader::kSize);
  header_->deserialize(reinterpret_cast<const std::uint8_t*>(head.constData()),
                       static_cast<std::size_t>(head.size()));
  // A file shorter than the header puts the offset at its end, which leaves an empty body.
  bodyOffset_ = head.size();
  if (head.size() == MDHeader::kSize && header_->testFlag(MDHeader::kEquipInfoFlag) &&
      !readEquipInfo()) {
    Close();
    return false;
  }
  if (file_->size() - bodyOffset_ > kMaxBodySize) {
    qDebug() << "motion data: the body of" << name << "is too long";
    Close();
    return false;
  }
  return true;
}

bool MDFileReader::readEquipInfo() {
  const qint64 start = file_->pos();
  MsgCodec* codec = nullptr;
  if (!MsgCodecCreate(&codec, kmcp::kTamber)) return false;
  std::map<std::uint8_t, MDSensorRecord> sensors;
  auto info = std::make_unique<MDExTamberEquipInfo>();
  qint64 taken = 0;
  bool found = false;
  QByteArray chunk;
  while (!found && !(chunk = file_->read(kScanChunk)).isEmpty()) {
    MsgCodecPush(&codec, chunk.constData(), static_cast<std::uint32_t>(chunk.size()));
    std::uint32_t id = 0;
    while (!found && MsgCodecNextId(&codec, &id)) {
      const std::uint8_t* frame = nullptr;
      std::uint64_t length = 0;
      MsgCodecPeek(&codec, &frame, &length);
      if (id == kMsgMotion) {
        found = true;
        break;
      }
      // Only frames before the first motion frame are counted, because that frame already belongs
      // to the body.
      taken += static_cast<qint64>(length);
      if (id == kMsgHubVersions || id == kMsgHubIdentity || id == kMsgSensorVersions ||
          id == kMsgSensorScan) {
        // The first decode call, without a buffer, gives the record's size and the second fills
        // it; a differing count empties the record, so no branch below uses it.
        std::vector<std::uint8_t> record(MsgCodecDecode(&codec, id, nullptr, 0, 0));
        if (!record.empty() &&
            MsgCodecDecode(&codec, id, record.data(), static_cast<std::uint32_t>(record.size()),
                           0) != record.size())
          record.clear();
        if (id == kMsgHubVersions && record.size() >= 17) {
          info->setHubVersions(record.data() + 1);
        } else if (id == kMsgHubIdentity && record.size() >= 10) {
          info->setHubIdentity(record.data() + 1);
        } else if (id == kMsgSensorVersions && record.size() >= 8) {
          std::uint64_t claimed = 0;
          std::memcpy(&claimed, record.data(), 8);
          const std::size_t n = entriesIn(record, 8, claimed, 17);
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* e = record.data() + 8 + 17 * i;
            // Version and scan messages fill separate parts of the sensor's record, whichever
            // comes first; a repeated id overwrites its part.
            MDSensorRecord& sensor = sensors[e[0]];
            sensor.sensorId = e[0];
            std::memcpy(sensor.versions.data(), e + 1, 16);
          }
        } else if (id == kMsgSensorScan && record.size() >= 12) {
          std::uint32_t rate = 0;
          std::uint64_t claimed = 0;
          std::memcpy(&rate, record.data(), 4);
          std::memcpy(&claimed, record.data() + 4, 8);
          info->setDataRate(rate);
          const std::size_t n = entriesIn(record, 12, claimed, 10);
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* e = record.data() + 12 + 10 * i;
            MDSensorRecord& sensor = sensors[e[0]];
            sensor.sensorId = e[0];
            std::memcpy(sensor.serial.data(), e + 1, 9);
          }
        }
      }
      MsgCodecPop(&codec);
    }
  }
  MsgCodecDestroy(&codec);
  if (!found) {
    qDebug() << "motion data: no motion frame ends the equipment info of" << file_->fileName();
    return false;
  }
  std::vector<MDSensorRecord> records;
  records.reserve(sensors.size());
  for (const auto& entry : sensors) records.push_back(entry.second);
  info->setRecords(std::move(records));
  equipInfo_ = std::move(info);
  header_->clearFlag(MDHeader::kEquipInfoFlag, 0);
  // Reading in chunks can run past the motion frame, so the position comes from the frame lengths.
  // With a start of 28 and frames of 40 and 60 bytes taken, the body begins at 128.
  bodyOffset_ = start + taken;
  return file_->seek(bodyOffset_);
}

const QByteArray& MDFileReader::Body() {
  // Read once and kept until Close; a short read is kept as an empty body. The reference ends with
  // Close, so a caller copies the array before that.
  if (!body_) {
    body_ = std::make_unique<QByteArray>();
    if (file_ && file_->seek(bodyOffset_)) {
      const qint64 length = file_->size() - bodyOffset_;
      if (length > 0 && length <= kMaxBodySize) {
        *body_ = file_->read(length);
        if (body_->size() != length) body_->clear();
      }
    }
  }
  return *body_;
}

void MDFileReader::Close() {
  file_.reset();
  header_.reset();
  equipInfo_.reset();
  body_.reset();
  bodyOffset_ = 0;
}

}  // namespace solver
}  // namespace tlcore
