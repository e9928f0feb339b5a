#pragma once
// The distribution functions behind p values and intervals: the normal,
// chi-square, Student t and F distributions, through the regularized
// incomplete gamma and beta functions. Each tail is computed directly (never
// as 1 minus the other when that one is near 1), so a small p value keeps
// its relative accuracy: about 1e-13 for the degrees of freedom that data
// give. A parameter outside the function's domain, or NaN, gives NaN, and so
// do parameters beyond the reach of the series and continued fractions
// (chi-square beyond about 10⁸ degrees of freedom): these are the building
// blocks, and the statistics above them never pass such a value on as a
// result.

namespace vigilon::stats {

// ln Γ(a) for a > 0 (Stirling's series, with the argument shifted to at least 10).
double LogGamma(double a);
// ln B(a, b) = ln Γ(a) + ln Γ(b) − ln Γ(a + b) for a, b > 0, without cancellation when a or b is large.
double LogBeta(double a, double b);

// P(a, x) = γ(a, x) / Γ(a), the regularized lower incomplete gamma function; a > 0, x ≥ 0.
double RegularizedGammaP(double a, double x);
// Q(a, x) = Γ(a, x) / Γ(a) = 1 − P(a, x), computed directly in the upper tail.
double RegularizedGammaQ(double a, double x);
// I_x(a, b) = B(x; a, b) / B(a, b), the regularized incomplete beta function; a, b > 0, 0 ≤ x ≤ 1.
double RegularizedBeta(double x, double a, double b);
// 1 − I_x(a, b) = I_{1−x}(b, a), computed directly.
double RegularizedBetaComplement(double x, double a, double b);

// Φ(x) = P(Z ≤ x) for the standard normal Z.
double NormalCdf(double x);
// P(Z > x) = Φ(−x).
double NormalUpper(double x);
// P(X > x) for X chi-square with df > 0 degrees of freedom: Q(df/2, x/2).
double ChiSquareUpper(double x, double df);
// P(T ≤ t) for T Student t with df > 0 degrees of freedom (df = ∞: the normal).
double StudentTCdf(double t, double df);
// P(T > t).
double StudentTUpper(double t, double df);
// P(F ≤ f) for F with df1, df2 > 0 degrees of freedom: I_{df1 f/(df1 f + df2)}(df1/2, df2/2).
double FCdf(double f, double df1, double df2);
// P(F > f) = I_{df2/(df1 f + df2)}(df2/2, df1/2).
double FUpper(double f, double df1, double df2);
// The t with P(T ≤ t) = p, 0 ≤ p ≤ 1 (−∞ at 0, ∞ at 1).
double StudentTQuantile(double p, double df);
// The f ≥ 0 with P(F ≤ f) = p, 0 ≤ p ≤ 1 (∞ at 1).
double FQuantile(double p, double df1, double df2);

}  // namespace vigilon::stats
