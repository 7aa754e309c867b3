// An export writes the record from the status its layer returned, as it may.
#include "ck/output/exporter.h"

int CkOpenExport() { return setLastError(openExport()); }
