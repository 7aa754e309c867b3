// The module-host facade: the one object through which modules reach the application. One
// instance per process, owned by the application object and reached with TLApplication::instance.
// It creates the modules from the module table, initialises them with itself, tells registered
// listeners of the application's events, unloads the modules at shutdown, and hands out the
// framework's services: the UI manager, the module settings, the body-size sets and the device
// parameters. It reaches the application through the host the application object gives it
// (tlsdk/application_host.h). GUI thread only; there are no locks.
#pragma once

#include <QString>

#include <string>

#include "tlsdk/module_table.h"
#include "tlsdk/tl_ptr.h"

namespace tlcore {
class DeviceActor;
}

namespace tlsdk {

class BodyDimensionManager;
class DeviceParameterStore;
class IApplicationHost;
class TLSettings;
class TLUIManager;

class TLApplication : public TLQPtr {
 public:
  // Listens to the application's events; every operation does nothing unless overridden.
  class IDelegate {
   public:
    virtual void onFullScreenEntered() {}
    virtual void onFullScreenExited() {}
    virtual void onBeginRecord(const QString& /*rawFilePath*/) {}
    virtual void onEndRecord(const QString& /*rawFilePath*/) {}
    virtual void onLanguageChanged() {}
    // The recent work directories changed; the path is the current work directory, absolute.
    virtual void onWorkDirectoryChanged(const QString& /*absolutePath*/) {}
    // The application removed its "Settings/" group.
    virtual void onSettingsReset() {}
    virtual ~IDelegate() = default;
  };

  // No services and no modules until initialize; record state 0. The newest facade is the
  // instance until it is deleted. Without a host the application's operations do nothing.
  explicit TLApplication(ModuleTable modules = standardModuleTable(),
                         IApplicationHost* host = nullptr);
  // Unloads what is still loaded, then deletes the module settings.
  ~TLApplication() override;

  // The facade of the running application object; null when there is none.
  static TLApplication* instance();
  // The application that hosts the framework; null without one. It outlives the facade.
  IApplicationHost* host();

  // Creates the services (module settings over the application's settings store, UI manager,
  // body-size sets, device parameters), creates every module of the table, then initialises them
  // in table order: one that declines is released at once and dropped. Then listens to the
  // host's events and the capture form. Call once the main window exists; a second call before
  // uninitialize does nothing.
  void initialize();
  // Unloads the modules in list order (uninitialize then release, module after module) and deletes
  // the services except the module settings, which stay usable. Calling it again does nothing.
  void uninitialize();

  // Tells every listener that the application removed its "Settings/" group.
  void notifySettingsReset();
  // false, and nothing changes, when the listener is registered already.
  bool addDelegate(IDelegate* delegate);
  // An unknown listener changes nothing. A listener removed while the facade tells its listeners
  // of an event is not called for the rest of that event.
  void removeDelegate(IDelegate* delegate);

  // Null before initialize and after uninitialize.
  TLUIManager* uiManager();
  // Exists from the first initialize until the facade is deleted.
  TLSettings* settings();
  BodyDimensionManager* bodyDimensionManager();
  DeviceParameterStore* deviceParameters();

  // Starts a recording on the capture form; an empty path lets the form ask for a folder and name.
  // false when the form refuses (it shows why).
  bool beginRecord(const QString& rawFilePath);
  void endRecord();
  // 0 not recording, 1 recording, 2 a recording is being finished.
  int recordState();
  // Written by the application object as its recording starts, begins to end and is closed.
  void setRecordState(int state);
  // Null calibrates every detected actor.
  void calibrate(tlcore::DeviceActor* actor);
  // The application asks for a recording and opens it; the path opened, empty when cancelled or
  // refused.
  QString openFileWithDialog();
  bool openFile(const QString& path);
  // The current work directory, absolute.
  QString workDirectory();
  // The current language's entry in the language table, UTF-8.
  std::string currentLanguage();
  // The current language's code ("en_us", "zh_cn"); empty without a host or when it knows none.
  QString currentLanguageCode();
};

}  // namespace tlsdk
