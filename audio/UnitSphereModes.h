// UnitSphereModes.h -- x'(l, n): the zeros of the derivative of the spherical Bessel
// function j_l. An air-filled rigid sphere of radius a rings at f = c x'(l, n) / (2 pi a),
// with pressure shape j_l(k r) P_l(cos theta).
//
// n counts from 1 as in the published tables: for l = 0 the first zero is x = 0 (the
// uniform pressure in the sphere, no resonance), so x'(0, 2) = 4.49341; for l >= 1 the
// zeros counted are the positive ones, x'(1, 1) = 2.08158.
#pragma once

#include <vector>

/// Highest order l and largest x the table covers completely: every x'(l, n) <= kSphereZerosMaxX
/// of every l <= kSphereZerosMaxOrder is in it (x = 20 is 21.8 kHz for a 5 cm sphere).
constexpr int kSphereZerosMaxOrder = 40;
constexpr double kSphereZerosMaxX = 20.0;

/// The positive zeros of d/dx j_l(x) up to maxX, increasing, computed: a sign scan in
/// steps of 0.005 from x = 0.05, each sign change bisected to the last bit. Slow (about
/// 8000 evaluations of j_l per unit of x); SphereZeros gives the same values at once.
std::vector<double> ComputeSphereZeros(int l, double maxX);

/// What ComputeSphereZeros(l, maxX) gives, read from the table where it covers the request
/// (l <= kSphereZerosMaxOrder, maxX <= kSphereZerosMaxX), computed otherwise.
std::vector<double> SphereZeros(int l, double maxX);

/// x'(l, n) for l >= 0 and n >= 1 (see above); NaN for l < 0 or n < 1.
double SphereZero(int l, int n);

/// One entry of the table: the n-th zero x'(l, n) (n as in SphereZero).
struct TSphereZero
{
    int Order;  ///< l
    int Number; ///< n
    double X;
};

/// The whole table, by l, then n. Exactly the values ComputeSphereZeros gives.
const std::vector<TSphereZero>& TabulatedSphereZeros();
