#include "render_window.h"

#include <osg/DisplaySettings>

#include <QHBoxLayout>
#include <QKeyEvent>

#include "easy_spliter_helper.h"
#include "frame_swap_callback.h"
#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "graphics_window_qt.h"
#include "render_event_handlers.h"
#include "scene_root.h"
#include "shared_state_access.h"
#include "taskora/task_command.h"
#include "view_setup.h"

namespace Viewra {

QTWidgetRenderSingleThread::QTWidgetRenderSingleThread(QWidget* parent, Qt::WindowFlags /*flags*/,
                                                       ThreadingModel threadingModel)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::CustomizeWindowHint),
      m_threadingModel(threadingModel),
      m_parent(parent),
      m_devicePixelRatio(1.0) {
  if (parent != nullptr) setGeometry(0, 0, parent->width(), parent->height());
  m_devicePixelRatio = devicePixelRatioF();
}

QTWidgetRenderSingleThread::~QTWidgetRenderSingleThread() {
  m_commands.clear();  // never run, freed here
  m_frameTimer.stop();
  m_renderEnabled = false;
  // Frames and this destructor both run on the GUI thread: no frame is in progress here, and the
  // timer cannot start another.
  setDone(true);
  unregister();
  setParent(nullptr);
  // The parent can take a new render window (and layout) later.
  delete m_parentLayout;
}

void QTWidgetRenderSingleThread::unregister() {
  Framewell::SceneCfgShare& registry = *Framewell::SceneCfgShare::instance();
  if (registry.getRenderWindowQTSingleThread() != this) return;
  SharedStateAccess::setRenderWindowQTSingleThread(nullptr);
  SharedStateAccess::setCompositeViewer(nullptr);
  SharedStateAccess::setMainViewPtr(nullptr);
  SharedStateAccess::setMainQWidget(nullptr);
  // The scene goes with the views that hold it.
  SharedStateAccess::setRootSceneNode(nullptr);
  SharedStateAccess::setDefaultSceneNode(nullptr);
  SharedStateAccess::setEnvironmentSceneNode(nullptr);
  SharedStateAccess::setCollisionSceneNode(nullptr);
  SharedStateAccess::setShadowSceneNode(nullptr);
  SharedStateAccess::setCharacterSceneNode(nullptr);
  SharedStateAccess::setGroundSceneNode(nullptr);
  SharedStateAccess::setOriginMarkerSceneNode(nullptr);
}

bool QTWidgetRenderSingleThread::initialize() {
  if (m_parent == nullptr) return false;
  const osg::ref_ptr<osg::Group> sceneRoot = buildSceneRoot();
  if (!sceneRoot) return false;

  setThreadingModel(m_threadingModel);
  setKeyEventSetsDone(0);

  const osg::DisplaySettings* display = osg::DisplaySettings::instance().get();
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  traits->x = m_parent->x();
  traits->y = m_parent->y();
  traits->width = m_parent->width();
  traits->height = m_parent->height();
  traits->windowName = "";
  traits->windowDecoration = false;
  traits->doubleBuffer = true;
  traits->alpha = display->getMinimumNumAlphaBits();
  traits->stencil = display->getMinimumNumStencilBits();
  traits->sampleBuffers = display->getMultiSamples() != 0 ? 1 : 0;
  traits->samples = display->getNumMultiSamples();
  osg::ref_ptr<GraphicsWindowQt> graphicsWindow = new GraphicsWindowQt(
      traits.get(), nullptr, nullptr, Qt::FramelessWindowHint | Qt::CustomizeWindowHint);

  PaneViewport whole;
  whole.width = traits->width;
  whole.height = traits->height;
  whole.aspect = static_cast<double>(traits->width) / static_cast<double>(traits->height);
  osgViewer::View* mainView = addSceneView(*this, graphicsWindow.get(), whole);
  mainView->addEventHandler(new RenderMsgEventHandler);
  SharedStateAccess::setMainViewPtr(mainView);
  m_glWidget = qobject_cast<GLWidget*>(graphicsWindow->getGLWidget());
  if (m_glWidget == nullptr) return false;
  graphicsWindow->setSwapCallback(new FrameSwapCallback(m_glWidget));

  auto* ownLayout = new QHBoxLayout;
  ownLayout->setContentsMargins(1, 1, 1, 1);
  ownLayout->addWidget(m_glWidget);
  setLayout(ownLayout);
  m_glWidget->initPaneLayout();

  auto* parentLayout = new QHBoxLayout;
  parentLayout->setContentsMargins(0, 0, 0, 0);
  parentLayout->setSpacing(0);
  parentLayout->addWidget(this);
  m_parent->setLayout(parentLayout);
  m_parentLayout = parentLayout;

  realize();

  connect(&m_frameTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
  // The host widget provides the slot; a host without one simply does not hear of Escape.
  if (m_parent->metaObject()->indexOfSlot("ExitFullScreenState()") >= 0) {
    connect(this, SIGNAL(ExitFullScreenState()), m_parent, SLOT(ExitFullScreenState()));
  }
  m_frameTimer.start(kFrameIntervalMs);

  SharedStateAccess::setMainQWidget(m_glWidget);
  SharedStateAccess::setRenderWindowQTSingleThread(this);
  SharedStateAccess::setCompositeViewer(this);
  m_renderEnabled = true;
  return true;
}

bool QTWidgetRenderSingleThread::pushPreFrameUpdateCmd(Taskora::TaskCommand* command) {
  return m_commands.push(command);
}

void QTWidgetRenderSingleThread::drawFrame() {
  if (!m_renderEnabled) return;

  Framewell::SceneCfgShare& registry = *Framewell::SceneCfgShare::instance();
  if (registry.getViewSizeDirtyFlag()) {
    if (EasySpliterHelper* paneList = SharedStateAccess::spliterHelper()) {
      placeViewsOnPanes(*this, *paneList, m_devicePixelRatio);
    }
    SharedStateAccess::setViewSizeDirtyFlag(false);
  }

  // At most one scene change per frame; the window holds the last reference to most commands, so
  // letting go of it here frees the command.
  if (osg::ref_ptr<Taskora::TaskCommand> command = m_commands.take(kCommandWait)) {
    command->ProcessExec();
    command->setExecEndState(true);
  }

  // The separators are painted over the frame just before its buffers swap (FrameSwapCallback).
  frame();
}

void QTWidgetRenderSingleThread::paintEvent(QPaintEvent* /*event*/) { drawFrame(); }

void QTWidgetRenderSingleThread::updateTraversal() {
  osgViewer::CompositeViewer::updateTraversal();
  m_framing.update(*this, Framewell::SceneCfgShare::instance()->getCharacterSceneNode());
}

bool QTWidgetRenderSingleThread::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    emit ExitFullScreenState();
  }
  return QWidget::event(event);
}

void QTWidgetRenderSingleThread::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // The window leaves full screen while it is still a window, so that the window system's own
    // record of its state says so too: a late report of that record would otherwise make the
    // embedded view full screen again. Only then does it go back into its parent.
    m_parent->showNormal();
    m_parent->setWindowFlags(Qt::SubWindow);
    m_parent->show();
    return;
  }
  event->accept();
}

}  // namespace Viewra
