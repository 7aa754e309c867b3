// Model templates and pictures a test makes in a folder of its own: the nodes are written as the
// resource maker writes them, or as raw XML where the test wants something a template never holds.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace modelviewtest {

// <node classname=... x=... y=... width=... height=...> with the given property elements.
inline QString nodeXml(const QString& className, const QString& x, const QString& y,
                       const QString& width, const QString& height,
                       const QString& properties = QString()) {
  return QStringLiteral(
             " <node classname=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\">%6</node>\n")
      .arg(className, x, y, width, height, properties);
}

inline QString boneXml(int id, double x, double y, double size = 10,
                       const QString& className = QStringLiteral("BoneNode")) {
  return nodeXml(className, QString::number(x), QString::number(y), QString::number(size),
                 QString::number(size), QStringLiteral("<id>%1</id>").arg(id));
}

class TemplateFolder {
 public:
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // A picture of one colour.
  QString picture(const QString& name, int width, int height,
                  const QColor& colour = QColor(200, 0, 0)) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path(name), "PNG");
    return path(name);
  }
  // A file under a picture's name that holds no picture.
  QString emptyFile(const QString& name) const {
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    file.write("not a picture");
    return path(name);
  }
  // model > background + nodes, the nodes' XML as given.
  QString model(const QString& name, const QString& background, const QString& nodes) const {
    return text(name, QStringLiteral("<model version=\"1.0\">\n <background>%1</background>\n"
                                     " <nodes>\n%2 </nodes>\n</model>\n")
                          .arg(background, nodes));
  }
  QString text(const QString& name, const QString& content) const {
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    file.write(content.toUtf8());
    return path(name);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace modelviewtest
