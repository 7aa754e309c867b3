/*
 * Puts the result of a calibration into words. describeRefusal picks a sentence by verdict and
 * fills in the figures that the Outcome carries for it, while printCalibration writes the numbers
 * of an accepted fit from the output record. Both set number formats as they go, so the order of
 * the stream manipulators decides how each figure looks.
 */
#include "fieldcal_fit/fit_report.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "core/ellipsoid_fit.h"

namespace fieldcal_fit {

using fieldcal::Verdict;

// The switch has no default: a verdict without a case would give an empty text, so a new
// enumerator needs a sentence here.
std::string describeRefusal(const fieldcal::Outcome& outcome, std::size_t values) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2);
  switch (outcome.verdict) {
    case Verdict::Accepted:
      text << "accepted";
      break;
    case Verdict::NullArgument:
      text << "a record or the samples are missing";
      break;
    case Verdict::TooFewValues:
      // The division drops an incomplete sample: 8 values are reported as 2 samples.
      text << "too few samples: " << values / 3 << " (" << values << " values), at least "
           << fieldcal::kFewestValues << " values are needed";
      break;
    case Verdict::MissingKeptBuffer:
      text << "no buffer for the kept samples";
      break;
    case Verdict::BadParameter:
      text << "bad parameter " << outcome.parameter
           << ": it must be a finite number of at least 0 (k at least 1)";
      break;
    case Verdict::TooFewSamples:
      text << "too few samples left after the outlier filter: " << outcome.samplesLeft
           << ", at least " << fieldcal::kFewestFitSamples << " are needed";
      break;
    case Verdict::NotSpanning:
      text << "the samples do not span three dimensions (all equal, on a line or in a plane): "
              "turn the sensor in all directions";
      break;
    case Verdict::NoEllipsoid:
      text << "no ellipsoid fits the samples";
      break;
    case Verdict::NonFinite:
      text << "the fit gave a value that is not a finite number";
      break;
    case Verdict::RadiusRatio:
      text << "implausible ellipsoid: its longest radius is " << outcome.radiusRatio
           << " times its shortest, at most " << fieldcal::kMaxRadiusRatio << " is allowed";
      break;
    case Verdict::Coverage: {
      const fieldcal::Coverage& c = outcome.coverage;
      // The change to precision 0 comes after the cell counts and affects only the threshold,
      // which is shown without decimals.
      text << "the samples cover the sphere poorly: filled cells per plane " << c.filledCells[0]
           << ", " << c.filledCells[1] << ", " << c.filledCells[2] << "; " << c.requiredCells
           << " needed on each (a cell is filled by " << std::setprecision(0) << c.cellThreshold
           << " samples)";
      break;
    }
    case Verdict::Inliers: {
      const fieldcal::Inliers& i = outcome.inliers;
      // Avoids dividing by zero when no sample was counted; otherwise 45 inliers of 60 samples
      // give 75.0 %.
      const double share = i.samples == 0 ? 0.0 : 100.0 * double(i.inliers) / double(i.samples);
      // The requirement is held in values, three to a sample, and is rounded up to whole samples:
      // 100 values become 34 samples, because 33 would supply only 99.
      text << "too few samples on the corrected sphere: " << i.inliers << " of " << i.samples
           << " (" << std::setprecision(1) << share << " %) have a corrected length within 0.9 to "
           << "1.1, " << std::setprecision(0) << std::ceil(i.requiredValues / 3.0f)
           << " are needed";
      break;
    }
    case Verdict::OutOfMemory:
      text << "out of memory";
      break;
  }
  return text.str();
}

void printCalibration(std::ostream& out, const FieldCalOutput& output,
                      const fieldcal::Outcome& outcome) {
  float matrix[9], radii[3], centre[3];
  // The sizes are those of the local arrays, so the output record must supply nine floats for the
  // matrix and three each for radii and centre.
  std::memcpy(matrix, output.matrix, sizeof matrix);
  std::memcpy(radii, output.radii, sizeof radii);
  std::memcpy(centre, output.centre, sizeof centre);
  const std::int32_t removed = output.removed;
  out << std::fixed << std::setprecision(3);
  // The two figures have different units: samples that were fitted, but single values that were
  // removed.
  out << "accepted: " << outcome.samplesLeft << " samples fitted, " << removed
      << " values removed by the outlier filter\n";
  out << "centre: " << centre[0] << ' ' << centre[1] << ' ' << centre[2] << '\n';
  out << "radii:  " << radii[0] << ' ' << radii[1] << ' ' << radii[2] << '\n';
  out << "matrix:\n" << std::scientific << std::setprecision(6);
  // The matrix is stored row by row: row 1 prints elements 3, 4 and 5.
  for (int row = 0; row < 3; ++row) {
    out << "  " << std::setw(14) << matrix[3 * row] << std::setw(14) << matrix[3 * row + 1]
        << std::setw(14) << matrix[3 * row + 2] << '\n';
  }
}

}  // namespace fieldcal_fit
