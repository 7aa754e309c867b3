#include "capture/sound_player.h"

#include <QCoreApplication>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace capture {

namespace {

// One effect per sound, loaded at its first play and kept with the application.
void playWithMultimedia(const QString& resourcePath) {
  static QHash<QString, QSoundEffect*> effects;
  QSoundEffect*& effect = effects[resourcePath];
  if (effect == nullptr) {
    effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl("qrc" + resourcePath));
  }
  effect->play();
}

SoundPlayer& installed() {
  static SoundPlayer player;
  return player;
}

}  // namespace

void playSound(const QString& resourcePath) {
  if (installed()) {
    installed()(resourcePath);
  } else {
    playWithMultimedia(resourcePath);
  }
}

SoundPlayer setSoundPlayer(SoundPlayer player) {
  return std::exchange(installed(), std::move(player));
}

}  // namespace capture
