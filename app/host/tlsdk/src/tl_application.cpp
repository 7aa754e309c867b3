/*
 * Runs the module framework inside the host application and gives modules one object through which
 * to reach it. initialize builds the settings and managers, then creates and initialises the
 * modules of the table, then connects the host's signals; uninitialize cuts the signals first,
 * then ends the modules, then deletes the managers. Host signals arrive through
 * wireApplicationSignals and go out to the registered delegates. The remaining calls forward to
 * the application, its main window or its recorder, and give an empty or false result when that
 * object is absent.
 */
#include "tlsdk/tl_application.h"

#include <QObject>

#include <functional>
#include <list>
#include <memory>

#include "capture/vt_motion_capture_form.h"
#include "host/language_manager.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "listener_list.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/body_dimension_manager.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_settings.h"
#include "tlsdk/ui_manager.h"

namespace tlsdk {
namespace internal {

class TLApplicationPrivate : public TLDPtr {
 public:
  TLApplicationPrivate(TLApplication* q, ModuleTable table) : q(q), table(std::move(table)) {}
  ~TLApplicationPrivate() override { delete settings; }

  void fanOut(const std::function<void(TLApplication::IDelegate*)>& notify) {
    delegates.fanOut(notify);
  }

  void loadModules();
  void wireApplicationSignals();

  TLApplication* q;
  TLUIManager* uiManager = nullptr;
  BodyDimensionManager* bodyDimensionManager = nullptr;
  // Created by the first initialize and kept until the facade goes, so that modules may still use
  // it while they are released.
  TLSettings* settings = nullptr;
  DeviceParameterStore* deviceParameters = nullptr;
  // Modules whose initialize succeeded, in table order. Released, never deleted, here.
  std::list<IModule*> modules;
  int recordState = 0;
  ListenerList<TLApplication::IDelegate> delegates;
  ModuleTable table;
  bool initialized = false;
  // The context of the application-signal connections: deleting it disconnects them all.
  std::unique_ptr<QObject> wiring;
};

void TLApplicationPrivate::loadModules() {
  // Every module exists before the first is initialised.
  for (const ModuleFactory& factory : table) {
    // A slot with no factory, or whose factory returns null, is skipped, so a table may have empty
    // slots.
    if (IModule* module = factory.create ? factory.create() : nullptr) modules.push_back(module);
  }
  // The loop walks a copy because a failing module is taken out of the member list on the way.
  // With A, B and C where B fails, B is released without uninitialize, C is still initialised, and
  // A and C remain for uninitialize to end.
  const std::list<IModule*> created = modules;
  for (IModule* module : created) {
    if (module->initialize(q)) continue;
    modules.remove(module);
    module->release();
  }
}

void TLApplicationPrivate::wireApplicationSignals() {
  using Delegate = TLApplication::IDelegate;
  TellurApplication* app = TellurApplication::instance();
  // Without an application there is no wiring, and delegates hear only what is sent directly, such
  // as notifySettingsReset.
  if (!app) return;
  wiring = std::make_unique<QObject>();
  QObject* context = wiring.get();
  // The window is looked up once, so it must exist before initialize; otherwise the full-screen
  // and recording events stay unconnected until the framework is initialised again.
  if (MainWindow* window = app->mainWindow()) {
    QObject::connect(window, &MainWindow::OnFullScreen, context, [this](bool entered) {
      fanOut(
          [entered](Delegate* d) { entered ? d->onFullScreenEntered() : d->onFullScreenExited(); });
    });
    VTMotionCaptureForm* form = window->captureForm();
    QObject::connect(form, &VTMotionCaptureForm::OnBeginRecord, context, [this](QString path) {
      fanOut([&path](Delegate* d) { d->onBeginRecord(path); });
    });
    QObject::connect(form, &VTMotionCaptureForm::OnEndRecord, context, [this](QString path) {
      fanOut([&path](Delegate* d) { d->onEndRecord(path); });
    });
  }
  if (VTRecentRecorder* recorder = app->recentRecorder()) {
    QObject::connect(recorder, &VTRecentRecorder::UpdateRecentWorkDirectoryMenu, context, [this] {
      // The signal is used without a path, so the directory is read back once and the same string
      // goes to every delegate.
      const QString path = q->workDirectory();
      fanOut([&path](Delegate* d) { d->onWorkDirectoryChanged(path); });
    });
  }
  if (LanguageManager* languages = app->languageManager()) {
    QObject::connect(languages, &LanguageManager::LanguageChanged, context,
                     [this] { fanOut([](Delegate* d) { d->onLanguageChanged(); }); });
  }
}

}  // namespace internal

using internal::TLApplicationPrivate;

namespace {

TellurApplication* application() { return TellurApplication::instance(); }

}  // namespace

TLApplication::TLApplication(ModuleTable modules)
    : TLQPtr(new TLApplicationPrivate(this, std::move(modules))) {}

TLApplication::~TLApplication() { uninitialize(); }

TLApplication* TLApplication::instance() {
  TellurApplication* app = application();
  return app ? app->framework() : nullptr;
}

void TLApplication::initialize() {
  auto* d = d_func<TLApplicationPrivate>();
  if (d->initialized) return;
  // Set before the modules load, so a module that calls initialize from its own start returns at
  // once instead of loading the table again.
  d->initialized = true;
  // Settings survive uninitialize, so a later initialize keeps the existing object; the managers
  // below are made anew.
  if (!d->settings && application() && application()->settings()) {
    d->settings = new TLSettings(application()->settings());
  }
  if (!d->uiManager) d->uiManager = new TLUIManager();
  if (!d->bodyDimensionManager) d->bodyDimensionManager = new BodyDimensionManager();
  if (!d->deviceParameters) d->deviceParameters = new DeviceParameterStore();
  // Modules receive this facade in their initialize and may ask it for the managers, so these must
  // exist by now. Signals are connected afterwards, so no host event is relayed while modules are
  // still starting.
  d->loadModules();
  d->wireApplicationSignals();
}

// Also run by the destructor. A repeated call finds no wiring, no modules and null managers, so it
// has nothing left to end. Registered delegates stay in their list.
void TLApplication::uninitialize() {
  auto* d = d_func<TLApplicationPrivate>();
  d->initialized = false;
  // Goes first so that no host signal reaches a delegate while its module is being taken down.
  d->wiring.reset();
  // The list moves to a local, leaving the member empty while modules end; clear is needed because
  // a moved-from list has no specified content. Modules end in table order, not in reverse.
  const std::list<IModule*> loaded = std::move(d->modules);
  d->modules.clear();
  for (IModule* module : loaded) {
    module->uninitialize();
    module->release();
  }
  // The managers outlast the modules, which may still use them in uninitialize and release.
  delete d->uiManager;
  d->uiManager = nullptr;
  // Writes every body-size set.
  delete d->bodyDimensionManager;
  d->bodyDimensionManager = nullptr;
  delete d->deviceParameters;
  d->deviceParameters = nullptr;
}

void TLApplication::notifySettingsReset() {
  d_func<TLApplicationPrivate>()->fanOut([](IDelegate* d) { d->onSettingsReset(); });
}

bool TLApplication::addDelegate(IDelegate* delegate) {
  return d_func<TLApplicationPrivate>()->delegates.add(delegate);
}

void TLApplication::removeDelegate(IDelegate* delegate) {
  d_func<TLApplicationPrivate>()->delegates.remove(delegate);
}

TLUIManager* TLApplication::uiManager() { return d_func<TLApplicationPrivate>()->uiManager; }

TLSettings* TLApplication::settings() { return d_func<TLApplicationPrivate>()->settings; }

BodyDimensionManager* TLApplication::bodyDimensionManager() {
  return d_func<TLApplicationPrivate>()->bodyDimensionManager;
}

DeviceParameterStore* TLApplication::deviceParameters() {
  return d_func<TLApplicationPrivate>()->deviceParameters;
}

bool TLApplication::beginRecord(const QString& rawFilePath) {
  MainWindow* window = application() ? application()->mainWindow() : nullptr;
  return window && window->captureForm()->BeginRecord(rawFilePath);
}

void TLApplication::endRecord() {
  MainWindow* window = application() ? application()->mainWindow() : nullptr;
  if (window) window->captureForm()->EndRecord();
}

// Holds only what setRecordState stored; beginRecord and endRecord do not change it here.
int TLApplication::recordState() { return d_func<TLApplicationPrivate>()->recordState; }

void TLApplication::setRecordState(int state) {
  d_func<TLApplicationPrivate>()->recordState = state;
}

void TLApplication::calibrate(tlcore::DeviceActor* actor) {
  TellurApplication* app = application();
  if (!app) return;
  // A null actor means every actor.
  if (actor) {
    app->calibrateActor(actor);
  } else {
    app->calibrateAllActors();
  }
}

QString TLApplication::openFileWithDialog() {
  // Passes no path to OpenFile, where openFile passes the caller's; openFile takes an empty result
  // as failure.
  return application() ? application()->OpenFile(QString()) : QString();
}

bool TLApplication::openFile(const QString& path) {
  return application() && !application()->OpenFile(path).isEmpty();
}

QString TLApplication::workDirectory() {
  TellurApplication* app = application();
  if (!app || !app->recentRecorder()) return QString();
  return app->recentRecorder()->workDirectory().absolutePath();
}

std::string TLApplication::currentLanguage() {
  TellurApplication* app = application();
  if (!app || !app->languageManager()) return std::string();
  return app->languageManager()->currentLanguage().toUtf8().toStdString();
}

}  // namespace tlsdk
