// Where the radio-channel wizard's pictures and sensor-map template are compiled in.
#pragma once

#include <QString>

// ":/freq_manager/resources/freq_manager/" followed by the file name.
QString freqManagerResource(const QString& fileName);
