// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"

#include <array>
#include <cmath>

namespace cellweave::gridfind {

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double HalfRoot3 = 0.86602540378443864676;

struct Vec {
    double X = 0;
    double Y = 0;
};

// Where a pixel lies in the hex around it: its offset from that hex's centre in the upright,
// unstretched frame, and its signed distance to the hex's nearest side (negative inside).
struct HexPosition {
    double LocalX = 0;
    double LocalY = 0;
    double SideDistance = 0;
};

// The lattice model of the finder: side, turn (radians, clockwise on screen), stretch across
// the flats and one hex centre.
struct HexModel {
    Orientation Orient = Orientation::Vertical;
    double Side = 0;
    double Turn = 0;
    double Stretch = 1;
    double CentreX = 0;
    double CentreY = 0;

    bool Flat() const { return Orient == Orientation::Vertical; }

    // Two neighbouring centre-to-centre vectors, 60 degrees apart.
    std::array<Vec, 2> Basis() const {
        const double a = Side, c = HalfRoot3 * a * Stretch;
        const Vec u = Flat() ? Vec{1.5 * a, c} : Vec{2 * c, 0};
        const Vec v = Flat() ? Vec{0, 2 * c} : Vec{c, 1.5 * a};
        return {Rotated(u), Rotated(v)};
    }

    Vec Rotated(Vec p) const {
        const double co = std::cos(Turn), si = std::sin(Turn);
        return {p.X * co - p.Y * si, p.X * si + p.Y * co};
    }

    HexPosition Locate(double x, double y) const {
        const double co = std::cos(Turn), si = std::sin(Turn);
        const double dx = x - CentreX, dy = y - CentreY;
        double ux = dx * co + dy * si, uy = -dx * si + dy * co;
        if (Flat())
            uy /= Stretch;
        else
            ux /= Stretch;
        return LocateUpright(ux, uy);
    }

    // The same, for a point already in the upright regular frame; the cosine and sine of the
    // turn are the caller's when it locates many points.
    HexPosition LocateUpright(double ux, double uy) const {
        const double a = Side;
        double q, r;
        if (Flat()) {
            q = (2.0 / 3 * ux) / a;
            r = (-1.0 / 3 * ux + std::sqrt(3.0) / 3 * uy) / a;
        } else {
            q = (std::sqrt(3.0) / 3 * ux - 1.0 / 3 * uy) / a;
            r = (2.0 / 3 * uy) / a;
        }
        double rq = std::round(q), rr = std::round(r), rs = std::round(-q - r);
        const double dq = std::abs(rq - q), dr = std::abs(rr - r), ds = std::abs(rs + q + r);
        if (dq > dr && dq > ds)
            rq = -rr - rs;
        else if (dr > ds)
            rr = -rq - rs;
        double cx, cy;
        if (Flat()) {
            cx = a * 1.5 * rq;
            cy = a * std::sqrt(3.0) * (rr + rq / 2);
        } else {
            cx = a * std::sqrt(3.0) * (rq + rr / 2);
            cy = a * 1.5 * rr;
        }
        HexPosition h;
        h.LocalX = ux - cx;
        h.LocalY = uy - cy;
        const double x = h.LocalX, y = h.LocalY;
        double m;
        if (Flat())
            m = std::max({std::abs(y), std::abs(HalfRoot3 * x + 0.5 * y),
                          std::abs(-HalfRoot3 * x + 0.5 * y)});
        else
            m = std::max({std::abs(x), std::abs(0.5 * x + HalfRoot3 * y),
                          std::abs(-0.5 * x + HalfRoot3 * y)});
        h.SideDistance = m - HalfRoot3 * a;
        return h;
    }
};

} // namespace cellweave::gridfind
