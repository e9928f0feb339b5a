#include "analysis/stats/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vigilon::stats {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Keeps a continued fraction's partial denominators off zero (modified Lentz).
constexpr double kTiny = 1e-300;
// More terms than any argument these functions take needs; reaching it gives NaN.
constexpr int kMaxTerms = 100000;
constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;

// ln Γ(x) − [(x − ½) ln x − x + ln √(2π)] for x ≥ 10: Stirling's series to
// the term in x⁻¹⁵, whose first left-out term is below 2e-18 there.
double StirlingRemainder(double x) {
  const double r = 1 / x;
  const double r2 = r * r;
  return r * (1.0 / 12 +
              r2 * (-1.0 / 360 +
                    r2 * (1.0 / 1260 +
                          r2 * (-1.0 / 1680 + r2 * (1.0 / 1188 + r2 * (-691.0 / 360360 +
                                                                       r2 * (1.0 / 156 + r2 * (-3617.0 / 122400))))))));
}

// t − 1 − ln t for t = 1 + u > 0, given both: the distance from 1 in the
// exponent of densities near their peak, free of cancellation there (from u)
// and far from it (from t, which keeps its digits where t is near 0).
double PeakDistance(double t, double u) { return std::abs(u) <= 0.5 ? u - std::log1p(u) : u - std::log(t); }

// e^(big + rest) with the rounding of the sum itself made good: big is
// exact (an argument as given), rest carries only its own relative error.
double ExpOfSum(double big, double rest) {
  const double sum = big + rest;
  const double bigPart = sum - rest;
  const double error = (big - bigPart) + (rest - (sum - bigPart));
  return std::exp(sum) * (1 + error);
}

// x^a e^(−x) / Γ(a): the factor in front of both incomplete gamma tails.
// Near the peak (x within half of a) it is written as e^(−a(t − 1 − ln t))
// with t = x/a; elsewhere as e^(−x) times the rest, so that only the
// rest's own rounding counts when x is large.
double GammaFactor(double a, double x) {
  if (a < 10) return ExpOfSum(-x, a * std::log(x) - LogGamma(a));
  const double u = (x - a) / a;
  const double t = x / a;
  const double scale = 0.5 * std::log(a) - kLnSqrt2Pi - StirlingRemainder(a);
  if (std::abs(u) <= 0.5) return std::exp(-a * PeakDistance(t, u) + scale);
  return ExpOfSum(-x, a + a * std::log(t) + scale);
}

// x^a y^b / B(a, b) with y = 1 − x given as exactly as the caller has it:
// the factor in front of the incomplete beta. With both a, b ≥ 10 it is
// written around the peak x₀ = a/(a+b), where the logarithms would cancel.
double BetaFactor(double x, double y, double a, double b) {
  if (a >= 10 && b >= 10) {
    const double s = a + b;
    const double fromX = PeakDistance(x * s / a, (x * s - a) / a);
    const double fromY = PeakDistance(y * s / b, (y * s - b) / b);
    const double remainder = StirlingRemainder(a) + StirlingRemainder(b) - StirlingRemainder(s);
    return std::exp(-a * fromX - b * fromY + 0.5 * std::log(a * (b / s)) - kLnSqrt2Pi - remainder);
  }
  const double logX = x < 0.5 ? std::log(x) : std::log1p(-y);
  const double logY = y < 0.5 ? std::log(y) : std::log1p(-x);
  return std::exp(a * logX + b * logY - LogBeta(a, b));
}

struct Tails {
  double lower;
  double upper;
};

// P(a, x) by its series Σ xⁿ Γ(a) / Γ(a + n + 1), for x < a + 1.
double GammaSeries(double a, double x) {
  double term = 1 / a;
  double sum = term;
  for (int n = 1; n < kMaxTerms; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::abs(term) < std::abs(sum) * kEpsilon) return sum * GammaFactor(a, x);
  }
  return kNaN;
}

// Q(a, x) by its continued fraction (modified Lentz), for x ≥ a + 1.
double GammaFraction(double a, double x) {
  double b = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i < kMaxTerms; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::abs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::abs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::abs(step - 1) < kEpsilon) return GammaFactor(a, x) * h;
  }
  return kNaN;
}

Tails GammaTails(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || !(a > 0) || std::isinf(a)) return {kNaN, kNaN};
  if (x <= 0) return {0, 1};
  if (std::isinf(x)) return {1, 0};
  if (x < a + 1) {
    const double p = GammaSeries(a, x);
    return {p, 1 - p};
  }
  const double q = GammaFraction(a, x);
  return {1 - q, q};
}

// The continued fraction of I_x(a, b) · a B(a, b) / (x^a y^b), y = 1 − x,
// which converges quickly for x < (a + 1)/(a + b + 2). Its terms d₁, d₂, …
// are taken in pairs (the even part: 1/(1 + d₁ − d₁d₂/(1 + d₂ + d₃ − …))),
// so that for x above ½ each partial denominator 1 + d₂ₘ + d₂ₘ₊₁ can be
// written with y rather than as 1 minus a multiple of x: with a much larger
// than b, x lies next to 1 and only y still holds its digits.
double BetaFraction(double x, double y, double a, double b) {
  const double sum = a + b;
  // 1 + d₂ₘ + d₂ₘ₊₁, where d₂ₘ = m(b − m)x / ((c − 1)c) and
  // d₂ₘ₊₁ = −(a + m)(a + b + m)x / (c(c + 1)), c = a + 2m.
  const auto denominator = [&](double m) {
    const double c = a + 2 * m;
    const double odd = (a + m) * (sum + m) / (c * (c + 1));
    const double even = m == 0 ? 0 : m * (b - m) * x / ((c - 1) * c);
    if (x < 0.5) return 1 + even - x * odd;
    return (a * (2 * m + 1 - b) + m * (3 * m + 2 - b)) / (c * (c + 1)) + y * odd + even;
  };
  // −d₂ₘ₋₁ d₂ₘ.
  const auto numerator = [&](double m) {
    const double c = a + 2 * m;
    return (a + m - 1) * (sum + m - 1) * x / ((c - 2) * (c - 1)) * (m * (b - m) * x / ((c - 1) * c));
  };
  double f = denominator(0);
  if (std::abs(f) < kTiny) f = kTiny;
  double c = f;
  double d = 0;
  for (int m = 1; m < kMaxTerms; ++m) {
    const double an = numerator(m);
    const double bn = denominator(m);
    d = bn + an * d;
    if (std::abs(d) < kTiny) d = kTiny;
    c = bn + an / c;
    if (std::abs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = c * d;
    f *= step;
    if (std::abs(step - 1) < kEpsilon) return 1 / f;
  }
  return kNaN;
}

// I_x(a, b) and its complement, with y = 1 − x; the tail on the side of x
// away from the peak is computed, the other is 1 minus it.
Tails BetaTails(double x, double y, double a, double b) {
  if (std::isnan(x) || std::isnan(y) || !(a > 0) || !(b > 0) || std::isinf(a) || std::isinf(b)) return {kNaN, kNaN};
  if (x <= 0) return {0, 1};
  if (y <= 0) return {1, 0};
  if (x < (a + 1) / (a + b + 2)) {
    const double lower = BetaFactor(x, y, a, b) * BetaFraction(x, y, a, b) / a;
    return {lower, 1 - lower};
  }
  const double upper = BetaFactor(y, x, b, a) * BetaFraction(y, x, b, a) / b;
  return {1 - upper, upper};
}

bool ValidDegrees(double df) { return df > 0; }  // false for NaN too

// P(T > t) for t ≥ 0: ½ I_{df/(df+t²)}(df/2, ½), with the complement taken for t < 0.
Tails StudentTTails(double t, double df) {
  if (std::isnan(t) || !ValidDegrees(df)) return {kNaN, kNaN};
  if (std::isinf(df)) return {NormalCdf(t), NormalUpper(t)};
  const double size = std::abs(t);
  const double square = size * size;
  double beyond;  // P(T > |t|)
  double within;  // P(T ≤ |t|)
  if (std::isfinite(square)) {
    const Tails both = BetaTails(df / (df + square), square / (df + square), df / 2, 0.5);
    beyond = 0.5 * both.lower;
    within = 0.5 + 0.5 * both.upper;
  } else {
    // |t| above 1e154: the tail is its leading term df^(df/2 − 1) |t|^(−df) / B(df/2, ½),
    // the next being smaller by a factor t²/df beyond any precision.
    beyond = std::exp((df / 2 - 1) * std::log(df) - LogBeta(df / 2, 0.5) - df * std::log(size));
    within = 1 - beyond;
  }
  return t >= 0 ? Tails{within, beyond} : Tails{beyond, within};
}

Tails FTails(double f, double df1, double df2) {
  if (std::isnan(f) || !ValidDegrees(df1) || !ValidDegrees(df2)) return {kNaN, kNaN};
  if (f <= 0) return {0, 1};
  if (std::isinf(f)) return {1, 0};
  const double scaled = df1 * f;
  if (!std::isfinite(scaled)) {
    const double y = df2 / df1 / f;
    return BetaTails(1 - y, y, df1 / 2, df2 / 2);
  }
  return BetaTails(scaled / (scaled + df2), df2 / (scaled + df2), df1 / 2, df2 / 2);
}

double StudentTDensity(double t, double df) {
  return std::exp(-0.5 * std::log(df) - LogBeta(df / 2, 0.5) - (df + 1) / 2 * std::log1p(t * t / df));
}

double FDensity(double f, double df1, double df2) {
  const double scaled = df1 * f;
  return BetaFactor(scaled / (scaled + df2), df2 / (scaled + df2), df1 / 2, df2 / 2) / f;
}

// The x > 0 at which `rising`, an increasing function with derivative
// `slope`, reaches `target`: a bracket [x, 2x] found by doubling or halving
// from 1, then Newton's steps, bisecting where a step leaves the bracket.
template <class Rising, class Slope>
double SolveRising(Rising rising, Slope slope, double target) {
  double lo;
  double hi;
  if (rising(1.0) < target) {
    lo = 1;
    for (;;) {
      hi = 2 * lo;
      if (std::isinf(hi)) return kInfinity;
      if (rising(hi) >= target) break;
      lo = hi;
    }
  } else {
    hi = 1;
    for (;;) {
      lo = hi / 2;
      if (lo == 0) return 0;
      if (rising(lo) < target) break;
      hi = lo;
    }
  }
  double x = 0.5 * (lo + hi);
  for (int i = 0; i < 400; ++i) {
    const double gap = rising(x) - target;
    if (gap == 0) return x;
    (gap < 0 ? lo : hi) = x;
    double next = x - gap / slope(x);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::abs(next - x) <= 2 * kEpsilon * next || hi - lo <= 2 * kEpsilon * hi) return next;
    x = next;
  }
  return x;
}

}  // namespace

double LogGamma(double a) {
  if (std::isnan(a) || !(a > 0)) return kNaN;
  if (std::isinf(a)) return kInfinity;
  double product = 1;
  while (a < 10) {
    product *= a;
    a += 1;
  }
  return (a - 0.5) * std::log(a) - a + kLnSqrt2Pi + StirlingRemainder(a) - std::log(product);
}

double LogBeta(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || !(a > 0) || !(b > 0)) return kNaN;
  const double p = std::min(a, b);
  const double q = std::max(a, b);
  const double s = p + q;
  if (p >= 10) {
    const double remainder = StirlingRemainder(p) + StirlingRemainder(q) - StirlingRemainder(s);
    return -0.5 * std::log(q) + kLnSqrt2Pi + remainder + (p - 0.5) * std::log(p / s) + q * std::log1p(-p / s);
  }
  if (q >= 10) {
    const double remainder = StirlingRemainder(q) - StirlingRemainder(s);
    return LogGamma(p) + remainder + p - p * std::log(s) + (q - 0.5) * std::log1p(-p / s);
  }
  return LogGamma(p) + LogGamma(q) - LogGamma(s);
}

double RegularizedGammaP(double a, double x) { return x < 0 ? kNaN : GammaTails(a, x).lower; }
double RegularizedGammaQ(double a, double x) { return x < 0 ? kNaN : GammaTails(a, x).upper; }

double RegularizedBeta(double x, double a, double b) {
  return x >= 0 && x <= 1 ? BetaTails(x, 1 - x, a, b).lower : kNaN;
}
double RegularizedBetaComplement(double x, double a, double b) {
  return x >= 0 && x <= 1 ? BetaTails(x, 1 - x, a, b).upper : kNaN;
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
double NormalUpper(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

double ChiSquareUpper(double x, double df) {
  if (std::isnan(x) || !ValidDegrees(df)) return kNaN;
  return GammaTails(df / 2, std::max(x, 0.0) / 2).upper;
}

double StudentTCdf(double t, double df) { return StudentTTails(t, df).lower; }
double StudentTUpper(double t, double df) { return StudentTTails(t, df).upper; }
double FCdf(double f, double df1, double df2) { return FTails(f, df1, df2).lower; }
double FUpper(double f, double df1, double df2) { return FTails(f, df1, df2).upper; }

double StudentTQuantile(double p, double df) {
  if (!(p >= 0 && p <= 1) || !ValidDegrees(df)) return kNaN;
  if (p == 0) return -kInfinity;
  if (p == 1) return kInfinity;
  if (p == 0.5) return 0;
  // Solved in the smaller tail, beyond |t|: q = min(p, 1 − p), exact for p ≥ ½.
  const double q = p < 0.5 ? p : 1 - p;
  const double size = SolveRising([df](double t) { return -StudentTUpper(t, df); },
                                  [df](double t) { return StudentTDensity(t, df); }, -q);
  return p < 0.5 ? -size : size;
}

double FQuantile(double p, double df1, double df2) {
  if (!(p >= 0 && p <= 1) || !ValidDegrees(df1) || !ValidDegrees(df2)) return kNaN;
  if (p == 0) return 0;
  if (p == 1) return kInfinity;
  const auto density = [df1, df2](double f) { return FDensity(f, df1, df2); };
  if (p <= 0.5) return SolveRising([df1, df2](double f) { return FCdf(f, df1, df2); }, density, p);
  return SolveRising([df1, df2](double f) { return -FUpper(f, df1, df2); }, density, -(1 - p));
}

}  // namespace vigilon::stats
