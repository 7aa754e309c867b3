// SDReader finds the recordings of an SD card and reads them into memory. A recording is a folder
// that directly holds the five files "T-POSE.bin", "A-POSE.bin", "S-POSE.bin", "CaptureData.bin"
// and "SteadyPose.bin" (exact names); its name is the folder's own name. The search walks the
// whole tree under the search folder, a folder before its sub-folders in name order, and never
// follows a linked folder.
//
// Threads: the reader is a QThread that lives in its own thread; the search (onFindAvailDevice)
// runs there, reached by queued signals, and reports by queued signals. The accessors,
// onChangeFileName and onFreeData are called directly from the GUI and import threads. The table
// of recordings is guarded by tableLock_; each recording is filed only once read whole, and the
// buffers handed out are shared copies, valid whatever happens to the table afterwards.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cardwright/md_storage.h"
#include "cardwright/sd_data.h"

class SDReader : public QThread {
  Q_OBJECT

 public:
  // Bytes of memory the process can still get; the default reads the system's figures.
  using MemoryBudget = std::function<qint64()>;

  static const QStringList& recordingFiles();

  // The process's reader, created on first use; its thread is started by the caller.
  static SDReader* instance();

  // Moves itself to its own thread (not started).
  explicit SDReader(QObject* parent = nullptr);
  ~SDReader() override;

  // Replaces the memory figure a recording's bodies are checked against before it is read.
  void setMemoryBudget(MemoryBudget budget);

  // Accessors by recording name; an unknown name gives empty buffers, no ids and rate 0.
  QByteArray aPose(const QString& name) const { return body(name, SDData::kAPose); }
  QByteArray sPose(const QString& name) const { return body(name, SDData::kSPose); }
  QByteArray tPose(const QString& name) const { return body(name, SDData::kTPose); }
  QByteArray captureData(const QString& name) const { return body(name, SDData::kCapture); }
  QByteArray sensorIds(const QString& name) const;
  std::vector<tlcore::solver::MDSensorRecord> sensorRecords(const QString& name) const;
  // The capture file's data rate, which stays with the recording when it is renamed.
  std::uint16_t dataRate(const QString& name) const;
  // The second hub version of the recording's capture file.
  std::array<std::uint16_t, 4> hubVersion(const QString& name) const;
  QStringList recordingNames() const;

 public slots:
  // Walks the tree under strDir (nDepth is not used). Emits sig_findedAvailFile once per
  // recording read and, when none was, sig_noAvailRawFile once at the end.
  void onFindAvailDevice(const QString& strDir, int nDepth = 0);
  void onTravelFolder(const QString& strDir, int nDepth = 0);
  // Reads the five files of one folder into a new recording, filed under the folder's name in
  // place of any recording of that name; true when all five were read.
  bool onBeginReadBinFile(const QStringList& paths);
  // Files the recording `oldName` under `newName`, replacing a recording of that name.
  void onChangeFileName(const QString& oldName, const QString& newName);
  // Frees every recording.
  void onFreeData();

 signals:
  void sig_findedAvailFile(QString name);
  void sig_noAvailRawFile();
  // A recording whose bodies do not fit the memory left; it is not read.
  void sig_notEnoughMemory(QString name);

 private:
  QByteArray body(const QString& name, SDData::Body which) const;
  // Checks one folder and reads it when it is a recording.
  bool checkFolder(const QString& folder);

  // Guards recordings_. Taken briefly by every thread; never held while a file is read.
  mutable std::mutex tableLock_;
  QMap<QString, std::shared_ptr<SDData>> recordings_;
  // The search's own state: the reader's thread only.
  bool found_ = false;
  MemoryBudget memoryBudget_;
};
