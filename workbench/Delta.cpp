#include "Delta.h"

#include <utility>

namespace svx {

void SortByX(extended* X, extended* Y, int lo, int hi) {
  for (int i = lo; i < hi; ++i) {
    int m = i;
    for (int j = i + 1; j <= hi; ++j) {
      if (X[m] > X[j]) m = j;
    }
    std::swap(X[i], X[m]);
    std::swap(Y[i], Y[m]);
  }
}

void MinMaxXY(const extended* X, const extended* Y, int lo, int hi, extended& Xmin, extended& Xmax, extended& Ymin,
              extended& Ymax) {
  Xmin = Xmax = X[lo];
  Ymin = Ymax = Y[lo];
  for (int i = lo; i <= hi; ++i) {
    if (X[i] < Xmin) Xmin = X[i];
    if (X[i] > Xmax) Xmax = X[i];
    if (Y[i] < Ymin) Ymin = Y[i];
    if (Y[i] > Ymax) Ymax = Y[i];
  }
}

}  // namespace svx
