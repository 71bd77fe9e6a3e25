// Singular value decompositions of Golub and Reinsch, in extended precision.
#pragma once

#include "Model.h"

namespace svx {

// SVD of rows 1..m, columns 1..n of Jacobian: U into SvdU, W into SvdW, V into
// SvdV, SvdWork as the work vector; Jacobian is left unchanged. SolveError := 0,
// or the index of a singular value that did not converge in 30 iterations.
void SVD(Engine& E, word m, word n);

// MINFIT: decomposes rows 1..M, columns 1..N of Jacobian in place, carrying
// the right-hand sides in columns N+1..NB along; V into rows 1..N, U'b into the
// right-hand-side columns, W into SingularValues, the work vector into SvdW.
void SvdMinFit(Engine& E, int M, int N, int NB);

}  // namespace svx
