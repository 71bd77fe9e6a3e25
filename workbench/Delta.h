// The residual window's unit: the two plain routines on point arrays that the
// titration-curve window uses as well.
#pragma once

#include "Model.h"

namespace svx {

// Sorts X ascending over lo..hi and moves Y along: a selection sort (not
// stable) in which the first of equal least values is the one chosen.
void SortByX(extended* X, extended* Y, int lo, int hi);

// The least and greatest X and Y over lo..hi, all four starting from element
// lo (which must exist; with hi < lo the results are element lo).
void MinMaxXY(const extended* X, const extended* Y, int lo, int hi, extended& Xmin, extended& Xmax, extended& Ymin,
              extended& Ymax);

}  // namespace svx
