// The parts of the resource maker; each writes its files below the resources folder it is given.
#pragma once

#include <QString>

namespace resource_maker {

// Each returns false after printing what could not be written.
bool writeLayoutStates(const QString& resourcesDir);
bool writePictures(const QString& resourcesDir);
bool writeSounds(const QString& resourcesDir);
// The model templates of the sensor-map views with their pictures (model_templates.cpp).
bool writeModelTemplates(const QString& resourcesDir);

// Writes bytes to resourcesDir/relativePath, creating the folders on the way.
bool writeResourceFile(const QString& resourcesDir, const QString& relativePath,
                       const QByteArray& bytes);

}  // namespace resource_maker
