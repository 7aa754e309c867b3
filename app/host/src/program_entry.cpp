/*
 * Brings the application up, runs its event loop and tears it down, destroying the window between
 * Shutdown and Release.
 */
#include "host/program_entry.h"

#include <exception>
#include <memory>

#include "host/main_window.h"
#include "host/tellur_application.h"

int runTellurKinodePro(TellurApplication& app) {
  if (!app.Initialize()) return -1;
  std::unique_ptr<MainWindow> window;
  try {
    window = std::make_unique<MainWindow>();
  } catch (const std::exception&) {
    return -1;
  }
  if (!app.SetMainWindow(window.get())) return -1;
  window->show();
  if (!app.Start()) return -1;
  // A window already closing after Start skips the event loop and gives 0.
  const int result = window->isClosing() ? 0 : app.exec();
  app.Shutdown();
  window.reset();
  app.Release();
  return result;
}
