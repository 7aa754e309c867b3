// The tool's window: the 3D view over a line of the keys, which switch the view's options.
#pragma once

#include <QLabel>
#include <QSize>
#include <QWidget>

namespace stageplay_view {

// The keys act through the view host, as the application's scene tool bar does; F and the mouse
// reach the view itself.
class ViewWindow : public QWidget {
  Q_OBJECT

 public:
  // viewSize: the 3D view's; traceActor: the id (decimal text) that camera track follows.
  ViewWindow(const QSize& viewSize, const QString& traceActor);

  // The empty widget the view host fills with the render window.
  QWidget* sceneHost() const { return m_host; }

  // Tells the view host the options as they stand (the host's own start agrees, except for the
  // panes and shadows asked on the command line).
  void applyStart(int layout, bool shadow);

 private:
  void addKey(const QKeySequence& key, void (ViewWindow::*handler)());
  void toggleGround();
  void toggleShadow();
  void toggleOriginMarker();
  void toggleCentreOfMass();
  void toggleCameraTrack();
  void showStatus();

  QWidget* m_host;
  QLabel* m_status;
  QString m_traceActor;
  bool m_ground = true;
  bool m_shadow = false;
  bool m_originMarker = true;
  bool m_centreOfMass = true;
  bool m_cameraTrack = false;
  int m_panes = 1;
};

}  // namespace stageplay_view
