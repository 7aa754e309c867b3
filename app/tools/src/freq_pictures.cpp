/*
 * Turns a bare file name into its Qt resource path.
 */
#include "tools/freq_pictures.h"

QString freqManagerResource(const QString& fileName) {
  return QStringLiteral(":/freq_manager/resources/freq_manager/") + fileName;
}
