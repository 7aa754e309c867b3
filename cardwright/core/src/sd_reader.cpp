/*
 * Walks a folder tree, loads the folders that hold the five recording files into memory and
 * answers questions about them by name. A search goes from onFindAvailDevice through
 * onTravelFolder to checkFolder, which compares the file sizes with the memory budget and passes
 * the paths to onBeginReadBinFile; the finished recording is then put in the table and announced.
 * The accessors, the rename and the freeing work on that table alone, under tableLock_.
 */
#include "cardwright/sd_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sys/resource.h>

#include <limits>

#include "cardwright/md_file_reader.h"

namespace {

// The smaller of the memory the system has available and what the address-space limit leaves.
qint64 systemMemoryBudget() {
  // When no figure can be read the budget stays at the maximum, so the check refuses nothing.
  qint64 budget = std::numeric_limits<qint64>::max();
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (meminfo.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
      if (!line.startsWith("MemAvailable:")) continue;
      const QList<QByteArray> parts = line.simplified().split(' ');
      // The figure is in kB: 2048 becomes 2097152 bytes.
      if (parts.size() >= 2) budget = parts[1].toLongLong() * 1024;
    }
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    QFile status(QStringLiteral("/proc/self/statm"));
    qint64 used = 0;
    // The first number of statm is the process's size in pages, counted here as 4096 bytes each,
    // so 1000 pages take 4096000 bytes off the limit.
    if (status.open(QIODevice::ReadOnly))
      used = status.readAll().split(' ').value(0).toLongLong() * 4096;
    budget = qMin(budget, static_cast<qint64>(limit.rlim_cur) - used);
  }
  return budget;
}

}  // namespace

const QStringList& SDReader::recordingFiles() {
  static const QStringList files = {QStringLiteral("T-POSE.bin"), QStringLiteral("A-POSE.bin"),
                                    QStringLiteral("S-POSE.bin"), QStringLiteral("CaptureData.bin"),
                                    QStringLiteral("SteadyPose.bin")};
  return files;
}

SDReader* SDReader::instance() {
  // The static is set once even when two threads ask at the same time, and nothing here deletes
  // the reader.
  static SDReader* reader = new SDReader();
  return reader;
}

SDReader::SDReader(QObject* parent) : QThread(parent), memoryBudget_(systemMemoryBudget) {
  // Without this, queued slots would run in the thread that created the reader instead of in the
  // search thread.
  moveToThread(this);
}

SDReader::~SDReader() {
  // quit ends the event loop once a running search has returned to it, and wait lets the thread
  // finish before its object goes.
  quit();
  wait();
}

// The search reads the budget without a lock, so it has to be set while no search runs.
void SDReader::setMemoryBudget(MemoryBudget budget) { memoryBudget_ = std::move(budget); }

void SDReader::onFindAvailDevice(const QString& strDir, int) {
  qDebug("onFindAvailDevice");
  found_ = false;
  onTravelFolder(strDir, 0);
  if (!found_) {
    qDebug("sig_noAvailRawFile()");
    emit sig_noAvailRawFile();
  }
}

void SDReader::onTravelFolder(const QString& strDir, int nDepth) {
  const QDir dir(strDir);
  if (!dir.exists()) return;
  // Linked folders are never entered: a link back up the tree would walk for ever.
  const QStringList folders =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  // The folder is checked before its children, and the children are walked even when the folder is
  // a recording itself.
  if (checkFolder(dir.absolutePath())) found_ = true;
  for (const QString& folder : folders) onTravelFolder(dir.filePath(folder), nDepth + 1);
}

bool SDReader::checkFolder(const QString& folder) {
  const QDir dir(folder);
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  QStringList paths;
  qint64 bytes = 0;
  for (const QString& name : recordingFiles()) {
    if (!files.contains(name)) return false;
    paths << dir.filePath(name);
    bytes += QFileInfo(dir.filePath(name)).size();
  }
  // An empty budget function skips the check. The sum covers whole files, headers included, so it
  // lies above what the bodies take.
  if (memoryBudget_ && bytes > memoryBudget_()) {
    qDebug() << "not enough memory for the recording" << folder;
    emit sig_notEnoughMemory(dir.dirName());
    return false;
  }
  if (!onBeginReadBinFile(paths)) return false;
  // Emitted after the recording is filed, so a receiver can look the name up at once.
  emit sig_findedAvailFile(dir.dirName());
  return true;
}

bool SDReader::onBeginReadBinFile(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  const QString name = QFileInfo(paths.first()).dir().dirName();
  auto data = std::make_shared<SDData>();
  int count = 0;
  tlcore::solver::MDFileReader reader;
  for (const QString& path : paths) {
    const QString file = QFileInfo(path).fileName();
    const QByteArray local = path.toLocal8Bit();
    // A failure returns before the table is touched, so an earlier recording of this name stays.
    if (!reader.Open(local.constData()) || reader.BodySize() == 0) {
      qDebug() << "cannot read" << path;
      return false;
    }
    if (file == QLatin1String("CaptureData.bin")) {
      const tlcore::solver::MDExTamberEquipInfo* info = reader.EquipInfo();
      if (!info) {
        qDebug() << "no equipment info in" << path;
        return false;
      }
      // The stored copy shares the body's buffer, which therefore outlives the reader's Close.
      data->onSetCaptureData(reader.Body());
      data->setDataRate(info->dataRate());
      data->setHubVersion(info->secondHubVersion());
      for (std::size_t i = 0; i < info->recordCount(); ++i) {
        tlcore::solver::MDSensorRecord record;
        info->record(i, record);
        data->addSensorRecord(record);
      }
    } else if (file == QLatin1String("A-POSE.bin")) {
      data->setAPose(reader.Body());
    } else if (file == QLatin1String("S-POSE.bin")) {
      data->setSPose(reader.Body());
    } else if (file == QLatin1String("T-POSE.bin")) {
      data->setTPose(reader.Body());
    } else if (file == QLatin1String("SteadyPose.bin")) {
      data->setSteadyPose(reader.Body());
    } else {
      continue;
    }
    reader.Close();
    ++count;
  }
  if (count != recordingFiles().size()) return false;
  // The lock is taken only now, after the slow file reads, so the accessors do not wait for the
  // disk.
  std::lock_guard<std::mutex> lock(tableLock_);
  recordings_.insert(name, data);
  return true;
}

void SDReader::onChangeFileName(const QString& oldName, const QString& newName) {
  std::lock_guard<std::mutex> lock(tableLock_);
  auto it = recordings_.find(oldName);
  if (it == recordings_.end() || oldName == newName) return;
  // The pointer is copied first because erase ends the table's hold on the recording.
  std::shared_ptr<SDData> data = it.value();
  recordings_.erase(it);
  recordings_.insert(newName, data);
}

void SDReader::onFreeData() {
  std::lock_guard<std::mutex> lock(tableLock_);
  recordings_.clear();
}

QByteArray SDReader::body(const QString& name, SDData::Body which) const {
  std::lock_guard<std::mutex> lock(tableLock_);
  const auto it = recordings_.constFind(name);
  return it == recordings_.cend() ? QByteArray() : it.value()->body(which);
}

QByteArray SDReader::sensorIds(const QString& name) const {
  std::lock_guard<std::mutex> lock(tableLock_);
  qDebug() << name << "m_mapfileData:" << recordings_.size();
  const auto it = recordings_.constFind(name);
  return it == recordings_.cend() ? QByteArray() : it.value()->sensorIds();
}

std::vector<tlcore::solver::MDSensorRecord> SDReader::sensorRecords(const QString& name) const {
  std::lock_guard<std::mutex> lock(tableLock_);
  const auto it = recordings_.constFind(name);
  return it == recordings_.cend() ? std::vector<tlcore::solver::MDSensorRecord>()
                                  : it.value()->sensorRecords();
}

std::uint16_t SDReader::dataRate(const QString& name) const {
  std::lock_guard<std::mutex> lock(tableLock_);
  const auto it = recordings_.constFind(name);
  return it == recordings_.cend() ? 0 : static_cast<std::uint16_t>(it.value()->dataRate());
}

std::array<std::uint16_t, 4> SDReader::hubVersion(const QString& name) const {
  std::lock_guard<std::mutex> lock(tableLock_);
  const auto it = recordings_.constFind(name);
  return it == recordings_.cend() ? std::array<std::uint16_t, 4>{} : it.value()->hubVersion();
}

QStringList SDReader::recordingNames() const {
  // QMap keeps its keys sorted, so the names come in ascending order and not in the order found.
  std::lock_guard<std::mutex> lock(tableLock_);
  return recordings_.keys();
}
