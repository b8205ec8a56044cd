// UnitMath.h -- the constant pi and the degree/radian conversions, written once so that every
// angle in the program is converted with the same expression (and so the same rounding).
#pragma once

constexpr double Pi = 3.14159265358979323846;

/// degrees * Pi / 180, in that order.
constexpr double DegToRad(double degrees) { return degrees * Pi / 180; }
/// radians * 180 / Pi, in that order.
constexpr double RadToDeg(double radians) { return radians * 180 / Pi; }
