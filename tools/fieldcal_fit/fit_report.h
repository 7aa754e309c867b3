// What fieldcal_fit prints: the fitted calibration, or why it was refused.
#ifndef FIELDCAL_FIT_FIT_REPORT_H
#define FIELDCAL_FIT_FIT_REPORT_H

#include <cstddef>
#include <iosfwd>
#include <string>

#include "core/calibration.h"
#include "fieldcal/fieldcal.h"

namespace fieldcal_fit {

// One sentence on why the calibration was refused; `values` is the number of values given.
std::string describeRefusal(const fieldcal::Outcome& outcome, std::size_t values);

// Centre, radii, matrix and removed count of an accepted calibration.
void printCalibration(std::ostream& out, const FieldCalOutput& output,
                      const fieldcal::Outcome& outcome);

}  // namespace fieldcal_fit

#endif
