/*
 * Feeds solver frames into the data pipe and answers command records in place. A listener, paused
 * until a start, hands both kinds of frames to the same pipe. A command is copied into a shared
 * job, queued to the object's own thread, worked out by answer and copied back over the caller's
 * record if it is done in time. Starting and stopping only launch pool tasks, so their outcome
 * arrives through the signals.
 */
#include "dataserver/tl_data_server.h"

#include <QCoreApplication>
#include <QtConcurrent>
#include <QtEndian>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "KinodeDataSender.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/records.h"

namespace {

// The payload starts at this offset. Of the header, the code reads the id in bytes 4 and 5 and the
// length in bytes 6 to 9.
constexpr int kRecordHeader = 16;

// Bytes ED 03 give 1005. The Qt endian helpers also read unaligned addresses, which matters for
// the length at offset 6.
std::uint16_t commandId(const char* record) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(record + 4));
}

std::int32_t payloadLength(const char* record) {
  return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(record + 6));
}

void setPayloadLength(char* record, std::int32_t length) {
  // The other header bytes stay as the client sent them, so a reply carries the id of its request.
  qToLittleEndian<qint32>(length, reinterpret_cast<uchar*>(record + 6));
}

// One command handed to the GUI thread. Guarded by `mutex`: the GUI thread fills the reply only
// while the waiting connection thread has not given up.
struct CommandJob {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  bool result = false;
  QByteArray reply;  // header and payload
};

}  // namespace

TlDataServer::TlDataServer(QObject* parent) : TlDataServer(parent, Services()) {}

TlDataServer::TlDataServer(QObject* parent, Services services) : QObject(parent) {
  if (services.outputPipe == nullptr)
    services.outputPipe = tlcore::solver::OutputPipe::GetInstance();
  if (services.actors == nullptr) services.actors = tlcore::solver::ActorsManager::GetInstance();
  if (services.actorSolver == nullptr)
    services.actorSolver = tlcore::solver::ActorSolver::GetInstance();
  if (services.outputSettings == nullptr)
    services.outputSettings = tlcore::solver::OutputSettings::GetInstance();
  services_ = services;
  listener_ = services_.outputPipe->CreateListener(0);
  BDSRegisterCmdCallback(this, &TlDataServer::commandCallback);
  // No frames are wanted before a pipe is open, so the listener starts out paused.
  listener_->SetPaused(true);
  // The handlers load the pipe for each frame, so a pipe opened by a later start is used without
  // setting them again.
  listener_->SetBvhDataHandler([this](const _tagBVH_PIPE_DATA_FRAME* frame, int size) {
    BDSSendData(dataPipe_.load(), frame, size);
  });
  listener_->SetCalculationDataHandler([this](const _tagQVX_PIPE_DATA_FRAME* frame, int size) {
    BDSSendData(dataPipe_.load(), frame, size);
  });
}

TlDataServer::~TlDataServer() {
  // An opening task still running would set running_ only later, so it has to finish before that
  // flag can decide on a stop. The closing task uses this object and is waited for as well.
  opening_.waitForFinished();
  if (running_.load() || listener_->IsEnabled()) stopServer();
  closing_.waitForFinished();
  // No command pipe is open any more: nothing can call back into this object.
  BDSRegisterCmdCallback(nullptr, nullptr);
  services_.outputPipe->DestroyListener(listener_);
}

void TlDataServer::waitForTasks() {
  // A future that was never given a task counts as finished, so this returns at once before the
  // first start.
  opening_.waitForFinished();
  closing_.waitForFinished();
}

void TlDataServer::startServer(int commandPort, int dataPort) {
  waitForTasks();
  // Returns before the pipes are open; the ports are captured by value because the caller's
  // arguments are gone by then.
  opening_ = QtConcurrent::run([this, commandPort, dataPort] { openTask(commandPort, dataPort); });
}

void TlDataServer::stopServer() {
  // Frames are held back before the task that closes the pipes is launched.
  if (listener_->IsEnabled()) listener_->SetPaused(true);
  opening_.waitForFinished();
  closing_ = QtConcurrent::run([this] { closeTask(); });
  commandPipe_.store(nullptr);
  dataPipe_.store(nullptr);
  commandPort_.store(0);
  dataPort_.store(0);
  running_.store(false);
}

void TlDataServer::openTask(int commandPort, int dataPort) {
  emit signalOnBeginOperation(true);
  commandPipe_.store(BDSCreateCmdPipe(commandPort));
  dataPipe_.store(BDSCreateDataPipe(dataPort));
  // One pipe failing does not keep the other from being tried. Two failures are joined by a space
  // and reported in a single signal.
  QString failure;
  if (commandPipe_.load() == nullptr)
    failure = tr("The data server cannot open its command port %1.").arg(commandPort);
  if (dataPipe_.load() == nullptr) {
    if (!failure.isEmpty()) failure += QLatin1Char(' ');
    failure += tr("The data server cannot open its data port %1.").arg(dataPort);
  }
  // The listener is the GUI thread's: enable it there, without waiting.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (running_.load() && !listener_->IsEnabled()) listener_->SetPaused(false);
      },
      Qt::QueuedConnection);
  commandPort_.store(commandPort);
  dataPort_.store(dataPort);
  running_.store(true);
  if (!failure.isEmpty()) emit pipeFailed(failure);
  emit signalOnEndOperation(true);
}

void TlDataServer::closeTask() {
  emit signalOnBeginOperation(true);
  BDSClosePipeAll();
  emit signalOnEndOperation(true);
}

bool TlDataServer::commandCallback(void* user, void* /*connection*/, void* record) {
  auto* server = static_cast<TlDataServer*>(user);
  if (server == nullptr || record == nullptr) return false;
  auto* bytes = static_cast<char*>(record);
  // The stated length is clamped to 0 through kMaxPayload: -5 becomes 0 and 250000 becomes 100000.
  const std::int32_t length =
      std::max<std::int32_t>(0, std::min(payloadLength(bytes), kMaxPayload));
  // Shared, because the waiting thread may give up and return before the queued call has run; the
  // last of the two to finish frees the job.
  auto job = std::make_shared<CommandJob>();
  job->reply = QByteArray(bytes, kRecordHeader + length);
  const bool queued = QMetaObject::invokeMethod(
      server,
      [server, job] {
        // The work is done on a copy and without the lock, so the waiting thread can time out
        // meanwhile. A command given up on is still carried out; only its reply is dropped.
        QByteArray reply = job->reply;
        const bool result = server->answer(reply);
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->abandoned) return;
        job->reply = reply;
        job->result = result;
        job->finished = true;
        job->done.notify_all();
      },
      Qt::QueuedConnection);
  if (!queued) return false;
  std::unique_lock<std::mutex> lock(job->mutex);
  // The predicate covers an answer that came before the wait began as well as spurious wakeups. It
  // is checked under the lock, so finished and abandoned cannot both be set.
  if (!job->done.wait_for(lock, kCommandWait, [&job] { return job->finished; })) {
    job->abandoned = true;  // a late answer never reaches this record
    return false;
  }
  if (!job->result) return false;
  // The record is written only here, so after a false return the request is unchanged.
  std::memcpy(bytes, job->reply.constData(), static_cast<std::size_t>(job->reply.size()));
  return true;
}

// `reply` comes in as the request and goes out as the answer. On false its content has no meaning
// and the caller drops it.
bool TlDataServer::answer(QByteArray& reply) const {
  char* record = reply.data();
  const std::uint16_t id = commandId(record);
  const std::int32_t given = reply.size() - kRecordHeader;
  auto* actors = services_.actors;
  auto* solver = services_.actorSolver;
  auto findActor = [&]() -> tlcore::solver::Actor* {
    if (given < 4 || actors == nullptr) return nullptr;  // no avatar index given
    const std::int32_t avatar =
        qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(record + kRecordHeader));
    tlcore::solver::Actor* found = nullptr;
    // The search does not stop at a hit, so if several actors share an avatar index the last one
    // is taken.
    for (int i = 0; i < actors->GetActorCount(); ++i)
      if (actors->GetActor(i)->GetAvatarIndex() == avatar) found = actors->GetActor(i);
    return found;
  };
  auto answerWith = [&](const void* payload, int size) {
    reply.resize(kRecordHeader + size);
    // The resize may move the bytes, so the pointer has to be fetched again before anything is
    // written through it.
    record = reply.data();
    if (size > 0) std::memcpy(record + kRecordHeader, payload, static_cast<std::size_t>(size));
    setPayloadLength(record, size);
    return true;
  };
  switch (id) {
    case 1001: {
      tlcore::solver::Actor* actor = findActor();
      if (actor == nullptr || solver == nullptr) return false;
      solver->ZeroOutPosition(actor);
      const char one = 1;
      return answerWith(&one, 1);
    }
    case 1002: {
      // Having no actors counts as a failure, not as an empty success.
      if (actors == nullptr || solver == nullptr || actors->GetActorCount() == 0) return false;
      for (int i = 0; i < actors->GetActorCount(); ++i)
        solver->ZeroOutPosition(actors->GetActor(i));
      const char one = 1;
      return answerWith(&one, 1);
    }
    case 1003: {
      // Without output settings the order is reported as 1.
      const std::int32_t order =
          services_.outputSettings != nullptr ? services_.outputSettings->GetRotationOrder() : 1;
      char bytes[4];
      qToLittleEndian<qint32>(order, reinterpret_cast<uchar*>(bytes));
      return answerWith(bytes, 4);
    }
    case 1004: {
      tlcore::solver::Actor* actor = findActor();
      if (actor == nullptr || solver == nullptr) return false;
      tlcore::solver::BoneDimensions dimensions{};
      solver->GetBoneDimensions(&dimensions, actor);
      // The struct's memory is sent as it is, so its size is part of the reply format: twelve
      // floats of four bytes make 48.
      static_assert(sizeof dimensions == 48, "twelve floats");
      return answerWith(&dimensions, sizeof dimensions);
    }
    case 1005: {
      tlcore::solver::Actor* actor = findActor();
      if (actor == nullptr || solver == nullptr) return false;
      std::string text;
      solver->GetBvhHeaderText(actor, &text);
      // Checked before the cast to int. The text goes out without a terminating zero; the length
      // in the header marks its end.
      if (text.size() > static_cast<std::size_t>(kMaxPayload)) return false;
      return answerWith(text.data(), static_cast<int>(text.size()));
    }
    default:
      return false;
  }
}
