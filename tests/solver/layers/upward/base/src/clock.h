// A base-layer header that reaches up into the session: the check must refuse it.
#pragma once

#include "ck/session/avatar.h"
