#!/usr/bin/env python3
"""Writes the tables and coefficients of the engine's Exp and Ln to standard output:

    tools/expln_tables.py > engine/ExpLnTables.h

Needs mpmath (Debian: python3-mpmath). Every constant is printed as the exact binary value
it stands for, so that the compiler reads it without rounding."""
import sys
import mpmath as mp

mp.mp.dps = 80


def bits(x, n):
    """x rounded to n significant bits: (integer mantissa, exponent) with value m * 2**e."""
    if x == 0:
        return 0, 0
    e = int(mp.floor(mp.log(abs(x), 2))) - (n - 1)
    m = int(mp.nint(x / mp.mpf(2) ** e))
    if abs(m) >= 2 ** n:  # rounding carried into a new bit
        e += 1
        m = int(mp.nint(x / mp.mpf(2) ** e))
    return m, e


def exact(m, e):
    return mp.mpf(m) * mp.mpf(2) ** e


def ext_literal(x):
    """x rounded to the 64 bits of an extended value, as a literal that is exactly that value."""
    m, e = bits(x, 64)
    sign = '-' if m < 0 else ''
    return '%s0x%016xp%dL' % (sign, abs(m), e), exact(m, e)


def dbl_literal(x, n=53):
    m, e = bits(x, n)
    v = exact(m, e)
    return float(v).hex(), v


def flt_literal(x):
    m, e = bits(x, 24)
    v = exact(m, e)
    return float(v).hex() + 'f', v


def fit_tail(f, a, b, degree, relative):
    """q (as double literals and values, lowest first) with f(r) ~ r + r^2 q(r) on [a, b],
    from the Chebyshev approximation of (f(r) - r) / r^2, and the largest error of the
    doubles over [a, b] (divided by r where `relative`)."""
    s = max(abs(a), abs(b))
    g = lambda r: (f(r) - r) / r ** 2 if r != 0 else mp.diff(f, 0, 2) / 2
    poly = mp.chebyfit(lambda t: g(t * s), [a / s, b / s], degree + 1)
    q = [dbl_literal(poly[::-1][k] / s ** k) for k in range(degree + 1)]
    values = [v for _, v in q][::-1]
    points = [a + (b - a) * i / 20000 for i in range(20001)]
    err = max(abs((f(r) - r - r * r * mp.polyval(values, r)) / (r if relative else 1))
              for r in points if r != 0)
    return q, err


out = []
w = out.append
w('// Written by tools/expln_tables.py: the tables and coefficients of Exp and Ln.')
w('// Each constant is the exact binary value it spells.')
w('#pragma once')
w('')
w('#include <cstdint>')
w('')
w('namespace svx::expln {')
w('')

# ---- Exp: x = k ln2/256 + r, exp(x) = 2^(k>>8) * 2^((k&255)/256) * exp(r).
ln2 = mp.log(2)
step = ln2 / 256
m, e = bits(step, 46)  # k * StepHi exact for |k| < 2^18
step_hi = exact(m, e)
w('// ln 2 / 256 in two parts: k * kStepHi is exact for |k| < 2^18 (|x| <= 708).')
w('inline constexpr double kStepHi = %s;' % float(step_hi).hex())
w('inline constexpr double kStepLo = %s;' % dbl_literal(step - step_hi)[0])
w('inline constexpr double kInvStep = %s;' % dbl_literal(1 / step)[0])
# Three parts for the whole range (|k| < 2^23).
m, e = bits(step, 40)
s1 = exact(m, e)
m, e = bits(step - s1, 40)
s2 = exact(m, e)
w('// ln 2 / 256 in three parts for every |x| the exponent range allows: k * kStep1 and')
w('// k * kStep2 are exact for |k| < 2^23.')
w('inline constexpr double kStep1 = %s;' % float(s1).hex())
w('inline constexpr double kStep2 = %s;' % float(s2).hex())
w('inline constexpr double kStep3 = %s;' % dbl_literal(step - s1 - s2)[0])

h = step / 2 * (1 + mp.mpf('1e-6'))
qd, err = fit_tail(lambda r: mp.exp(r) - 1, -h, h, 3, False)
w('// exp(r) - 1 = r + r^2 (kE2 + kE3 r + kE4 r^2 + kE5 r^3) for |r| <= ln 2 / 512,')
w('// within %s.' % mp.nstr(err, 3))
for i, (lit, _) in enumerate(qd):
    w('inline constexpr double kE%d = %s;' % (i + 2, lit))
w('')
w('// 2^(j/256) as an extended value and the rest.')
w('struct PowerOfTwo {')
w('  long double Hi;')
w('  float Lo;')
w('};')
w('inline constexpr PowerOfTwo kPowersOfTwo[256] = {')
for j in range(256):
    t = mp.mpf(2) ** (mp.mpf(j) / 256)
    lit, v = ext_literal(t)
    lo, _ = flt_literal(t - v)
    w('    {%s, %s},' % (lit, lo))
w('};')
w('')

# ---- Ln: x = 2^e m, m in [1, 2) from the top 8 bits of the mantissa: m c_j = 1 + r exactly.
w('// ln 2 in two parts: e * kLn2Hi is exact for every exponent e of an extended value.')
m, e = bits(ln2, 48)
ln2_hi = exact(m, e)
assert e >= -48
w('inline constexpr double kLn2Hi = %s;' % float(ln2_hi).hex())
w('inline constexpr double kLn2Lo = %s;' % dbl_literal(ln2 - ln2_hi)[0])
w('')
rmin = rmax = mp.mpf(0)
rows = []
for j in range(256):
    if j == 0:
        C = 512
    elif j == 255:
        C = 256
    else:
        C = int(mp.nint(mp.mpf(262144) / (513 + 2 * j)))
    center = int(mp.nint(mp.mpf(2) ** 72 / C))  # 2^63 / c_j
    offset = (center * C - 2 ** 72)  # in units of 2^-72
    assert abs(offset) <= 256
    c = mp.mpf(C) / 512
    rmin = min(rmin, (1 + mp.mpf(j) / 256) * c - 1)
    rmax = max(rmax, (1 + mp.mpf(j + 1) / 256) * c - 1)
    log = -mp.log(c)
    if j >= 106:
        log -= ln2
    # A multiple of 2^-48, so that e * kLn2Hi + LogHi is exact.
    log_hi = mp.nint(log * mp.mpf(2) ** 48) / mp.mpf(2) ** 48
    rows.append((center % 2 ** 64, float(mp.mpf(C) / mp.mpf(2) ** 72).hex(),
                 float(mp.mpf(offset) / mp.mpf(2) ** 72).hex(), float(log_hi).hex(),
                 dbl_literal(log - log_hi)[0] if log != log_hi else '0.0'))
qd, err = fit_tail(lambda r: mp.log(1 + r), rmin, rmax, 6, True)
w('// ln(1 + r) = r + r^2 (kL2 + kL3 r + ... + kL8 r^6) for %s <= r <= %s,' % (mp.nstr(rmin, 6), mp.nstr(rmax, 6)))
w('// within %s of r.' % mp.nstr(err, 3))
for i, (lit, _) in enumerate(qd):
    w('inline constexpr double kL%d = %s;' % (i + 2, lit))
w('')
w('// For the mantissas m whose top 8 bits after the leading one are j: with c_j = C_j / 512,')
w('// C_j a whole number, m c_j - 1 = (M - Center) Scale + Offset exactly for the 64-bit')
w('// mantissa M of m; -ln c_j (less ln 2 for j >= 106, where the exponent takes one more)')
w('// is LogHi + LogLo, LogHi a multiple of 2^-48.')
w('struct Reciprocal {')
w('  std::uint64_t Center;')
w('  double Scale, Offset, LogHi, LogLo;')
w('};')
w('inline constexpr int kFirstHalved = 106;')
w('inline constexpr Reciprocal kReciprocals[256] = {')
for r in rows:
    w('    {0x%016xu, %s, %s, %s, %s},' % r)
w('};')
w('')
w('}  // namespace svx::expln')
sys.stdout.write('\n'.join(out) + '\n')
