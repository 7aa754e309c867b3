// The host widget is declared in its header; this file gives it a home in the test program.
#include "host_widget.h"
