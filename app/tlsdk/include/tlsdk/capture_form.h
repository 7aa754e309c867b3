// The capture form as the frame sees it: the main window's central widget, with the scene tool bar
// above a content row of central widgets and, at its right edge, the capture tool bar; recordings
// start and end here. The capture workflow makes the form; the program installs its maker on the
// application object, so that the frame holds the form without knowing its class. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QDialog;
class QToolBar;

namespace tlcore {
class DeviceActor;
namespace comm {
class Equipment;
}
}  // namespace tlcore

namespace tlsdk {

// The capture form's listener on the equipment bridge, as the device list reaches it: the list
// names the equipment it connects, so that the listener takes the searching hint down with that
// equipment's result or loss, and puts the hint up itself.
class IEquipmentDelegate {
 public:
  virtual ~IEquipmentDelegate() = default;
  virtual void SetConnectingEquipment(tlcore::comm::Equipment* equipment) = 0;
  // The "Searching" hint over the main window, which the next connect result takes down.
  virtual void ShowSearching() = 0;
};

class ICaptureForm : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Keeps the tool bar and puts it at the top of the form, above the content row.
  virtual void SetSceneToolBar(QToolBar* toolBar) = 0;
  // At index 0 of the content row, left of the capture tool bar.
  virtual void InsertCentralWidget(QWidget* widget) = 0;

  // Starts recording every actor's device data into the file; false when refused (the form shows
  // why). Ends the running recording; nothing when none runs.
  virtual bool BeginRecord(const QString& rawFilePath) = 0;
  virtual void EndRecord() = 0;
  virtual bool IsRecording() const = 0;

  // The actor rows' commands: connect the actor's device again, zero the actor.
  virtual void ReconnectActor(tlcore::DeviceActor* actor) = 0;
  virtual void ZeroOutActor(tlcore::DeviceActor* actor) = 0;

  virtual QToolBar* sceneToolBar() const = 0;
  virtual QToolBar* captureToolBar() const = 0;

  // The form's equipment listener, alive to the end of the process; null in a form without one.
  virtual IEquipmentDelegate* equipmentDelegate() { return nullptr; }
  // Start, once the devices run: the form's equipment listener becomes the bridge's listener.
  virtual void attachEquipmentDelegate() {}

 public slots:
  // Gives every equipment's results back to the form's listener (after the device list or a
  // calibration had them); with startSearch the "Searching" hint goes up too.
  virtual void onChangeDelegate(bool /*startSearch*/) {}

 signals:
  void OnBeginRecord(QString strPath);
  void OnEndRecord(QString strPath);
};

// What the capture workflow puts into the main window; the program installs it on the application
// object before the window is made. An empty function leaves its part out.
struct CaptureWorkflow {
  // The capture form, a child of the main window.
  std::function<ICaptureForm*(QWidget* parent)> createForm;
  // The joint/sensor map generator dialog, without a parent; the main window runs it modally.
  std::function<std::unique_ptr<QDialog>()> createBoneMapGenerator;
};

}  // namespace tlsdk
