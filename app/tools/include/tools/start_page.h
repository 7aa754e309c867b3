// The wizard's first page: the hub's picture and the warning that the sensors in reach will be
// shut down first.
#pragma once

#include <QWidget>

class StartPage : public QWidget {
  Q_OBJECT

 public:
  explicit StartPage(QWidget* parent = nullptr);
};
