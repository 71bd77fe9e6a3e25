// SVD and MINFIT against matrices with known singular values, against Eigen's
// one-sided Jacobi SVD in long double, and through the invariants of a
// decomposition: U S V' rebuilds A within 8 (rows + cols) eps ||A||, U and V
// are orthogonal, W is non-negative.
#include "Svd.h"

#include <Eigen/Dense>
#include <Eigen/QR>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Errors.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;
using Mat = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using Vec = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

constexpr long double kEps = std::numeric_limits<long double>::epsilon();

// The backward-error budget of a decomposition of an m by n matrix.
long double Budget(int m, int n, long double normA) { return 8.0L * (m + n) * kEps * normA; }

Mat RandomMatrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Mat a(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) a(i, j) = dist(gen);
  return a;
}

Mat RandomOrthogonal(int n, unsigned seed) {
  Mat q = Eigen::HouseholderQR<Mat>(RandomMatrix(n, n, seed)).householderQ();
  return q;
}

// Q1 diag(s) Q2' with random orthogonal Q1 (m by m) and Q2 (n by n): an m by n
// matrix whose singular values are s, padded with zeros.
Mat WithSingularValues(int m, int n, const std::vector<long double>& s, unsigned seed) {
  Mat d = Mat::Zero(m, n);
  for (std::size_t i = 0; i < s.size(); ++i) d(i, i) = s[i];
  return RandomOrthogonal(m, seed) * d * RandomOrthogonal(n, seed + 1).transpose();
}

void Load(Engine& E, const Mat& a, int col0 = 0) {
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) E.Jacobian(i + 1, col0 + j + 1) = a(i, j);
}

Mat JacobianBlock(const Engine& E, int rows, int cols, int col0 = 0) {
  Mat a(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) a(i, j) = E.Jacobian(i + 1, col0 + j + 1);
  return a;
}

struct Decomposition {
  Mat U, V;
  Vec W;
};

Decomposition ReadSvd(const Engine& E, int m, int n) {
  Decomposition d{Mat(m, n), Mat(n, n), Vec(n)};
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) d.U(i, j) = E.SvdU(i + 1, j + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d.V(i, j) = E.SvdV(i + 1, j + 1);
  for (int j = 0; j < n; ++j) d.W(j) = E.SvdW[j + 1];
  return d;
}

Vec Sorted(Vec v) {
  std::sort(v.data(), v.data() + v.size());
  return v;
}

// Runs SVD on a, checks that no floating-point fault was raised and that the
// Jacobian is untouched, and returns what it left.
Decomposition RunSvd(Engine& E, const Mat& a) {
  const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
  Load(E, a);
  E.SolveError = 99;
  ClearFloatFaults();
  SVD(E, static_cast<word>(m), static_cast<word>(n));
  EXPECT_NO_THROW(CheckFloatFaults());
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_TRUE(JacobianBlock(E, m, n) == a) << "SVD changed the Jacobian";
  return ReadSvd(E, m, n);
}

// ||V'V - I||, for a large V from V V' applied to a few random vectors (the
// full product would cost n^3 in a test).
long double OrthogonalityError(const Mat& v) {
  if (v.cols() <= 64) return (v.transpose() * v - Mat::Identity(v.cols(), v.cols())).norm();
  const Mat probe = RandomMatrix(static_cast<int>(v.rows()), 3, 99);
  return (v * (v.transpose() * probe) - probe).norm() / probe.norm();
}

// The invariants of a decomposition of a.
void ExpectDecomposes(const Mat& a, const Decomposition& d) {
  const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
  const long double normA = a.norm();
  const long double budget = Budget(m, n, normA);
  const long double orthoTol = Budget(m, n, 1.0L);
  EXPECT_LE((a - d.U * d.W.asDiagonal() * d.V.transpose()).norm(), budget);
  EXPECT_LE(OrthogonalityError(d.V), orthoTol);
  // With m < n, U is m by n with n - m columns beyond its rank: its rows are
  // orthonormal instead.
  if (m >= n)
    EXPECT_LE((d.U.transpose() * d.U - Mat::Identity(n, n)).norm(), orthoTol);
  else
    EXPECT_LE((d.U * d.U.transpose() - Mat::Identity(m, m)).norm(), orthoTol);
  for (int i = 0; i < n; ++i) EXPECT_GE(d.W(i), 0.0L) << "W[" << i + 1 << "]";
  // Eigen's singular values (min(m, n) of them), padded with zeros.
  Vec ref = Vec::Zero(n);
  ref.head(std::min(m, n)) = Eigen::JacobiSVD<Mat>(a).singularValues();
  EXPECT_LE((Sorted(d.W) - Sorted(ref)).cwiseAbs().maxCoeff(), budget)
      << "W = " << d.W.transpose() << "\nEigen: " << ref.transpose();
}

struct SvdCase {
  const char* name;
  Mat a;
  std::vector<long double> known;  // the singular values, when built from them
};
void PrintTo(const SvdCase& c, std::ostream* os) { *os << c.name; }

std::vector<SvdCase> MatrixCases() {
  Mat zeroFirst = RandomMatrix(5, 3, 11);
  zeroFirst.col(0).setZero();
  Mat dependent = RandomMatrix(6, 4, 12);
  dependent.col(3) = dependent.col(0) - 2.0L * dependent.col(1);
  return {
      {"Built6x4", WithSingularValues(6, 4, {5, 3, 1, 0.25L}, 1), {5, 3, 1, 0.25L}},
      {"Square5RepeatedValues", WithSingularValues(5, 5, {2, 2, 2, 1e-3L, 1e-3L}, 3),
       {2, 2, 2, 1e-3L, 1e-3L}},
      {"Graded7x4", WithSingularValues(7, 4, {1, 1e-5L, 1e-10L, 1e-15L}, 5),
       {1, 1e-5L, 1e-10L, 1e-15L}},
      {"Wide3x5", WithSingularValues(3, 5, {4, 2, 0.5L}, 7), {4, 2, 0.5L, 0, 0}},
      {"Rank2Of5x4", WithSingularValues(5, 4, {3, 1}, 9), {3, 1, 0, 0}},
      {"ZeroFirstColumn", zeroFirst, {}},
      {"DependentColumns", dependent, {}},
      {"SingleColumn", RandomMatrix(5, 1, 13), {}},
      {"SingleRow", RandomMatrix(1, 4, 14), {}},
      {"OneByOne", Mat::Constant(1, 1, -3.0L), {3}},
      {"ZeroMatrix", Mat::Zero(4, 3), {0, 0, 0}},
      {"Random40x25", RandomMatrix(40, 25, 15), {}},
      {"Random12x30", RandomMatrix(12, 30, 16), {}},
  };
}

class SvdCases : public EngineTest, public ::testing::WithParamInterface<SvdCase> {};

TEST_P(SvdCases, DecomposesTheJacobian) {
  const SvdCase& c = GetParam();
  const Decomposition d = RunSvd(E, c.a);
  ExpectDecomposes(c.a, d);
  if (!c.known.empty()) {
    Vec known(c.known.size());
    for (std::size_t i = 0; i < c.known.size(); ++i) known(i) = c.known[i];
    const int m = static_cast<int>(c.a.rows()), n = static_cast<int>(c.a.cols());
    EXPECT_LE((Sorted(d.W) - Sorted(known)).cwiseAbs().maxCoeff(),
              Budget(m, n, known.cwiseAbs().maxCoeff()) + 1e-18L)
        << "W = " << d.W.transpose();
  }
}

INSTANTIATE_TEST_SUITE_P(Matrices, SvdCases, ::testing::ValuesIn(MatrixCases()),
                         [](const auto& p) { return std::string(p.param.name); });

class SvdTest : public EngineTest {};

TEST_F(SvdTest, DiagonalMatrixKeepsItsOrderAndSigns) {
  // No reflection mixes a diagonal matrix, so W holds |d_i| in place, unsorted,
  // and the column of V belonging to a negative d_i is negated.
  const long double diag[] = {-2, 0.5L, 3, -1};
  Mat a = Mat::Zero(4, 4);
  for (int i = 0; i < 4; ++i) a(i, i) = diag[i];
  const Decomposition d = RunSvd(E, a);
  ExpectDecomposes(a, d);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.W(i), std::fabs(diag[i]));
    EXPECT_EQ(std::fabs(d.V(i, i)), 1.0L);
    EXPECT_EQ(std::fabs(d.U(i, i)), 1.0L);
    EXPECT_EQ(d.U(i, i) * d.V(i, i), diag[i] < 0 ? -1.0L : 1.0L);
  }
}

TEST_F(SvdTest, ZeroFirstColumnGivesAnExactZero) {
  Mat a = RandomMatrix(6, 3, 21);
  a.col(0).setZero();
  const Decomposition d = RunSvd(E, a);
  ExpectDecomposes(a, d);
  EXPECT_EQ(d.W(0), 0.0L);
  EXPECT_EQ(std::fabs(d.V(0, 0)), 1.0L);
}

TEST_F(SvdTest, SingleColumnIsItsNormAndDirection) {
  const Mat a = RandomMatrix(7, 1, 22);
  const Decomposition d = RunSvd(E, a);
  EXPECT_NEAR(static_cast<double>(d.W(0)), static_cast<double>(a.norm()), 1e-15);
  EXPECT_EQ(std::fabs(d.V(0, 0)), 1.0L);
  EXPECT_LE((d.U * d.V(0, 0) * d.W(0) - a).norm(), Budget(7, 1, a.norm()));
}

TEST_F(SvdTest, NoColumnsIsNothingToDo) {
  E.SvdW[1] = 42;
  E.SvdU(1, 1) = 42;
  E.SolveError = 7;
  SVD(E, 5, 0);
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_EQ(E.SvdW[1], 42.0L);
  EXPECT_EQ(E.SvdU(1, 1), 42.0L);
}

TEST_F(SvdTest, StaysInsideRowsAndColumnsOfTheDecomposition) {
  const int m = 5, n = 4;
  E.Jacobian(m + 1, 1) = 1e30L;  // rows and columns outside must not be read
  E.Jacobian(1, n + 1) = 1e30L;
  E.SvdU(m + 1, 1) = 42;
  E.SvdU(1, n + 1) = 42;
  E.SvdV(n + 1, 1) = 42;
  E.SvdV(1, n + 1) = 42;
  E.SvdW[n + 1] = 42;
  E.SvdW[0] = 42;
  E.SvdWork[n + 1] = 42;
  E.SvdWork[0] = 42;
  const Mat a = RandomMatrix(m, n, 23);
  ExpectDecomposes(a, RunSvd(E, a));
  EXPECT_EQ(E.SvdU(m + 1, 1), 42.0L);
  EXPECT_EQ(E.SvdU(1, n + 1), 42.0L);
  EXPECT_EQ(E.SvdV(n + 1, 1), 42.0L);
  EXPECT_EQ(E.SvdV(1, n + 1), 42.0L);
  EXPECT_EQ(E.SvdW[n + 1], 42.0L);
  EXPECT_EQ(E.SvdW[0], 42.0L);
  EXPECT_EQ(E.SvdWork[n + 1], 42.0L);
  EXPECT_EQ(E.SvdWork[0], 42.0L);
}

TEST_F(SvdTest, UnconvergedValueIsReportedByItsIndex) {
  // NaN never passes a negligibility test, so the last value takes 30 sweeps
  // and the routine stops there.
  Mat a = RandomMatrix(6, 4, 24);
  a(2, 1) = std::numeric_limits<long double>::quiet_NaN();
  Load(E, a);
  SVD(E, 6, 4);
  EXPECT_EQ(E.SolveError, 4);
}

TEST_F(SvdTest, UnconvergedIndexPast255IsNotReadAsSuccess) {
  // As a byte, 256 would wrap round to 0. Only the trailing 2 by 2 block is
  // non-zero, so every reflection but the last is left out.
  const int n = 256;
  Mat a = Mat::Zero(n, n);
  a(n - 2, n - 2) = a(n - 1, n - 2) = a(n - 1, n - 1) = 1;
  a(n - 2, n - 1) = std::numeric_limits<long double>::quiet_NaN();
  Load(E, a);
  SVD(E, n, n);
  EXPECT_EQ(E.SolveError, 255);
}

TEST_F(SvdTest, RefusesSizesBeyondTheTables) {
  EXPECT_THROW(SVD(E, MaxPoints + 1, 2), ERangeError);
  EXPECT_THROW(SVD(E, 2, MaxFitParams + 1), ERangeError);
}

// The last row and the last column of the tables are in use.
TEST_F(SvdTest, AllRowsOfTheTables) {
  const Mat a = RandomMatrix(MaxPoints, 3, 26);
  ExpectDecomposes(a, RunSvd(E, a));
}

TEST_F(SvdTest, AllColumnsOfTheTables) {
  const Mat a = RandomMatrix(2, MaxFitParams, 27);
  ExpectDecomposes(a, RunSvd(E, a));
}

// MINFIT -----------------------------------------------------------------

// The right-hand sides b (M by NRhs) in columns N+1.., the matrix a in 1..N.
void LoadSystem(Engine& E, const Mat& a, const Mat& b) {
  Load(E, a);
  Load(E, b, static_cast<int>(a.cols()));
}

struct MinFitResult {
  Mat V, G;  // V (N by N) and U'b (N by NRhs)
  Vec W;
};

MinFitResult RunMinFit(Engine& E, int M, int N, int NB) {
  E.SolveError = 99;
  ClearFloatFaults();
  SvdMinFit(E, M, N, NB);
  EXPECT_NO_THROW(CheckFloatFaults());
  EXPECT_EQ(E.SolveError, 0);
  MinFitResult r{JacobianBlock(E, N, N), JacobianBlock(E, N, NB - N, N), Vec(N)};
  for (int i = 0; i < N; ++i) r.W(i) = E.SingularValues[i + 1];
  return r;
}

// x = V diag(1/w) g over the singular values above 1e-14 of the largest.
Mat TruncatedSolution(const MinFitResult& r) {
  const long double thr = 1e-14L * std::max(0.0L, r.W.maxCoeff());
  Vec inv = Vec::Zero(r.W.size());
  for (int i = 0; i < r.W.size(); ++i)
    if (r.W(i) > thr) inv(i) = 1 / r.W(i);
  return r.V * inv.asDiagonal() * r.G;
}

// The part of z orthogonal to the range of a.
Vec OrthogonalToRange(const Mat& a, const Vec& z) {
  const Mat q = Eigen::HouseholderQR<Mat>(a).householderQ() * Mat::Identity(a.rows(), a.cols());
  return z - q * (q.transpose() * z);
}

class SvdMinFitTest : public EngineTest {};

TEST_F(SvdMinFitTest, OverdeterminedSystemGivesTheLeastSquaresSolution) {
  const int M = 9, N = 4;
  const Mat a = WithSingularValues(M, N, {4, 2, 1, 0.5L}, 31);
  Vec x(N);
  x << 1, -2, 0.5L, 3;
  // Two right-hand sides: consistent, and with a residual orthogonal to the
  // range of a, which leaves the least-squares solution where it is.
  Mat b(M, 2);
  b.col(0) = a * x;
  b.col(1) = a * x + OrthogonalToRange(a, RandomMatrix(M, 1, 32));
  ASSERT_GT((b.col(1) - b.col(0)).norm(), 0.1L);
  LoadSystem(E, a, b);
  const MinFitResult r = RunMinFit(E, M, N, N + 2);
  const Mat sol = TruncatedSolution(r);
  const long double cond = 8;
  const long double tol = Budget(M, N, 1) * cond * cond * x.norm();
  EXPECT_LE((sol.col(0) - x).norm(), tol) << sol.transpose();
  EXPECT_LE((sol.col(1) - x).norm(), tol) << sol.transpose();
  EXPECT_LE(OrthogonalityError(r.V), Budget(M, N, 1));
  EXPECT_LE((Sorted(r.W) - Vec((Vec(N) << 0.5L, 1, 2, 4).finished())).cwiseAbs().maxCoeff(),
            Budget(M, N, 4));
}

// MINFIT and SVD on the same matrix: the same singular values in the same
// order, V alike up to the sign of each column, and g = U'b.
void ExpectAgreesWithSvd(Engine& E, const Mat& a, const Vec& b) {
  const int M = static_cast<int>(a.rows()), N = static_cast<int>(a.cols());
  const Decomposition d = RunSvd(E, a);
  LoadSystem(E, a, b);
  // Junk below row M (wide matrices): V overwrites it and U'b starts from 0
  // there, as if b had been extended with zeros.
  for (int i = M + 1; i <= N; ++i)
    for (int j = 1; j <= N + 1; ++j) E.Jacobian(i, j) = 7;
  const MinFitResult r = RunMinFit(E, M, N, N + 1);
  const long double tol = Budget(M, N, 1);
  const long double gTol = Budget(M, N, b.norm());
  for (int i = 0; i < N; ++i) {
    EXPECT_LE(std::fabs(r.W(i) - d.W(i)), Budget(M, N, a.norm())) << "W[" << i + 1 << "]";
    const long double sign = r.V.col(i).dot(d.V.col(i)) < 0 ? -1 : 1;
    EXPECT_LE((r.V.col(i) - sign * d.V.col(i)).norm(), tol) << "V column " << i + 1;
    EXPECT_LE(std::fabs(r.G(i, 0) - sign * d.U.col(i).dot(b)), gTol) << "g[" << i + 1 << "]";
  }
}

TEST_F(SvdMinFitTest, AgreesWithSvdOnTallMatrix) {
  ExpectAgreesWithSvd(E, RandomMatrix(11, 6, 33), RandomMatrix(11, 1, 34));
}

TEST_F(SvdMinFitTest, AgreesWithSvdOnWideMatrix) {
  ExpectAgreesWithSvd(E, RandomMatrix(3, 5, 35), RandomMatrix(3, 1, 36));
}

TEST_F(SvdMinFitTest, AgreesWithSvdWithAZeroColumn) {
  Mat a = RandomMatrix(8, 4, 37);
  a.col(2).setZero();
  ExpectAgreesWithSvd(E, a, RandomMatrix(8, 1, 38));
}

TEST_F(SvdMinFitTest, UnderdeterminedSystemGivesTheMinimalNormSolution) {
  // Rows M+1..N of the right-hand side hold junk beforehand: MINFIT must
  // clear them, or the solution picks it up.
  const int M = 3, N = 5;
  const Mat a = RandomMatrix(M, N, 39);
  const Vec b = RandomMatrix(M, 1, 40);
  LoadSystem(E, a, b);
  for (int i = M + 1; i <= N; ++i)
    for (int j = 1; j <= N + 1; ++j) E.Jacobian(i, j) = 7;
  const MinFitResult r = RunMinFit(E, M, N, N + 1);
  const Vec x = TruncatedSolution(r);
  const Vec ref = Eigen::CompleteOrthogonalDecomposition<Mat>(a).solve(b);
  EXPECT_LE((x - ref).norm(), 1e-15L * ref.norm()) << x.transpose() << "\n" << ref.transpose();
  EXPECT_LE((a * x - b).norm(), 1e-15L * b.norm());
  EXPECT_LE(OrthogonalityError(r.V), Budget(M, N, 1));
}

TEST_F(SvdMinFitTest, ZeroColumnDropsOutOfTheTruncatedSolution) {
  const int M = 7, N = 4;
  Mat a = RandomMatrix(M, N, 41);
  a.col(1).setZero();
  const Vec b = RandomMatrix(M, 1, 42);
  LoadSystem(E, a, b);
  const MinFitResult r = RunMinFit(E, M, N, N + 1);
  EXPECT_LE(r.W.minCoeff(), Budget(M, N, a.norm())) << r.W.transpose();
  const Vec x = TruncatedSolution(r);
  const Vec ref = Eigen::CompleteOrthogonalDecomposition<Mat>(a).solve(b);
  EXPECT_LE((x - ref).norm(), 1e-15L * ref.norm()) << x.transpose() << "\n" << ref.transpose();
  EXPECT_LE(std::fabs(x(1)), 1e-18L);
}

TEST_F(SvdMinFitTest, SingleColumn) {
  const int M = 4;
  Mat a(M, 1);
  a << 1, 2, 2, 4;  // norm 5
  Vec b(M);
  b << 2, 4, 4, 8.5L;
  LoadSystem(E, a, b);
  const MinFitResult r = RunMinFit(E, M, 1, 2);
  EXPECT_NEAR(static_cast<double>(r.W(0)), 5.0, 1e-17);
  EXPECT_EQ(std::fabs(r.V(0, 0)), 1.0L);
  // x = a'b / a'a = 52 / 25
  EXPECT_NEAR(static_cast<double>(TruncatedSolution(r)(0)), 52.0 / 25.0, 1e-16);
}

TEST_F(SvdMinFitTest, NoColumnsIsNothingToDo) {
  E.Jacobian(1, 1) = 3;
  E.SvdW[1] = 42;
  E.SingularValues[1] = 42;
  E.SolveError = 7;
  SvdMinFit(E, 4, 0, 1);
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_EQ(E.Jacobian(1, 1), 3.0L);
  EXPECT_EQ(E.SvdW[1], 42.0L);
  EXPECT_EQ(E.SingularValues[1], 42.0L);
}

TEST_F(SvdMinFitTest, WithoutRightHandSidesDecomposesOnly) {
  const int M = 6, N = 3;
  const Mat a = WithSingularValues(M, N, {3, 2, 1}, 43);
  Load(E, a);
  E.Jacobian(1, N + 1) = 42;
  const MinFitResult r = RunMinFit(E, M, N, N);
  EXPECT_EQ(E.Jacobian(1, N + 1), 42.0L);
  EXPECT_LE((Sorted(r.W) - Vec((Vec(N) << 1, 2, 3).finished())).cwiseAbs().maxCoeff(),
            Budget(M, N, 3));
}

class SvdMinFitBounds : public EngineTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SvdMinFitBounds, StaysInsideItsRowsAndColumns) {
  const auto [M, N] = GetParam();
  const int NB = N + 1, rows = std::max(M, N);
  for (int j = 1; j <= NB + 1; ++j) E.Jacobian(rows + 1, j) = 42;
  for (int i = 1; i <= rows + 1; ++i) E.Jacobian(i, NB + 1) = 42;
  for (int j = 0; j <= NB + 1; ++j) E.Jacobian(0, j) = 42;
  for (int i = 0; i <= rows + 1; ++i) E.Jacobian(i, 0) = 42;
  E.SvdW[0] = E.SvdW[N + 1] = 42;
  E.SingularValues[0] = E.SingularValues[N + 1] = 42;
  LoadSystem(E, RandomMatrix(M, N, 44), RandomMatrix(M, 1, 45));
  RunMinFit(E, M, N, NB);
  for (int j = 0; j <= NB + 1; ++j) EXPECT_EQ(E.Jacobian(rows + 1, j), 42.0L) << "column " << j;
  for (int j = 0; j <= NB + 1; ++j) EXPECT_EQ(E.Jacobian(0, j), 42.0L) << "row 0 column " << j;
  for (int i = 1; i <= rows; ++i) {
    EXPECT_EQ(E.Jacobian(i, NB + 1), 42.0L) << "row " << i;
    EXPECT_EQ(E.Jacobian(i, 0), 42.0L) << "row " << i;
  }
  EXPECT_EQ(E.SvdW[0], 42.0L);
  EXPECT_EQ(E.SvdW[N + 1], 42.0L);
  EXPECT_EQ(E.SingularValues[0], 42.0L);
  EXPECT_EQ(E.SingularValues[N + 1], 42.0L);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SvdMinFitBounds,
                         ::testing::Values(std::pair{6, 4}, std::pair{2, 5}, std::pair{0, 3},
                                           std::pair{5, 1}, std::pair{1, 1}));

TEST_F(SvdMinFitTest, UnconvergedValueIsReportedByItsIndex) {
  Mat a = RandomMatrix(6, 4, 46);
  a(3, 2) = std::numeric_limits<long double>::quiet_NaN();
  LoadSystem(E, a, RandomMatrix(6, 1, 47));
  SvdMinFit(E, 6, 4, 5);
  EXPECT_EQ(E.SolveError, 4);
}

TEST_F(SvdMinFitTest, RefusesSizesBeyondTheTables) {
  EXPECT_THROW(SvdMinFit(E, MaxPoints + 1, 2, 3), ERangeError);
  EXPECT_THROW(SvdMinFit(E, -1, 2, 3), ERangeError);
  EXPECT_THROW(SvdMinFit(E, 10, 2, MaxFitParams + 1), ERangeError);
  EXPECT_THROW(SvdMinFit(E, 10, MaxFitParams + 1, MaxFitParams + 1), ERangeError);
}

// The last row and the last column of the Jacobian are in use: all rows, and
// all columns with two rows.
TEST_F(SvdMinFitTest, AllRowsOfTheJacobian) {
  const int M = MaxPoints, N = 3;
  const Mat a = RandomMatrix(M, N, 48);
  const Vec b = RandomMatrix(M, 1, 49);
  LoadSystem(E, a, b);
  const Vec x = TruncatedSolution(RunMinFit(E, M, N, N + 1));
  const Vec ref = Eigen::HouseholderQR<Mat>(a).solve(b);
  EXPECT_LE((x - ref).norm(), 1e-15L * ref.norm());
}

TEST_F(SvdMinFitTest, AllColumnsOfTheJacobian) {
  const int M = 2, N = MaxFitParams - 1, NB = MaxFitParams;
  const Mat a = RandomMatrix(M, N, 50);
  const Vec b = RandomMatrix(M, 1, 51);
  LoadSystem(E, a, b);
  const MinFitResult r = RunMinFit(E, M, N, NB);
  const Vec x = TruncatedSolution(r);
  const Vec ref = Eigen::CompleteOrthogonalDecomposition<Mat>(a).solve(b);
  EXPECT_LE((x - ref).norm(), 1e-15L * ref.norm());
  EXPECT_LE(OrthogonalityError(r.V), Budget(M, N, 1));
}

}  // namespace
}  // namespace svx
