/*
 * Runs work on the application's thread by posting it to an object that lives there, which makes
 * that thread's event loop the queue.
 */
#include "gui_queue.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace tlcore {
namespace solver {
namespace internal {

bool IsGuiThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application == nullptr || QThread::currentThread() == application->thread();
}

GuiQueue::GuiQueue() : context_(std::make_unique<QObject>()) {
  if (const QCoreApplication* application = QCoreApplication::instance()) {
    context_->moveToThread(application->thread());
  }
}

GuiQueue::~GuiQueue() = default;

void GuiQueue::Post(std::function<void()> work) {
  // The queued connection defers the work even when Post is called on the GUI thread itself.
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
