/*
 * fieldcal: magnetometer calibration of one sensor.
 *
 * Raw samples of a sensor turned in all directions go in; out come the hard-iron centre, the radii
 * of the ellipsoid the samples lie on and a symmetric matrix that maps a centred sample onto the
 * unit sphere. Outlying samples can be removed first; the fit is refused when it is implausible or
 * the samples cover the sphere poorly. The library keeps no state and starts no thread.
 *
 * Every record is byte-packed and little-endian; the offsets below are part of the interface.
 */
#ifndef FIELDCAL_FIELDCAL_H
#define FIELDCAL_FIELDCAL_H

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define FIELDCAL_API __attribute__((visibility("default")))
#else
#define FIELDCAL_API
#endif

#ifdef __cplusplus
extern "C" {
#define FIELDCAL_STATIC_ASSERT static_assert
#else
#define FIELDCAL_STATIC_ASSERT _Static_assert
#endif

#pragma pack(push, 1)

/* Outlier filter settings (12 bytes). */
typedef struct FieldCalFilterParams {
  uint32_t k;          /* neighbour rank and minimum neighbour count (15 by default) */
  float max_factor;    /* maximum neighbour count = ceil(k * max_factor) (150 by default) */
  float radius_factor; /* radius = radius_factor * median k-th-neighbour distance (2 by default) */
} FieldCalFilterParams;

/* The samples (21 bytes). */
typedef struct FieldCalInput {
  const int16_t* samples; /* interleaved x, y, z */
  uint32_t count;         /* number of int16 values; a trailing incomplete sample is ignored */
  uint8_t use_filter;     /* 1 = remove outliers first; any other value = no filter */
  const FieldCalFilterParams* filter; /* null = the default filter settings */
} FieldCalInput;

/* Acceptance parameters (12 bytes). */
typedef struct FieldCalParams {
  float p0;              /* coverage density factor; 0 or above 1 means 0.333333 */
  uint32_t min_cells;    /* filled cells required on each principal plane; 0 or above 63 means 32 */
  float inlier_fraction; /* share of samples on the unit sphere after correction; 0 or above 1
                            means 0.9 */
} FieldCalParams;

/* Results (96 bytes). matrix, radii and centre are written only on success. */
typedef struct FieldCalOutput {
  float matrix[9];   /* symmetric correction matrix, row after row */
  float radii[3];    /* radii along the principal axes */
  float centre[3];   /* hard-iron centre x, y, z */
  int16_t* kept;     /* required, at least count values: the samples used for the fit */
  int16_t* rejected; /* at least count values, or null: the samples the filter removed */
  int32_t removed;   /* number of values the filter removed (0 when it removed none) */
  float* calibrated; /* optional, 3 per fitted sample: matrix * (sample - centre) */
  float* residuals;  /* optional, 1 per fitted sample: the fitted quadric's value at the sample */
} FieldCalOutput;

#pragma pack(pop)

FIELDCAL_STATIC_ASSERT(sizeof(FieldCalFilterParams) == 12, "FieldCalFilterParams is 12 bytes");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalFilterParams, k) == 0, "k at 0");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalFilterParams, max_factor) == 4, "max_factor at 4");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalFilterParams, radius_factor) == 8, "radius_factor at 8");

FIELDCAL_STATIC_ASSERT(sizeof(FieldCalInput) == 21, "FieldCalInput is 21 bytes");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalInput, samples) == 0, "samples at 0");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalInput, count) == 8, "count at 8");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalInput, use_filter) == 12, "use_filter at 12");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalInput, filter) == 13, "filter at 13");

FIELDCAL_STATIC_ASSERT(sizeof(FieldCalParams) == 12, "FieldCalParams is 12 bytes");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalParams, p0) == 0, "p0 at 0");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalParams, min_cells) == 4, "min_cells at 4");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalParams, inlier_fraction) == 8, "inlier_fraction at 8");

FIELDCAL_STATIC_ASSERT(sizeof(FieldCalOutput) == 96, "FieldCalOutput is 96 bytes");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, matrix) == 0, "matrix at 0");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, radii) == 36, "radii at 36");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, centre) == 48, "centre at 48");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, kept) == 60, "kept at 60");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, rejected) == 68, "rejected at 68");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, removed) == 76, "removed at 76");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, calibrated) == 80, "calibrated at 80");
FIELDCAL_STATIC_ASSERT(offsetof(FieldCalOutput, residuals) == 88, "residuals at 88");

/*
 * Calibrates one sensor: filter (optional), ellipsoid fit, radius ratio of at most 1.3, coverage
 * and inlier tests, in this order. Returns true on success. A null record, null samples, fewer
 * than 128 values, a null kept buffer or a parameter that is not a finite number of at least 0
 * (k of at least 1) is refused before anything is written; a later refusal may already have
 * written kept, rejected, removed and the per-sample outputs, never matrix, radii or centre.
 */
FIELDCAL_API bool field_cal(const FieldCalInput* input, FieldCalOutput* output,
                            const FieldCalParams* params);

/* Writes the two version words 0x4000001 and 0x1000001, each where its pointer is not null;
   false only when both pointers are null. */
FIELDCAL_API bool get_lib_ver_info(int* first, int* second);

#undef FIELDCAL_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif
