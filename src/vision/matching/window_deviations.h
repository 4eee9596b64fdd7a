#pragma once
// The reciprocal standard deviations of equally sized windows along one row of an image, from
// its integral images, as normalised correlation scores need them.

namespace vision {

// row[x] = 1 / the standard deviation of the tw-wide window starting at column x, for `count`
// windows; 0 for a flat window (the library's rule: a sum of squared deviations at most
// min(0.5, 10 FLT_EPSILON times the sum of squares)). s0 and q0 are the rows of the integral
// image and of the integral of squares above the windows, s1 and q1 the rows below them;
// inv_area is 1 / the window's area. The same value to the bit whatever the machine's vectors.
void inverse_deviations_row(const double* s0, const double* s1, const double* q0, const double* q1, int tw,
                            double inv_area, float* row, int count);

}  // namespace vision
