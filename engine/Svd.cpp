// Singular value decompositions after Golub and Reinsch, "Singular value
// decomposition and least squares solutions", Numer. Math. 14 (1970) 403-420
// (Handbook for Automatic Computation, vol. II, contribution I/10), in the form
// of the EISPACK routines SVD and MINFIT, carried out in extended precision.
//
// Both routines share the three phases of the method: Householder reduction
// to upper bidiagonal form (diagonal w, superdiagonal rv1 with rv1[1] = 0),
// accumulation of the right-hand transformations into V, and diagonalisation
// of the bidiagonal form by implicitly shifted QR. They differ only in what
// the left-hand transformations act on: SVD accumulates them into U, MINFIT
// applies them to the right-hand sides carried beside the matrix.
#include "Svd.h"

#include <cmath>

#include "Errors.h"

namespace svx {
namespace {

constexpr int MaxSvdSweeps = 30;

using Vec = Table1<extended, MaxPoints>;

// Fortran SIGN(a, b): |a| with the sign of b, +|a| for b = 0.
extended Sign(extended a, extended b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

extended Hypot(extended f, extended g) { return std::sqrt(f * f + g * g); }

// Adds f_j a(r, i) to a(r, j) for rows r0..m and columns j0..j1, where
// f_j = factor(sum over rows d0..m of a(r, i) a(r, j)): a reflection with the
// vector in column i. The matrix is stored by rows, so four columns share one
// pass down the rows; each sum still adds its terms in row order.
template <class Factor>
void ReflectColumns(BigMatrix& a, int i, int d0, int r0, int m, int j0, int j1, Factor factor) {
  int j = j0;
  for (; j + 3 <= j1; j += 4) {
    extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int k = d0; k <= m; ++k) {
      const extended q = a(k, i);
      s0 += q * a(k, j);
      s1 += q * a(k, j + 1);
      s2 += q * a(k, j + 2);
      s3 += q * a(k, j + 3);
    }
    const extended f0 = factor(s0), f1 = factor(s1), f2 = factor(s2), f3 = factor(s3);
    for (int k = r0; k <= m; ++k) {
      const extended q = a(k, i);
      a(k, j) += f0 * q;
      a(k, j + 1) += f1 * q;
      a(k, j + 2) += f2 * q;
      a(k, j + 3) += f3 * q;
    }
  }
  for (; j <= j1; ++j) {
    extended t = 0;
    for (int k = d0; k <= m; ++k) t += a(k, i) * a(k, j);
    const extended f = factor(t);
    for (int k = r0; k <= m; ++k) a(k, j) += f * a(k, i);
  }
}

// Householder reduction of rows 1..m, columns 1..n of a to upper bidiagonal
// form. Each reflection is scaled by the sum of absolute values of its part of
// the column or row (a zero sum leaves the step out). The left reflections act
// on columns i+1..nb, so columns n+1..nb (right-hand sides) are transformed
// with the matrix. The Householder vectors stay in a; returns the largest
// |w_i| + |rv1_i|, the yardstick of the negligibility tests.
extended Bidiagonalise(BigMatrix& a, int m, int n, int nb, Vec& w, Vec& rv1) {
  extended g = 0, scale = 0, x = 0;
  for (int i = 1; i <= n; ++i) {
    const int l = i + 1;
    rv1[i] = scale * g;
    g = 0;
    extended s = 0;
    scale = 0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0) {
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        const extended f = a(i, i);
        g = -Sign(std::sqrt(s), f);
        const extended h = f * g - s;
        a(i, i) = f - g;
        ReflectColumns(a, i, i, i, m, l, nb, [h](extended t) { return t / h; });
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0;
    s = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const extended f = a(i, l);
        g = -Sign(std::sqrt(s), f);
        const extended h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; ++k) rv1[k] = a(i, k) / h;
        for (int j = l; j <= m; ++j) {
          extended t = 0;
          for (int k = l; k <= n; ++k) t += a(j, k) * a(i, k);
          for (int k = l; k <= n; ++k) a(j, k) += t * rv1[k];
        }
        for (int k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    const extended xi = std::fabs(w[i]) + std::fabs(rv1[i]);
    if (xi > x) x = xi;
  }
  return x;
}

// Accumulates the right-hand reflections, whose vectors are the rows of a
// above the superdiagonal, into rows and columns 1..n of v (v may be a
// itself: row i of the vectors is read before row and column i of V are
// written).
void AccumulateRight(const BigMatrix& a, BigMatrix& v, int n, const Vec& rv1) {
  extended g = 0;
  int l = n + 1;
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0) {
        // Double division avoids possible underflow.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          extended s = 0;
          for (int k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= n; ++j) {
        v(i, j) = 0;
        v(j, i) = 0;
      }
    }
    v(i, i) = 1;
    g = rv1[i];
    l = i;
  }
}

// Diagonalises the bidiagonal form (w, rv1) of order n by implicitly shifted
// QR. Right rotations act on columns of v (rows 1..n); left rotations are
// handed to rotLeft(p, q, c, s), which replaces (y_p, z_q) by
// (y c + z s, -y s + z c) in whatever carries the left transformations.
// A value counts as negligible when x + |value| = x. Returns 0, or the index k
// of the first singular value still unconverged after 30 sweeps (the arrays
// are then left as they stand).
template <class RotLeft>
int Diagonalise(Vec& w, Vec& rv1, BigMatrix& v, int n, extended x, RotLeft rotLeft) {
  const extended tst1 = x;
  for (int k = n; k >= 1; --k) {
    const int k1 = k - 1;
    int its = 0;
    for (;;) {
      // Splitting test, l = k down to 1. rv1[1] is zero by construction; l = 1
      // ends the search even when the yardstick is not finite.
      int l = k;
      bool cancel = false;
      for (; l > 1; --l) {
        if (tst1 + std::fabs(rv1[l]) == tst1) break;
        if (tst1 + std::fabs(w[l - 1]) == tst1) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // w[l-1] is negligible: chase rv1[l] out with left rotations.
        const int l1 = l - 1;
        extended c = 0, s = 1;
        for (int i = l; i <= k; ++i) {
          const extended f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (tst1 + std::fabs(f) == tst1) break;
          const extended g = w[i];
          const extended h = Hypot(f, g);
          w[i] = h;
          c = g / h;
          s = -f / h;
          rotLeft(l1, i, c, s);
        }
      }
      extended z = w[k];
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == MaxSvdSweeps) return k;
      ++its;
      // Shift from the trailing 2x2 minor.
      extended xx = w[l];
      extended y = w[k1];
      extended g = rv1[k1];
      extended h = rv1[k];
      extended f = 0.5L * (((g + z) / h) * ((g - z) / y) + y / h - h / y);
      g = Hypot(f, 1.0L);
      f = xx - (z / xx) * z + (h / xx) * (y / (f + Sign(g, f)) - h);
      // Next QR transformation.
      extended c = 1, s = 1;
      for (int i1 = l; i1 <= k1; ++i1) {
        const int i = i1 + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypot(f, h);
        rv1[i1] = z;
        c = f / z;
        s = h / z;
        f = xx * c + g * s;
        g = -xx * s + g * c;
        h = y * s;
        y = y * c;
        for (int j = 1; j <= n; ++j) {
          const extended vx = v(j, i1);
          const extended vz = v(j, i);
          v(j, i1) = vx * c + vz * s;
          v(j, i) = -vx * s + vz * c;
        }
        z = Hypot(f, h);
        w[i1] = z;
        // The rotation can be arbitrary when z is zero.
        if (z != 0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        xx = -s * g + c * y;
        rotLeft(i1, i, c, s);
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = xx;
    }
  }
  return 0;
}

// The index of an unconverged value as the byte SolveError holds; an index
// past 255 must not wrap round to 0, which would read as success.
byte SolveErrorOf(int k) { return static_cast<byte>(k > 255 ? 255 : k); }

}  // namespace

void SVD(Engine& E, word m, word n) {
  E.SolveError = 0;
  if (m > MaxPoints || n > MaxFitParams) throw ERangeError();
  BigMatrix& u = E.SvdU;
  BigMatrix& v = E.SvdV;
  Vec& w = E.SvdW;
  Vec& rv1 = E.SvdWork;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) u(i, j) = E.Jacobian(i, j);

  const extended x = Bidiagonalise(u, m, n, n, w, rv1);
  AccumulateRight(u, v, n, rv1);

  // Left-hand transformations, for i = min(m, n) down to 1.
  const int mn = m < n ? m : n;
  for (int i = mn; i >= 1; --i) {
    const int l = i + 1;
    const extended g = w[i];
    for (int j = l; j <= n; ++j) u(i, j) = 0;
    if (g != 0) {
      if (i != mn) {
        // Double division avoids possible underflow.
        const extended uii = u(i, i);
        ReflectColumns(u, i, l, i, m, l, n, [uii, g](extended t) { return (t / uii) / g; });
      }
      for (int j = i; j <= m; ++j) u(j, i) /= g;
    } else {
      for (int j = i; j <= m; ++j) u(j, i) = 0;
    }
    u(i, i) += 1;
  }

  const int k = Diagonalise(w, rv1, v, n, x, [&u, m](int p, int q, extended c, extended s) {
    for (int j = 1; j <= m; ++j) {
      const extended y = u(j, p);
      const extended z = u(j, q);
      u(j, p) = y * c + z * s;
      u(j, q) = -y * s + z * c;
    }
  });
  E.SolveError = SolveErrorOf(k);
}

void SvdMinFit(Engine& E, int M, int N, int NB) {
  E.SolveError = 0;
  if (M < 0 || M > MaxPoints || N > MaxFitParams || NB > MaxFitParams) throw ERangeError();
  if (N <= 0) return;
  if (NB < N) NB = N;  // no right-hand sides
  BigMatrix& a = E.Jacobian;
  Vec& w = E.SingularValues;
  Vec& rv1 = E.SvdW;

  const extended x = Bidiagonalise(a, M, N, NB, w, rv1);
  AccumulateRight(a, a, N, rv1);
  // With fewer rows than columns, U'b has zeros below row M.
  for (int i = M + 1; i <= N; ++i)
    for (int j = N + 1; j <= NB; ++j) a(i, j) = 0;

  const int k = Diagonalise(w, rv1, a, N, x, [&a, N, NB](int p, int q, extended c, extended s) {
    for (int j = N + 1; j <= NB; ++j) {
      const extended y = a(p, j);
      const extended z = a(q, j);
      a(p, j) = y * c + z * s;
      a(q, j) = -y * s + z * c;
    }
  });
  E.SolveError = SolveErrorOf(k);
}

}  // namespace svx
