// The capture workflow's short sounds ("go.wav" as a recording starts, "over.wav" as it ends, the
// calibration's ticks): each played from its resource path without waiting. Tests install their
// own player to count the plays, so that nothing sounds under test. GUI thread only.
#pragma once

#include <QString>

#include <functional>

namespace capture {

using SoundPlayer = std::function<void(const QString& resourcePath)>;

// Plays the sound through the installed player, by default Qt Multimedia's sound effect.
void playSound(const QString& resourcePath);
// Replaces the player; an empty function puts the default back. Returns the previous one.
SoundPlayer setSoundPlayer(SoundPlayer player);

}  // namespace capture
