// The text shown to the user for a bone of the standard bone table: its name translated in the
// context "QObject" by the translators installed at the moment of the call. The names stay the keys
// everywhere else (files, curves, the solver).
#pragma once

#include <QString>

// The display text of a standard bone's name (case-sensitive); any other text comes back
// unchanged. The table of the 167 names is built on the first call, once, whatever thread makes
// it; its texts are looked up afresh at every call.
QString boneDisplayName(const QString& boneName);
