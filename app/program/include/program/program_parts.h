// What the program puts together before its start: the modules it carries, and everything it
// installs on the application object.
#pragma once

#include "tlsdk/module_table.h"

class TellurApplication;

// The standard table with the program's modules in their slots (the contact editor, the play
// controller panel, the working directory, the data visualiser, the 3D scene, the device tools).
tlsdk::ModuleTable programModuleTable();

// The solver and device layers (the solver backend), the program's module table, the capture
// workflow, the device tools (the capture form's Connect runs their picker) and the device list's
// link to the capture form; call before Initialize.
void installProgramParts(TellurApplication& app);
