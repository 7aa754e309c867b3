/* A C program built against the fieldcal header and linked with the shared library: it checks the
   version words and calibrates an evenly sampled sphere. Exit status 0 when all is as expected. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "fieldcal/fieldcal.h"

/* Calibrates 600 points spread over one sphere through the plain C interface, exiting with 1 and a
   message on stderr at the first mismatch. The version words come first, so a wrong library stops
   it before any sample is made. */
#define SAMPLES 600

static int16_t samples[3 * SAMPLES];
static int16_t kept[3 * SAMPLES];

int main(void) {
  const double pi = 3.14159265358979323846;
  const double centre[3] = {150.0, -420.0, 75.0};
  const double radius = 350.0;
  FieldCalInput input;
  FieldCalOutput output;
  FieldCalParams params;
  int first = 0, second = 0;
  int i;

  if (!get_lib_ver_info(&first, &second) || first != 0x4000001 || second != 0x1000001) {
    fprintf(stderr, "version words %#x %#x\n", first, second);
    return 1;
  }

  for (i = 0; i < SAMPLES; ++i) {
    /* Heights step evenly from 599/600 down to -599/600, so ring never reaches zero, while phi
       advances by the golden angle to keep neighbours from lining up. */
    const double z = 1.0 - (2.0 * i + 1.0) / SAMPLES;
    const double ring = sqrt(1.0 - z * z);
    const double phi = pi * (3.0 - sqrt(5.0)) * i;
    samples[3 * i] = (int16_t)lround(centre[0] + radius * ring * cos(phi));
    samples[3 * i + 1] = (int16_t)lround(centre[1] + radius * ring * sin(phi));
    samples[3 * i + 2] = (int16_t)lround(centre[2] + radius * z);
  }
  /* Zeroing leaves the rejected, calibrated and residuals pointers null; of the buffers, only kept
     is supplied. */
  memset(&output, 0, sizeof output);
  input.samples = samples;
  /* Counts values, three to a sample: 1800 here. */
  input.count = 3 * SAMPLES;
  input.use_filter = 1;
  input.filter = NULL;
  output.kept = kept;
  params.p0 = 0.33f;
  params.min_cells = 40;
  params.inlier_fraction = 0.0f;

  if (!field_cal(&input, &output, &params)) {
    fprintf(stderr, "the sphere was refused\n");
    return 1;
  }
  for (i = 0; i < 3; ++i) {
    /* Rounding to int16_t moves a coordinate by up to 0.5, hence the tolerances. */
    if (fabs(output.centre[i] - centre[i]) > 1.0 || fabs(output.radii[i] - radius) > 2.0) {
      fprintf(stderr, "axis %d: centre %f radius %f\n", i, output.centre[i], output.radii[i]);
      return 1;
    }
  }
  return 0;
}
