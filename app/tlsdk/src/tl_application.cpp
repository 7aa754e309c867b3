/*
 * Runs the module kit's life cycle and stands between the modules and the host program. initialize
 * makes the managers, then creates and initialises the modules from the table, and last connects
 * the host's events; uninitialize undoes this in the reverse order, so modules find the managers
 * in place from their first call to their release. Host and capture-form signals are passed on to
 * the registered delegates through one fan-out. Requests such as recording, opening files or
 * calibrating go the other way, to the host, and fall back to an empty, false or no-op result
 * without one.
 */
#include "tlsdk/tl_application.h"

#include <QObject>

#include <functional>
#include <list>
#include <memory>

#include "listener_list.h"
#include "tlbase/vt_settings.h"
#include "tlsdk/application_host.h"
#include "tlsdk/body_dimension_manager.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_settings.h"
#include "tlsdk/ui_manager.h"

namespace tlsdk {
namespace internal {

class TLApplicationPrivate : public TLDPtr {
 public:
  TLApplicationPrivate(TLApplication* q, ModuleTable table, IApplicationHost* host)
      : q(q), host(host), table(std::move(table)) {}
  ~TLApplicationPrivate() override { delete settings; }

  void fanOut(const std::function<void(TLApplication::IDelegate*)>& notify) {
    delegates.fanOut(notify);
  }

  void loadModules();
  void wireApplicationSignals();

  // The public object, handed to the modules when they are initialised and asked for the work
  // directory when that changes.
  TLApplication* q;
  IApplicationHost* host;  // not owned
  TLUIManager* uiManager = nullptr;
  BodyDimensionManager* bodyDimensionManager = nullptr;
  // Created by the first initialize and kept until the facade goes, so that modules may still use
  // it while they are released.
  TLSettings* settings = nullptr;
  DeviceParameterStore* deviceParameters = nullptr;
  // Modules whose initialize succeeded, in table order. Released, never deleted, here.
  std::list<IModule*> modules;
  // Held for callers of setRecordState and recordState; beginRecord and endRecord do not change
  // it.
  int recordState = 0;
  ListenerList<TLApplication::IDelegate> delegates;
  // Kept after loading, so that an initialize following an uninitialize can create the modules
  // again.
  ModuleTable table;
  bool initialized = false;
  // The context of the application-signal connections: deleting it disconnects them all.
  std::unique_ptr<QObject> wiring;
};

// Works in two passes: create the modules, then initialise them in table order. With three
// factories where the second module's initialize returns false, the first and third stay in the
// list and the second is released.
void TLApplicationPrivate::loadModules() {
  // Every module exists before the first is initialised.
  for (const ModuleFactory& factory : table) {
    // An entry without a create function, or one whose create returns null, is skipped.
    if (IModule* module = factory.create ? factory.create() : nullptr) modules.push_back(module);
  }
  // The second pass walks a copy because it removes failed modules from the member list, which
  // would invalidate the iterator of a loop over that list.
  const std::list<IModule*> created = modules;
  for (IModule* module : created) {
    if (module->initialize(q)) continue;
    // Taken off the list before its release, so uninitialize does not reach it and release it a
    // second time.
    modules.remove(module);
    module->release();
  }
}

// Connects host events to the delegates. The lambdas capture this, so the connections must end
// before this object does; they hang on the context object that uninitialize resets.
void TLApplicationPrivate::wireApplicationSignals() {
  using Delegate = TLApplication::IDelegate;
  if (!host) return;
  wiring = std::make_unique<QObject>();
  QObject* context = wiring.get();
  ApplicationEvents events;
  events.fullScreen = [this](bool entered) {
    fanOut(
        [entered](Delegate* d) { entered ? d->onFullScreenEntered() : d->onFullScreenExited(); });
  };
  events.workDirectoriesChanged = [this] {
    // Read once for the whole round, so the delegates receive the same path.
    const QString path = q->workDirectory();
    fanOut([&path](Delegate* d) { d->onWorkDirectoryChanged(path); });
  };
  events.languageChanged = [this] { fanOut([](Delegate* d) { d->onLanguageChanged(); }); };
  host->connectEvents(context, events);
  // Without a capture form the host's own events still arrive; just the two recording
  // notifications are left out.
  if (ICaptureForm* form = host->captureForm()) {
    QObject::connect(form, &ICaptureForm::OnBeginRecord, context, [this](QString path) {
      fanOut([&path](Delegate* d) { d->onBeginRecord(path); });
    });
    QObject::connect(form, &ICaptureForm::OnEndRecord, context, [this](QString path) {
      fanOut([&path](Delegate* d) { d->onEndRecord(path); });
    });
  }
}

}  // namespace internal

using internal::TLApplicationPrivate;

namespace {

// The running facade. GUI thread only, like the facade itself.
TLApplication* runningFacade = nullptr;

}  // namespace

// The newest facade becomes the one instance() returns, even if an earlier one still exists.
TLApplication::TLApplication(ModuleTable modules, IApplicationHost* host)
    : TLQPtr(new TLApplicationPrivate(this, std::move(modules), host)) {
  runningFacade = this;
}

// uninitialize comes first so that modules can still reach instance() while they shut down. The
// pointer is cleared only when it is still this facade, so a newer one stays registered.
TLApplication::~TLApplication() {
  uninitialize();
  if (runningFacade == this) runningFacade = nullptr;
}

TLApplication* TLApplication::instance() { return runningFacade; }

IApplicationHost* TLApplication::host() { return d_func<TLApplicationPrivate>()->host; }

// Does nothing while already initialised; after uninitialize it may be called again and makes new
// managers and modules.
void TLApplication::initialize() {
  auto* d = d_func<TLApplicationPrivate>();
  if (d->initialized) return;
  // Set before the modules load, so a module that calls initialize from its own initialize returns
  // at once instead of loading the table again.
  d->initialized = true;
  // Without application settings no settings object is made and settings() returns null; a later
  // initialize tries again.
  if (!d->settings && VTSettings::application()) {
    d->settings = new TLSettings(VTSettings::application());
  }
  if (!d->uiManager) d->uiManager = new TLUIManager();
  if (!d->bodyDimensionManager) d->bodyDimensionManager = new BodyDimensionManager();
  if (!d->deviceParameters) d->deviceParameters = new DeviceParameterStore();
  d->loadModules();
  // Comes after the modules are loaded, so host events do not reach the delegates through this
  // wiring during start-up.
  d->wireApplicationSignals();
}

// Harmless when nothing was initialised or when called twice, as the destructor may do: the list
// is then empty and the pointers are null.
void TLApplication::uninitialize() {
  auto* d = d_func<TLApplicationPrivate>();
  d->initialized = false;
  // Disconnects the host's signals first, so no event is passed on while modules are being taken
  // down.
  d->wiring.reset();
  // The modules move to a local list, so the member is already empty while they shut down. The
  // clear that follows is needed because a moved-from list has no guaranteed content.
  const std::list<IModule*> loaded = std::move(d->modules);
  d->modules.clear();
  for (IModule* module : loaded) {
    module->uninitialize();
    module->release();
  }
  // The managers go after the last module is released, since a module may use them in its
  // uninitialize. The pointers are nulled so that the accessors return null and the next
  // initialize makes new ones.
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

namespace {

ICaptureForm* captureFormOf(IApplicationHost* host) {
  return host != nullptr ? host->captureForm() : nullptr;
}

}  // namespace

// False when there is no host or no capture form, else the form's own answer.
bool TLApplication::beginRecord(const QString& rawFilePath) {
  ICaptureForm* form = captureFormOf(host());
  return form && form->BeginRecord(rawFilePath);
}

void TLApplication::endRecord() {
  if (ICaptureForm* form = captureFormOf(host())) form->EndRecord();
}

int TLApplication::recordState() { return d_func<TLApplicationPrivate>()->recordState; }

void TLApplication::setRecordState(int state) {
  d_func<TLApplicationPrivate>()->recordState = state;
}

void TLApplication::calibrate(tlcore::DeviceActor* actor) {
  if (IApplicationHost* application = host()) application->calibrate(actor);
}

// Passes the host an empty path in place of a file name and returns the host's answer.
QString TLApplication::openFileWithDialog() {
  return host() ? host()->openFile(QString()) : QString();
}

// The host answers with a string; a non-empty one counts as success.
bool TLApplication::openFile(const QString& path) {
  return host() && !host()->openFile(path).isEmpty();
}

QString TLApplication::workDirectory() { return host() ? host()->workDirectory() : QString(); }

std::string TLApplication::currentLanguage() {
  return host() ? host()->currentLanguage().toUtf8().toStdString() : std::string();
}

QString TLApplication::currentLanguageCode() {
  return host() ? host()->currentLanguageCode() : QString();
}

}  // namespace tlsdk
