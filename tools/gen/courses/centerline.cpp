// centerline.cpp - integrating a course description into its centre line.
#include "centerline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace course {

using gen::kPi;

// Turns a list of course segments into evenly spaced samples of a closed lap. BuildCenterLine
// checks the definition, runs Integrate repeatedly while it adjusts two straights until the end
// meets the start, and keeps the final run in a CenterLine. Integrate sums headings in the ground
// plane and lays height, width and banking on top. At and Nearest then look the lap up by distance
// or by position, both treating it as a ring whose last sample lies on the first.
V3 Sample::Forward() const {
    V3 f{std::sin(heading), slope, std::cos(heading)};
    return gen::Normalize(f);
}
// Heading 0 looks along +z with +x on the right; at 90 degrees the view is along +x and the right
// is -z.
V3 Sample::RightFlat() const { return {std::cos(heading), 0, -std::sin(heading)}; }
V3 Sample::Lateral() const {
    V3 r = RightFlat();
    // A positive bank lowers the right side of the road and raises the left.
    return r * std::cos(bank) + V3{0, -std::sin(bank), 0};
}
// The order of the product matters: on flat road at heading 0, (0,0,1) x (1,0,0) gives (0,1,0),
// and swapping the two would point it down.
V3 Sample::Normal() const { return gen::Normalize(gen::Cross(Forward(), Lateral())); }
V3 Sample::Edge(double offset) const { return pos + Lateral() * offset; }

namespace {

double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Each profile runs from 0 to 1. Smooth is level at both ends, Kicker is steepest at its end and
// Drop at its start; halfway they give 0.5, 0.25 and 0.75.
double ProfileAt(Profile p, double t) {
    switch (p) {
        case Profile::Smooth: return SmoothStep(t);
        case Profile::Kicker: return t * t;
        case Profile::Drop: return 1 - (1 - t) * (1 - t);
    }
    return t;
}

// Circular moving average over `window` samples.
std::vector<double> Smooth(const std::vector<double>& v, int window) {
    const int n = int(v.size());
    if (window < 2) return v;
    std::vector<double> out(n);
    // The average is centred and takes 2h + 1 samples, so a window of 14 covers 15.
    const int h = window / 2;
    double sum = 0;
    for (int k = -h; k <= h; ++k) sum += v[((k % n) + n) % n];
    for (int i = 0; i < n; ++i) {
        out[i] = sum / (2 * h + 1);
        // The sum slides along: one sample enters and one leaves. Because the indices wrap, the
        // total over the lap is unchanged, so smoothed curvature still turns through the same
        // angle.
        sum += v[((i + h + 1) % n + n) % n] - v[((i - h) % n + n) % n];
    }
    return out;
}

struct Integrated {
    std::vector<Sample> samples;
    std::vector<double> segStart;
    double length = 0;
};

// n is the number of cells; it stays fixed while the loop is being closed, so
// that the end point moves smoothly with the fitted lengths.
Integrated Integrate(const CourseDef& def, const std::vector<double>& lengths, int n) {
    Integrated out;
    double total = 0;
    for (double l : lengths) {
        out.segStart.push_back(total);
        total += l;
    }
    const double ds = total / n;
    out.length = total;

    // Per-sample raw values by segment.
    std::vector<double> curv(n), bank(n);
    std::vector<uint32_t> flags(n);
    std::vector<int> seg(n);
    // Height slope at the start of each segment (knot k joins segments k-1 and k).
    const size_t ns = lengths.size();
    std::vector<double> tangent(ns, 0.0);
    for (size_t k = 0; k < ns; ++k) {
        const size_t pk = (k + ns - 1) % ns;
        const Segment& a = def.segments[pk];
        const Segment& b = def.segments[k];
        // A joint that touches a Kicker or Drop keeps slope 0 for its Smooth neighbour.
        if (a.profile != Profile::Smooth || b.profile != Profile::Smooth) continue;
        const double ha0 = def.segments[(pk + ns - 1) % ns].height;
        const double s1 = (a.height - ha0) / lengths[pk];
        const double s2 = (b.height - a.height) / lengths[k];
        // The harmonic mean stays near the gentler slope: 0.1 and 0.3 give 0.15. Where the slopes
        // differ in sign or one is flat, the tangent stays 0, so the curve does not overshoot a
        // crest or dip.
        if (s1 * s2 > 0) tangent[k] = 2 * s1 * s2 / (s1 + s2);
    }
    // Height and width at a distance along the lap, from the segment it lies in.
    std::vector<double> startHeight(ns), startWidth(ns);
    {
        // The lap is a ring, so the first segment starts at the height where the last one ends. A
        // segment width of 0 carries the current width on.
        double h = def.segments.back().height, w = def.startWidth;
        for (size_t k = 0; k < ns; ++k) {
            startHeight[k] = h;
            startWidth[k] = w;
            h = def.segments[k].height;
            if (def.segments[k].width > 0) w = def.segments[k].width;
        }
    }
    auto segmentAt = [&](double s) {
        // The bound on k leaves a distance equal to the lap length in the last segment.
        size_t k = 0;
        while (k + 1 < ns && s >= out.segStart[k + 1]) ++k;
        return k;
    };
    auto heightWidthAt = [&](double s, double* height, double* width) {
        const size_t k = segmentAt(s);
        const Segment& g = def.segments[k];
        const double L = lengths[k];
        const double t = std::clamp((s - out.segStart[k]) / L, 0.0, 1.0);
        const double w1 = g.width > 0 ? g.width : startWidth[k];
        *width = startWidth[k] + (w1 - startWidth[k]) * t;
        const double h0 = startHeight[k], h1 = g.height;
        if (g.profile != Profile::Smooth) {
            *height = h0 + (h1 - h0) * ProfileAt(g.profile, t);
        } else {
            // Cubic Hermite with monotone knot slopes: climbs flow on across
            // segments instead of levelling off at every joint.
            const double m0 = tangent[k], m1 = tangent[(k + 1) % ns];
            // Knot slopes are height per unit of distance while t runs over 0..1, hence the factor
            // L on m0 and m1 below.
            const double t2 = t * t, t3 = t2 * t;
            *height = h0 * (2 * t3 - 3 * t2 + 1) + L * m0 * (t3 - 2 * t2 + t) + h1 * (-2 * t3 + 3 * t2) +
                      L * m1 * (t3 - t2);
        }
    };
    for (int i = 0; i < n; ++i) {
        const double s = (i + 0.5) * ds;
        const size_t si = segmentAt(s);
        const Segment& g = def.segments[si];
        // The turn of every segment overlapping this cell, so that the total
        // turning is exact and the closure moves smoothly with the fitted lengths.
        double c0 = i * ds, c1 = c0 + ds, turnIn = 0;
        for (size_t q = 0; q < ns; ++q) {
            double a0 = out.segStart[q], a1 = a0 + lengths[q];
            double ov = std::min(c1, a1) - std::max(c0, a0);
            // A cell that covers 0.5 units of a segment 10 long turning 90 degrees collects 4.5
            // degrees from it, in radians.
            if (ov > 0) turnIn += ov * def.segments[q].turn * kPi / 180.0 / lengths[q];
        }
        curv[i] = turnIn / ds;
        bank[i] = g.bank * kPi / 180.0;
        flags[i] = g.flags;
        seg[i] = int(si);
    }
    // Turn-ins and banking blend in over a few car lengths instead of snapping.
    curv = Smooth(curv, int(14.0 / kStep));
    bank = Smooth(bank, int(24.0 / kStep));

    out.samples.resize(n + 1);
    double heading = 0;
    V3 p{0, 0, 0};
    for (int i = 0; i <= n; ++i) {
        Sample& sm = out.samples[i];
        // There is one more sample than cells; the closing one reuses the values of cell 0.
        int k = i % n;
        sm.s = i * ds;
        double hh, ww;
        heightWidthAt(std::min(sm.s, total), &hh, &ww);
        sm.pos = {p.x, hh, p.z};
        sm.heading = heading;
        sm.curvature = curv[k];
        sm.bank = bank[k];
        sm.halfWidth = ww * 0.5;
        sm.flags = flags[k];
        sm.segment = seg[k];
        sm.profile = def.segments[size_t(seg[k])].profile;
        if (i < n) {
            // midpoint rule keeps the heading integral exact
            double hmid = heading + curv[k] * ds * 0.5;
            p.x += std::sin(hmid) * ds;
            p.z += std::cos(hmid) * ds;
            heading += curv[k] * ds;
        }
    }
    for (int i = 0; i <= n; ++i) {
        // This needs a second pass because it uses the heights on both sides. With the wrap,
        // samples 0 and n both read samples n - 1 and 1 and get the same slope.
        int a = (i - 1 + n) % n, b = (i + 1) % n;
        out.samples[i].slope = (out.samples[b].pos.y - out.samples[a].pos.y) / (2 * ds);
    }
    return out;
}

}  // namespace

CenterLine BuildCenterLine(const CourseDef& def) {
    double turn = 0;
    for (const Segment& g : def.segments) turn += g.turn;
    double turns = turn / 360.0;
    // The heading has to come back to its starting direction, or the road would meet itself at an
    // angle.
    if (std::fabs(turns - std::round(turns)) > 1e-9)
        throw std::runtime_error(def.title + ": the turns add up to " + std::to_string(turn) +
                                 " degrees, not a whole number of circles");
    if (std::fabs(def.segments.back().height) > 1e-9)
        throw std::runtime_error(def.title + ": the last segment must end at height 0");

    std::vector<double> lengths;
    std::vector<int> fit;
    for (size_t i = 0; i < def.segments.size(); ++i) {
        lengths.push_back(def.segments[i].length);
        if (def.segments[i].flags & kFit) fit.push_back(int(i));
    }
    // Closing the loop means removing two errors, x and z, which takes two adjustable lengths.
    if (fit.size() != 2) throw std::runtime_error(def.title + ": needs exactly two kFit segments");

    double total0 = 0;
    for (double l : lengths) total0 += l;
    const int cells = std::max(8, int(std::lround(total0 / kStep)));
    auto endError = [&](const std::vector<double>& l) {
        Integrated in = Integrate(def, l, cells);
        return in.samples.back().pos;  // should be the origin
    };
    // Newton's method: find where the lap ends, measure how that point moves when either straight
    // grows by one unit, and solve for the changes that bring it to the origin.
    for (int iter = 0; iter < 12; ++iter) {
        V3 e = endError(lengths);
        if (std::hypot(e.x, e.z) < 1e-6) break;
        const double h = 1.0;
        std::vector<double> l1 = lengths, l2 = lengths;
        l1[fit[0]] += h;
        l2[fit[1]] += h;
        V3 e1 = endError(l1), e2 = endError(l2);
        double a = (e1.x - e.x) / h, c = (e1.z - e.z) / h;
        double b = (e2.x - e.x) / h, d = (e2.z - e.z) / h;
        double det = a * d - b * c;
        if (std::fabs(det) < 1e-9) throw std::runtime_error(def.title + ": kFit straights are parallel");
        // Cramer's rule. If the first straight moves the end by 1 in x and the second by 1 in z,
        // an end at (3, -2) gives changes of -3 and +2.
        double dl1 = (-e.x * d + e.z * b) / det;
        double dl2 = (-a * e.z + c * e.x) / det;
        lengths[fit[0]] += dl1;
        lengths[fit[1]] += dl2;
    }
    // The solver knows no lower limit and may even return negative lengths, so the result is
    // checked here.
    if (lengths[fit[0]] < 4 || lengths[fit[1]] < 4)
        throw std::runtime_error(def.title + ": the loop closes only with straights of " +
                                 std::to_string(lengths[fit[0]]) + " and " +
                                 std::to_string(lengths[fit[1]]) + " units");
    Integrated in = Integrate(def, lengths, cells);
    CenterLine cl;
    cl.samples = std::move(in.samples);
    cl.length = in.length;
    cl.segmentStart = in.segStart;
    // Measured before the last sample is moved onto the first, so it shows what was left if twelve
    // rounds were not enough.
    V3 e = cl.samples.back().pos;
    cl.closureError = std::hypot(e.x, e.z);
    // The loop ends where it starts.
    cl.samples.back().pos = cl.samples.front().pos;
    // The full turns stay in the heading. With 0 instead of 2 pi after one circle, At would spin
    // the direction back between the last two samples.
    cl.samples.back().heading = cl.samples.front().heading + 2 * kPi * std::round(turns);
    return cl;
}

Sample CenterLine::At(double s) const {
    s = std::fmod(s, length);
    // fmod keeps the sign: on a lap of 1000, -10 stays -10 and becomes 990 here.
    if (s < 0) s += length;
    const int n = int(samples.size()) - 1;
    double f = s / length * n;
    // Rounding could bring f up to n; the limit keeps i + 1 inside the samples.
    int i = std::min(n - 1, int(f));
    double t = f - i;
    const Sample& a = samples[i];
    const Sample& b = samples[i + 1];
    // Flags, segment and profile cannot be blended and come from the earlier sample.
    Sample r = a;
    r.s = s;
    r.pos = gen::Lerp(a.pos, b.pos, t);
    r.heading = a.heading + (b.heading - a.heading) * t;
    r.curvature = a.curvature + (b.curvature - a.curvature) * t;
    r.slope = a.slope + (b.slope - a.slope) * t;
    r.bank = a.bank + (b.bank - a.bank) * t;
    r.halfWidth = a.halfWidth + (b.halfWidth - a.halfWidth) * t;
    return r;
}

int CenterLine::Nearest(V3 p, int hint) const {
    // The closing sample repeats the first position, so it is left out and results run from 0 to n
    // - 1.
    const int n = int(samples.size()) - 1;
    auto d2 = [&](int i) {
        const V3& q = samples[i].pos;
        double dy = (q.y - p.y) * 2.0;  // prefer the level the car is on at crossings
        return (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z) + dy * dy;
    };
    int best = 0;
    double bd = 1e300;
    // A hint of 0 or more limits the search to 40 units each way, so a stale hint yields only the
    // best sample near it. A negative hint scans the whole lap.
    if (hint >= 0) {
        const int span = int(40.0 / kStep);
        for (int k = -span; k <= span; ++k) {
            int i = ((hint + k) % n + n) % n;
            double d = d2(i);
            if (d < bd) bd = d, best = i;
        }
        return best;
    }
    for (int i = 0; i < n; ++i) {
        double d = d2(i);
        if (d < bd) bd = d, best = i;
    }
    return best;
}

}  // namespace course
