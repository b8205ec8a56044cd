// UnitComplex.h -- TComplex and the few operations the resonance model needs.
// Written out by hand rather than with std::complex: the fit results must come from
// exactly these operations in exactly this order (std::complex division scales its
// operands and may take other paths), so that a fit is reproducible bit for bit.
#pragma once

#include <cmath>

struct TComplex
{
    double Re = 0;
    double Im = 0;
};

inline TComplex CMake(double re, double im) { return TComplex{re, im}; }

inline TComplex CAdd(TComplex a, TComplex b) { return TComplex{a.Re + b.Re, a.Im + b.Im}; }

inline TComplex CMul(TComplex a, TComplex b)
{
    return TComplex{a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + b.Re * a.Im};
}

/// No test for a zero divisor: b = 0 gives NaN or infinite parts. Callers that can meet
/// b = 0 decide beforehand what they want instead.
inline TComplex CDiv(TComplex a, TComplex b)
{
    const double d = b.Re * b.Re + b.Im * b.Im;
    return TComplex{(a.Re * b.Re + a.Im * b.Im) / d, (b.Re * a.Im - a.Re * b.Im) / d};
}

/// sqrt(Re^2 + Im^2), not hypot, so fitted values stay those of the plain formula; it may
/// overflow for parts beyond 1e154.
inline double CAbs(TComplex a) { return std::sqrt(a.Re * a.Re + a.Im * a.Im); }

inline TComplex CExp(TComplex a)
{
    const double r = std::exp(a.Re);
    return TComplex{r * std::cos(a.Im), r * std::sin(a.Im)};
}
