// One device command as a single-use object: Begin asks for the work, and the session ends exactly
// once, done (SigSessionDone) or aborted (SigSessionAbort with a text), as its last act. Whoever
// runs it owns it and may delete it in the slot of either signal; a session touches none of its
// members after emitting.
//
//   auto* session = new drivara::QueryFreqSession(equipment);
//   connect(session, &AbstractSession::SigSessionDone, ...);   // before Begin: it may end there
//   session->Begin();
//
// Threads: the GUI thread only; results reach sessions there.
#pragma once

#include <QObject>
#include <QString>

namespace tlcore {
namespace comm {
class RequireResult;
}
}  // namespace tlcore

class AbstractSession : public QObject {
  Q_OBJECT

 public:
  explicit AbstractSession(QObject* parent = nullptr);

  // Starts the work; called once.
  virtual void Begin() = 0;
  // Stops a running session and reports `text` with SigSessionAbort.
  virtual void Abort(const QString& text) = 0;

  // A session's invalid-result text: `format` (one of the texts of this context) translated and
  // filled with the result's type, require code and result code (signed: a failure code of -1
  // shows as "-1").
  static QString InvalidResultText(const char* format, const tlcore::comm::RequireResult& result);

 signals:
  void SigSessionDone();
  void SigSessionAbort(const QString& error_string);
};
