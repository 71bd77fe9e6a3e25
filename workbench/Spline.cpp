#include "Spline.h"

#include <cmath>

namespace svx {

bool Spline(int n, const extended* xs, const extended* ys, extended* bs, extended* cs, extended* ds) {
  if (n < 2) return false;
  for (int k = 0; k + 1 < n; ++k) {
    if (!(xs[k] < xs[k + 1])) return false;
  }
  // The book's 1-based names.
  auto x = [xs](int k) { return xs[k - 1]; };
  auto y = [ys](int k) { return ys[k - 1]; };
  auto b = [bs](int k) -> extended& { return bs[k - 1]; };
  auto c = [cs](int k) -> extended& { return cs[k - 1]; };
  auto d = [ds](int k) -> extended& { return ds[k - 1]; };
  const int nm1 = n - 1;

  if (n == 2) {
    b(1) = (y(2) - y(1)) / (x(2) - x(1));
    b(2) = b(1);
    c(1) = c(2) = d(1) = d(2) = 0;
    return true;
  }

  // The tridiagonal system: d off the diagonal, b on it, c the right-hand side.
  d(1) = x(2) - x(1);
  c(2) = (y(2) - y(1)) / d(1);
  for (int i = 2; i <= nm1; ++i) {
    d(i) = x(i + 1) - x(i);
    b(i) = 2 * (d(i - 1) + d(i));
    c(i + 1) = (y(i + 1) - y(i)) / d(i);
    c(i) = c(i + 1) - c(i);
  }

  // End conditions: the third derivative at each end is that of the cubic
  // through the four points at that end (with three points: continuous).
  b(1) = -d(1);
  b(n) = -d(nm1);
  c(1) = 0;
  c(n) = 0;
  if (n > 3) {
    c(1) = c(3) / (x(4) - x(2)) - c(2) / (x(3) - x(1));
    c(n) = c(nm1) / (x(n) - x(n - 2)) - c(n - 2) / (x(nm1) - x(n - 3));
    c(1) = c(1) * d(1) * d(1) / (x(4) - x(1));
    c(n) = -c(n) * d(nm1) * d(nm1) / (x(n) - x(n - 3));
  }

  // Forward elimination and back substitution.
  for (int i = 2; i <= n; ++i) {
    const extended t = d(i - 1) / b(i - 1);
    b(i) = b(i) - t * d(i - 1);
    c(i) = c(i) - t * c(i - 1);
  }
  c(n) = c(n) / b(n);
  for (int i = nm1; i >= 1; --i) c(i) = (c(i) - d(i) * c(i + 1)) / b(i);

  // The polynomial coefficients.
  b(n) = (y(n) - y(nm1)) / d(nm1) + d(nm1) * (c(nm1) + 2 * c(n));
  for (int i = 1; i <= nm1; ++i) {
    b(i) = (y(i + 1) - y(i)) / d(i) - d(i) * (c(i + 1) + 2 * c(i));
    d(i) = (c(i + 1) - c(i)) / d(i);
    c(i) = 3 * c(i);
  }
  c(n) = 3 * c(n);
  d(n) = d(nm1);
  return true;
}

extended Seval(int n, extended u, const extended* xs, const extended* ys, const extended* bs, const extended* cs,
               const extended* ds, int& interval) {
  if (n < 1) return 0;
  if (n == 1) return ys[0];
  // A NaN compares with nothing, and the search would never end.
  if (std::isnan(u)) return u;
  auto x = [xs](int k) { return xs[k - 1]; };
  int i = interval;
  if (i < 1 || i >= n) i = 1;
  if (u < x(i) || u > x(i + 1)) {
    // Binary search: x[i] <= u < x[j].
    i = 1;
    int j = n + 1;
    do {
      const int k = (i + j) / 2;
      if (u < x(k)) j = k;
      if (u >= x(k)) i = k;
    } while (j > i + 1);
  }
  interval = i;
  const extended dx = u - x(i);
  return ys[i - 1] + dx * (bs[i - 1] + dx * (cs[i - 1] + dx * ds[i - 1]));
}

}  // namespace svx
