#include "host/float_label.h"

FloatLabel::FloatLabel(QWidget* parent) : QLabel(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  retranslateUi();
  const int parentWidth = parent ? parent->width() : 0;
  move((parentWidth - width()) / 2, 150);
}

void FloatLabel::retranslateUi() {
  setText(tr("<h1>Press \"ESC\" to exit full screen.</h1>"));
  resize(sizeHint());
}
