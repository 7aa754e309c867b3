// The parts of the resource maker; each writes its files below the resources folder it is given.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>
#include <vector>

namespace resource_maker {

// Each returns false after printing what could not be written.
bool writeLayoutStates(const QString& resourcesDir);
bool writePictures(const QString& resourcesDir);
bool writeSounds(const QString& resourcesDir);
// The frames of the loading animation, "loading-00.png" to "loading-11.png", which
// scripts/make-gif.sh joins into resources/application/movie/loading.gif.
bool writeLoadingFrames(const QString& folder);
// The model templates of the sensor-map views with their pictures (model_templates.cpp).
bool writeModelTemplates(const QString& resourcesDir);
bool writePlaybackPictures(const QString& resourcesDir);
// The capture tool bar's icons (capture_pictures.cpp).
bool writeCapturePictures(const QString& resourcesDir);
// The radio-channel wizard's sensor-map template and pictures (freq_manager_pictures.cpp).
bool writeFreqManagerResources(const QString& resourcesDir);
// The device list's icons, buttons, Wi-Fi wizard pictures and signal icons
// (device_list_pictures.cpp).
bool writeDeviceListPictures(const QString& resourcesDir);
// The frames of the searching animation, "search-00.png" to "search-11.png", which
// scripts/make-gif.sh joins into resources/application/movie/search.gif.
bool writeSearchFrames(const QString& folder);
// The compass calibration wizard's pictures (compass_calibration_pictures.cpp).
bool writeCompassCalibrationResources(const QString& resourcesDir);

// One bone node of a model template, by its centre in the background picture.
struct TemplateMarker {
  int id;
  QPointF centre;
  double size;
};
// A model template over the picture at backgroundPath (a resource path), with the four default
// level colours on every node.
QByteArray modelTemplateXml(const QString& backgroundPath,
                            const std::vector<TemplateMarker>& markers);
// A transparent picture to paint on.
QImage blank(int width, int height);
// The image as PNG bytes; empty after printing why it could not be encoded.
QByteArray pngBytes(const QImage& image);

// Writes bytes to resourcesDir/relativePath, creating the folders on the way.
bool writeResourceFile(const QString& resourcesDir, const QString& relativePath,
                       const QByteArray& bytes);

}  // namespace resource_maker
