// The program's life around the event loop, as main runs it.
#pragma once

class TellurApplication;

// Initialize, the main window, SetMainWindow, show, Start, the event loop (skipped when the window
// was closed during the start), Shutdown, the window deleted, Release. Returns the event loop's
// exit code, 0 when it was skipped, and -1 on any failure before the event loop; a failed Start
// ends at once, without Shutdown and Release.
int runTellurKinodePro(TellurApplication& app);
