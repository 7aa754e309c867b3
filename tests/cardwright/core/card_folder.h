// A throw-away folder for a card, removed with everything in it.
#pragma once

#include <QTemporaryDir>

#include <string>

namespace cardwrighttest {

class CardFolder {
 public:
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  QTemporaryDir dir_;
  std::string path_ = dir_.path().toStdString();
};

}  // namespace cardwrighttest
