/*
 * Keeps the on/off state of the view's options, sends each change to the view host and shows the
 * result in a line of text. A key press flips a member, passes the new value on and then rewrites
 * the line. Building the window doesn't touch the host; the start settings and the keys do, so the
 * host must exist by then.
 */
#include "stageplay_view/view_window.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

#include "stageplayrender/stageplay_manager.h"

namespace stageplay_view {
namespace {

Stageplay::StageplayManager& view() { return *Stageplay::StageplayManager::Ins(); }

// The render window keeps a margin of one pixel around the view.
constexpr int kHostMargin = 2;

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

ViewWindow::ViewWindow(const QSize& viewSize, const QString& traceActor)
    : m_host(new QWidget(this)), m_status(new QLabel(this)), m_traceActor(traceActor) {
  setWindowTitle("stageplay_view");
  // Two extra pixels each way leave the view its full size inside the margin: 800x600 asks for
  // 802x602.
  m_host->setFixedSize(viewSize.width() + kHostMargin, viewSize.height() + kHostMargin);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_host);
  layout->addWidget(m_status);

  addKey(Qt::Key_G, &ViewWindow::toggleGround);
  addKey(Qt::Key_S, &ViewWindow::toggleShadow);
  addKey(Qt::Key_O, &ViewWindow::toggleOriginMarker);
  addKey(Qt::Key_C, &ViewWindow::toggleCentreOfMass);
  addKey(Qt::Key_T, &ViewWindow::toggleCameraTrack);
  // These keys carry a number, which addKey's handlers can't take. Layouts count from 0, so key 3
  // selects layout 2. The lambda copies panes because the loop variable is gone when the key is
  // pressed.
  for (int panes = 1; panes <= 4; ++panes) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_0 + panes), this);
    connect(shortcut, &QShortcut::activated, this, [this, panes] {
      m_panes = panes;
      view().ChangeViewLayout(static_cast<Commora::ViewLayout>(panes - 1));
      showStatus();
    });
  }
  for (const QKeySequence& quit : {QKeySequence(Qt::Key_Q), QKeySequence(Qt::Key_Escape)}) {
    connect(new QShortcut(quit, this), &QShortcut::activated, this, &QWidget::close);
  }
  showStatus();
}

// The status line is rewritten after the handler has run, so it shows the new state and the
// handlers needn't do it themselves.
void ViewWindow::addKey(const QKeySequence& key, void (ViewWindow::*handler)()) {
  connect(new QShortcut(key, this), &QShortcut::activated, this, [this, handler] {
    (this->*handler)();
    showStatus();
  });
}

// Camera track is sent as off without changing m_cameraTrack, so this belongs before the first key
// press; later the line could say on while the host was told off.
void ViewWindow::applyStart(int layout, bool shadow) {
  m_panes = layout + 1;
  m_shadow = shadow;
  view().ChangeViewLayout(static_cast<Commora::ViewLayout>(layout));
  view().ChangeShaowVisible(shadow);
  view().setCameraTraceState(false, m_traceActor.toStdString());
  showStatus();
}

void ViewWindow::toggleGround() {
  m_ground = !m_ground;
  view().ChangeGroundVisible(m_ground);
}

void ViewWindow::toggleShadow() {
  m_shadow = !m_shadow;
  view().ChangeShaowVisible(m_shadow);
}

void ViewWindow::toggleOriginMarker() {
  m_originMarker = !m_originMarker;
  view().ChangeOriginMarkerVisible(m_originMarker);
}

void ViewWindow::toggleCentreOfMass() {
  m_centreOfMass = !m_centreOfMass;
  view().ChangeCenterOfMessVisible(m_centreOfMass, std::string());
}

void ViewWindow::toggleCameraTrack() {
  m_cameraTrack = !m_cameraTrack;
  view().setCameraTraceState(m_cameraTrack, m_traceActor.toStdString());
}

void ViewWindow::showStatus() {
  // The order of the arg calls matters: the first fills %1 to %4, and each later one fills the
  // lowest marker left, %5 and then %6.
  m_status->setText(
      QString("G ground %1   S shadows %2   O origin marker %3   C centre of mass %4"
              "   1-4 panes (%5)   T camera track %6   F centre   Q quit")
          .arg(onOff(m_ground), onOff(m_shadow), onOff(m_originMarker), onOff(m_centreOfMass))
          .arg(m_panes)
          .arg(onOff(m_cameraTrack)));
}

}  // namespace stageplay_view
