// Derivative-free mass-balance solver (Nelder-Mead on the logarithms of the
// free concentrations): the speciation solver's short start search and fall-back.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "ExpLn.h"
#include "Model.h"

namespace svx {

constexpr extended MassBalanceStartFactor = 0.214169L;

// The tables one speciation works on: the state at the point (CALC) or the
// state before its addition (CALCI). Both solvers are written once over this.
struct SpeciationTwin {
  const byte& n;                                           // reactants
  const byte& m;                                           // species
  const Table2<extended, MaxPoints, MaxReagents>& Totals;  // reagent totals, row CurPoint
  Table1<extended, MaxReactants>& T;                       // reactant totals
  Table1<extended, MaxReactants>& L;                       // ln of the free concentrations
  Table1<extended, MaxSpecies>& C;                         // species concentrations
  const char* Name;                                        // "CALC" or "CALCI" in the notes
  const char* InvalidOpText;  // first box of an invalid operation at the guarded evaluation
};

SpeciationTwin PointTwin(Engine& E);      // CALC, SimplexMassBalance
SpeciationTwin PrevPointTwin(Engine& E);  // CALCI, SimplexMassBalanceI

// Purity-corrected reagent totals into SolveVector[1..NumReagents], then the
// twin's reactant totals T_j = sum_i Stoich[ReagentSpecies[i], j] * c_i.
void MassBalanceTotals(Engine& E, const SpeciationTwin& tw);

// ln of the free concentration of a reactant that is not in solution (and the
// search's start for a total that is not positive): finite, so that 0 * L
// never appears in an exponent.
inline extended LnFreeConcFloor() { return Ln(1e-18L); }

// The reactants whose mass balances are solved at a point. A reactant with a
// total of exactly 0 and no negative coefficient in any species is absent: the
// species with a positive coefficient of it hold nothing, and the point is
// solved over the others. Removing those species may leave another zero-total
// reactant without a negative coefficient, so the rule is applied until no
// more reactants drop out.
struct ReactantSet {
  int Count = 0;                     // reactants solved
  byte Reactant[MaxReactants + 1];   // their numbers, ascending, from index 1
  bool Reduced = false;              // some reactant is absent
  bool SpeciesOut[MaxSpecies + 1];   // species of an absent reactant; set when Reduced
  bool Unsolvable = false;           // a solved reactant with a negative total and no negative coefficient
};

// Every reactant 1..n.
void FullReactantSet(int n, ReactantSet& set);

// The set of the twin's point, from its totals T.
void FindReactantSet(const Engine& E, const SpeciationTwin& tw, ReactantSet& set);

// L_j := LnFreeConcFloor() for the absent reactants.
void FloorAbsentReactants(const SpeciationTwin& tw, const ReactantSet& set);

// The non-zero terms of the sums that the solvers form over one model (the
// twin's n and m, Stoich, and the reactant set of the point): per species its
// exponent sum_j nu_sj L_j, per solved reactant its mass balance
// sum_s nu_sj C_s, and per entry (i, k) of the packed matrix
// sum_s nu_si nu_sk C_s. Species of absent reactants are left out (their C is
// 0). Every list keeps the order of its full sum, so a sum over a list is the
// full sum bit for bit as long as the values that the left-out zeros multiply
// are finite: a partial sum that starts at +0 never becomes -0, so adding an
// exact zero changes nothing.
class SpeciationTerms {
 public:
  struct Term {
    double Nu;     // a coefficient or the product of two: a small integer, exact
    double AbsNu;  // |Nu|, ready for the rounding bounds of the mass balances
    int Index;     // the reactant of an exponent term, the species of the others
  };
  class List {
   public:
    List(const Term* b, const Term* e) : begin_(b), end_(e) {}
    const Term* begin() const { return begin_; }
    const Term* end() const { return end_; }

   private:
    const Term *begin_, *end_;
  };

  bool Out(int s) const { return out_[s]; }
  List Exponent(int s) const { return list(exponent_, s); }
  List Balance(int k) const { return list(balance_, k); }  // k: position in the set
  List Matrix(int idx) const { return list(matrix_, idx); }  // idx: packed entry

  bool Matches(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set) const;
  void Build(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set);

 private:
  struct Lists {
    std::vector<Term> Terms;
    std::vector<int> First;  // list x is Terms[First[x]] .. Terms[First[x + 1] - 1], x from 1
  };
  static List list(const Lists& l, int x) {
    const Term* t = l.Terms.data();
    return {t + l.First[x], t + l.First[x + 1]};
  }

  // What the lists were built from.
  int n_ = -1, m_ = -1;
  ReactantSet set_;
  std::vector<shortint> stoich_;  // Stoich(s, j), s = 1..m, j = 1..n
  bool out_[MaxSpecies + 1] = {};
  Lists exponent_, balance_, matrix_;
};

// The terms of the twin's model at the point's set, rebuilt only when the
// model or the set differs from that of the twin's last call.
const SpeciationTerms& TermsOf(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set);

// Whether x[1..n] are all finite numbers.
inline bool AllFinite(const Table1<extended, MaxReactants>& x, int n) {
  for (int j = 1; j <= n; ++j) {
    if (!(std::fabs(x[j]) <= std::numeric_limits<extended>::max())) return false;
  }
  return true;
}

// The constant part of every exponent, Ln10 * LgBeta[s] for s = 1..m; false
// when one is not finite. Only finite ones are used in its place: forming an
// infinite one raises the overflow flag, which every sum must raise again.
bool ExponentConstants(const Engine& E, int m, extended* lnBeta);

// a_s = Ln10 lgBETA_s + sum_j nu_sj L_j, over the non-zero terms while the L
// and the constant parts are finite, else whole: 0 times an infinity is not 0.
inline extended Exponent(const Engine& E, const SpeciationTwin& tw, const SpeciationTerms& terms,
                         const extended* lnBeta, bool finite, int s) {
  extended a;
  if (finite) {
    a = lnBeta[s];
    for (const SpeciationTerms::Term& t : terms.Exponent(s)) a += t.Nu * tw.L[t.Index];
  } else {
    a = E.Ln10 * E.LgBeta[s];
    for (int j = 1; j <= tw.n; ++j) a += static_cast<extended>(E.Stoich(s, j)) * tw.L[j];
  }
  return a;
}

// Rows 1..n+1 are the vertices, n+2 the centroid, n+3 the reflected point and
// n+4 the expanded or contracted point: n + 4 rows, so 50 reactants fit.
constexpr int MassBalanceRows = MaxReactants + 4;

// Work tables of one call. Left uninitialised on purpose (every entry is
// written before it is read) and kept on the stack: no allocation per call.
struct MassBalanceWork {
  class Matrix {
   public:
    extended& operator()(int i, int j) {
      SVX_INDEX_CHECK(i >= 1 && i <= MassBalanceRows && j >= 1 && j <= MaxReactants);
      return v_[i][j];
    }

   private:
    extended v_[MassBalanceRows + 1][MaxReactants + 1];
  };
  class Vector {
   public:
    extended& operator[](int i) {
      SVX_INDEX_CHECK(i >= 1 && i <= MassBalanceRows);
      return v_[i];
    }

   private:
    extended v_[MassBalanceRows + 1];
  };

  Matrix MassBalanceVertices;
  Vector MassBalanceValues;
  word Cap;
  word Pass;  // the pass counter, raised at the end of each pass
  int Worst;  // h of the last pass
  int Best;   // l of the last pass
  extended WorstValue, BestValue;
};

// The regular starting simplex around the point in L (vertex 1), edge Step.
// Its dimension is the count of the set; the columns are the reactant numbers,
// and those of absent reactants are left alone.
void BuildMassBalanceSimplex(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w);
void BuildMassBalanceSimplex(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w);

// Evaluates row `row`: L := the row, C from L, MassBalanceValues[row] := the
// sum of squared mass-balance residuals. A floating-point check point.
void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w,
                          int row);
void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w, int row);

inline void BuildMassBalanceSimplexI(Engine& E, MassBalanceWork& w) {
  BuildMassBalanceSimplex(E, PrevPointTwin(E), w);
}
inline void MassBalanceDeviationI(Engine& E, MassBalanceWork& w, int row) {
  MassBalanceDeviation(E, PrevPointTwin(E), w, row);
}

// The solver on a caller's work tables (left as the last pass left them). It
// searches over the reactant set of the point; absent reactants keep
// LnFreeConcFloor() and their species 0.
void SimplexMassBalance(Engine& E, const SpeciationTwin& tw, word cap, MassBalanceWork& w);
void SimplexMassBalance(Engine& E, const SpeciationTwin& tw, word cap);

// On return L holds the centroid of the last pass, C its concentrations and
// T the totals of CurPoint.
void SimplexMassBalance(Engine& E, word cap);
void SimplexMassBalanceI(Engine& E, word cap);

}  // namespace svx
