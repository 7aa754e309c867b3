// The 3D scene module: puts the 3D view of the actors into the main window, with the scene tool
// bar "SceneViewToolBar" (view layouts, full screen, ground, camera track, centre of mass, shadow,
// origin marker) on top of the capture form and the scene widget at its centre. It follows the
// actors manager (current actor, removals, renames) and the application's language. GUI thread
// only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "scene/scene_view_host.h"
#include "tlcore/solver/actors_manager.h"
#include "tlsdk/module.h"
#include "tlsdk/tl_application.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class VTMotionSceneWidget;
namespace tlcore {
namespace solver {
class CoreSolver;
class OutputSettings;
}  // namespace solver
}  // namespace tlcore

class MR_Module : public QObject,
                  public tlsdk::IModule,
                  public tlcore::solver::ActorsManager::IDelegate,
                  public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  using HostFactory = std::function<std::unique_ptr<SceneViewHost>()>;

  // makeHost gives the scene widget its view host when the module initialises. The module and
  // its widget work with the process-wide solver objects.
  explicit MR_Module(HostFactory makeHost);
  // The same with the given solver objects (not owned), which outlive the module.
  MR_Module(HostFactory makeHost, tlcore::solver::CoreSolver* core,
            tlcore::solver::ActorsManager* actors, tlcore::solver::OutputSettings* settings);
  ~MR_Module() override;

  // Builds the tool bar and the scene widget, hands both to the UI manager, registers the
  // full-screen shortcut (Ctrl+F) and listens to the application and the actors manager.
  bool initialize(tlsdk::TLApplication* app) override;
  // Stops listening to the application and the actors manager.
  void uninitialize() override;
  // Deletes the module. The tool bar and the scene widget belong to the main window.
  void release() override;

  QToolBar* toolBar() const;
  VTMotionSceneWidget* sceneWidget() const;

 public slots:
  // nLayout 0 to 3: one to four panes.
  void OnViewerLayoutChange(int nLayout);
  void OnLanguageChanged();
  void OnCtrlKeyUpEvent();

 private:
  void OnCurrentActorChanged(tlcore::solver::Actor* newActor, tlcore::solver::Actor* oldActor,
                             tlcore::solver::ActorsManager*) override;
  void OnActorRemoving(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void OnActorRenamed(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void onLanguageChanged() override;

  void BuildToolBar(QWidget* parent);
  // A checkable tool-bar action with its icon; toggled calls onToggled.
  QAction* AddToggle(const char* sourceText, const char* icon, bool checked,
                     std::function<void(bool)> onToggled);
  // Keeps the setter of one translatable text and runs it once.
  void AddText(std::function<void()> setter);
  void ToggleFullScreen();
  void OnCameraTrackToggled(bool checked);
  void OnCenterOfMassToggled(bool checked);

  HostFactory makeHost_;
  tlcore::solver::CoreSolver* core_;
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::OutputSettings* settings_;
  tlsdk::TLApplication* app_ = nullptr;
  bool listening_ = false;

  QPointer<QToolBar> toolBar_;
  QPointer<VTMotionSceneWidget> sceneWidget_;
  QPointer<QMenu> layoutMenu_;
  const QStringList layoutNames_{"Single", "Double", "Triple", "Quadruple"};
  QPointer<QToolButton> viewButton_;
  QAction* background_ = nullptr;
  QAction* cameraTrackAction_ = nullptr;
  QAction* centerOfMassAction_ = nullptr;
  QAction* shadow_ = nullptr;
  QAction* fullScreen_ = nullptr;
  QAction* originMarker_ = nullptr;
  bool cameraTrack_ = false;
  bool centerOfMass_ = true;
  std::vector<std::function<void()>> textSetters_;
};
