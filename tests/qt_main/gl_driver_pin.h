// Keeps the OpenGL driver loaded until the process ends.
//
// The driver is a shared object that the GL library loads with its first context and unloads with
// its last. Anything it leaked would then be reported at exit with frames that carry no name, so
// test programs that draw pin it (RTLD_NODELETE) once a first context has loaded it. Call it with
// the application object made, on its thread.
#pragma once

namespace testsupport {

void pinGlDriver();

}  // namespace testsupport
