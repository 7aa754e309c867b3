// An exporter that writes the record itself instead of returning its status: the check must
// refuse it. A comment that names setLastError(7) is not a call.
#include "ck/output/exporter.h"

int openExport() {
  // setLastError(3);
  return setLastError(7);
}
