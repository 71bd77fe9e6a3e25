// The cubic interpolating spline of Forsythe, Malcolm and Moler (Computer
// Methods for Mathematical Computations, 1977): SPLINE computes the
// coefficients, SEVAL evaluates the spline. Plain functions over arrays that
// the caller sizes; point k (1-based, as in the book) is element k - 1.
#pragma once

#include "Model.h"

namespace svx {

// Coefficients of s(u) = y[k] + b[k](u - x[k]) + c[k](u - x[k])^2 + d[k](u - x[k])^3
// on [x[k], x[k+1]] for the n points (x, y); b, c and d hold n elements each.
// Two points give the straight line. The ends take the third derivative of the
// cubic through the first (last) four points, so the points of a cubic give
// that cubic (three points: the parabola through them).
// False, with nothing computed, for fewer than two points or abscissae that do
// not strictly increase (a repeated one would divide by zero).
bool Spline(int n, const extended* x, const extended* y, extended* b, extended* c, extended* d);

// The spline's value at u; outside [x[1], x[n]] the end cubics go on.
// `interval` (1-based) is the interval of the previous call, 1 before the
// first: it spares the search while u stays in it, and is updated. n = 1
// gives y[1]; no points give 0; a NaN u gives NaN.
extended Seval(int n, extended u, const extended* x, const extended* y, const extended* b, const extended* c,
               const extended* d, int& interval);

}  // namespace svx
