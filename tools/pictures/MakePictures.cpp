// make_pictures: draws the two pictures the front panel embeds.
//
//   make_pictures                      writes both files into resources/ of this tree
//   make_pictures DIR                  writes both files into DIR
//   make_pictures KNOB.png METAL.png   writes to the two given files
//
// Orvik_vintage_knob_v2.png        1254 x 1254 RGBA: top view of a black fluted
//                                  knob with a spun metal skirt and a cream
//                                  pointer at twelve o'clock, transparent around.
// Orvik_dark_brushed_metal_v2.png  1254 x 1254 RGB: dark grey metal brushed
//                                  horizontally, edge to edge.
//
// The panel crops the central 927-pixel square of the knob picture (from 163,163)
// and rotates that crop about its centre, so the knob is drawn rotationally
// centred on the picture's centre. Everything is drawn with JUCE's software
// renderer plus a little per-pixel shading; the only noise source is the
// fixed-seed generator below, so every run writes the same bytes.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace
{

constexpr double pi = 3.14159265358979323846;

//==============================================================================
// Small deterministic noise source (SplitMix64).
class NoiseSource
{
public:
    explicit NoiseSource (uint64_t seed) : state (seed) {}

    uint64_t nextBits()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return (double)(nextBits() >> 11) * (1.0 / 9007199254740992.0); }
    double range (double lo, double hi) { return lo + (hi - lo) * uniform(); }

    // Roughly Gaussian, zero mean, unit variance (sum of four uniforms).
    double bell()
    {
        double s = 0.0;
        for (int i = 0; i < 4; ++i)
            s += uniform();
        return (s - 2.0) * std::sqrt (3.0);
    }

private:
    uint64_t state;
};

//==============================================================================
// Helpers for 1-D noise rows.

// Three passes of a box blur with wrap-around; close to a Gaussian.
std::vector<float> blurWrapped (const std::vector<float>& in, int radius)
{
    const int n = (int)in.size();
    std::vector<float> a (in), b ((size_t)n);
    const float norm = 1.0f / (float)(2 * radius + 1);

    for (int pass = 0; pass < 3; ++pass)
    {
        double sum = 0.0;
        for (int k = -radius; k <= radius; ++k)
            sum += a[(size_t)((k % n + n) % n)];

        for (int i = 0; i < n; ++i)
        {
            b[(size_t)i] = (float)sum * norm;
            sum += a[(size_t)((i + radius + 1) % n)];
            sum -= a[(size_t)(((i - radius) % n + n) % n)];
        }
        std::swap (a, b);
    }
    return a;
}

void normalise (std::vector<float>& v)
{
    double mean = 0.0, sq = 0.0;
    for (auto x : v)
        mean += x;
    mean /= (double)v.size();
    for (auto x : v)
        sq += (x - mean) * (x - mean);
    const double sd = std::sqrt (sq / (double)v.size());
    for (auto& x : v)
        x = (float)((x - mean) / (sd > 1e-12 ? sd : 1.0));
}

std::vector<float> noiseRow (NoiseSource& rng, int length, int blurRadius)
{
    std::vector<float> row ((size_t)length);
    for (auto& x : row)
        x = (float)rng.bell();
    if (blurRadius > 0)
        row = blurWrapped (row, blurRadius);
    normalise (row);
    return row;
}

// Linear interpolation into a noise row, wrapping.
float sampleRow (const std::vector<float>& row, double pos)
{
    const int n = (int)row.size();
    const double f = std::floor (pos);
    const double t = pos - f;
    const int i0 = (((int)f) % n + n) % n;
    const int i1 = (i0 + 1) % n;
    return (float)((1.0 - t) * row[(size_t)i0] + t * row[(size_t)i1]);
}

double clamp01 (double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}
double smoothStep (double a, double b, double x)
{
    const double t = clamp01 ((x - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}

uint8_t toSRGB8 (double linear)
{
    const double c = clamp01 (linear);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow (c, 1.0 / 2.4) - 0.055;
    return (uint8_t)juce::jlimit (0, 255, (int)std::lround (s * 255.0));
}

struct Vec3
{
    double x = 0, y = 0, z = 0;

    Vec3 operator+ (Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator* (double s) const { return { x * s, y * s, z * s }; }
    double dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 normalised() const
    {
        const double l = std::sqrt (x * x + y * y + z * z);
        return l > 0 ? Vec3 { x / l, y / l, z / l } : *this;
    }
};

struct RGBf
{
    double r = 0, g = 0, b = 0;

    RGBf operator+ (RGBf o) const { return { r + o.r, g + o.g, b + o.b }; }
    RGBf operator* (double s) const { return { r * s, g * s, b * s }; }
};

//==============================================================================
// The knob.
//
// Screen coordinates: x to the right, y downwards, z towards the viewer.
// All sizes in pixels of the 1254-pixel picture.
namespace knob
{
constexpr int size = 1254;
constexpr double cx = size * 0.5, cy = size * 0.5;

constexpr double skirtRadius = 392.5; // outer edge of the metal skirt
constexpr double skirtEdge = 9.0;     // width of its rolled outer edge
constexpr double baseRadius = 318.0;  // fluted body where it meets the skirt (crests)
constexpr double capRadius = 268.0;   // fluted body at its top face (crests)
constexpr double bodyHeight = 170.0;  // for the taper of the fluted sides
constexpr double fluteDepth = 9.0;
constexpr int numFlutes = 32;
constexpr double landShare = 0.24;  // flat crest between two grooves, share of the pitch
constexpr double topRounding = 0.2; // rounded top edge, share of the side's width

constexpr double pointerWidth = 60.0; // between 7 and 8 % of the knob's diameter
constexpr double pointerInner = 24.0;

const Vec3 keyLight = Vec3 { -0.36, -0.52, 0.78 }.normalised();
const Vec3 fillLight = Vec3 { 0.55, 0.42, 0.72 }.normalised();
const Vec3 viewer { 0.0, 0.0, 1.0 };

// Phase within one flute: 0 on a crest's centre, 0.5 in a groove's centre.
// A crest sits at twelve o'clock, under the pointer.
double flutePhase (double angle)
{
    double p = (angle + pi * 0.5) * numFlutes / (2.0 * pi);
    p -= std::floor (p);
    return p;
}

// Groove depth profile, 0 on the crest land, 1 at the groove's bottom.
double grooveDepth (double phase)
{
    const double halfLand = landShare * 0.5;
    const double d = std::abs (phase - 0.5); // 0.5 at crest centre, 0 at groove centre
    const double u = d / (0.5 - halfLand);   // 0 .. 1 across the groove
    if (u >= 1.0)
        return 0.0;
    return 1.0 - u * u;
}

// d(grooveDepth) / d(phase)
double grooveSlope (double phase)
{
    const double halfLand = landShare * 0.5;
    const double w = 0.5 - halfLand;
    const double s = phase - 0.5;
    if (std::abs (s) >= w)
        return 0.0;
    return -2.0 * s / (w * w);
}

// Outline of the fluted body at the given crest radius.
juce::Path flutedOutline (double crestRadius)
{
    juce::Path p;
    const int steps = numFlutes * 96;
    for (int i = 0; i <= steps; ++i)
    {
        const double a = 2.0 * pi * i / steps;
        const double r = crestRadius - fluteDepth * grooveDepth (flutePhase (a));
        const auto x = (float)(cx + r * std::cos (a));
        const auto y = (float)(cy + r * std::sin (a));
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    p.closeSubPath();
    return p;
}

//==========================================================================
// Materials. Each takes a point in picture coordinates and returns linear RGB.

// Fine concentric grain of the spun skirt, indexed by radius * 4.
struct SkirtGrain
{
    std::vector<float> fine, coarse, angular;

    explicit SkirtGrain (NoiseSource& rng)
    {
        const int n = (int)(skirtRadius * 4.0) + 8;
        fine = noiseRow (rng, n, 1);
        coarse = noiseRow (rng, n, 14);
        angular = noiseRow (rng, 2048, 3);
    }

    double at (double r, double angle) const
    {
        const double a = angle / (2.0 * pi) * 2048.0;
        return 0.65 * sampleRow (fine, r * 4.0) + 0.45 * sampleRow (coarse, r * 4.0) + 0.12 * sampleRow (angular, a);
    }
};

RGBf shadeSkirt (double x, double y, const SkirtGrain& grain)
{
    const double dx = x - cx, dy = y - cy;
    const double r = std::sqrt (dx * dx + dy * dy);
    const double angle = std::atan2 (dy, dx);
    const double ca = r > 0 ? dx / r : 1.0, sa = r > 0 ? dy / r : 0.0;

    // Profile: a very shallow cone, then a rolled outer edge.
    double outward = 0.07;
    const double edgeStart = skirtRadius - skirtEdge;
    if (r > edgeStart)
    {
        const double t = clamp01 ((r - edgeStart) / skirtEdge);
        outward += std::tan (t * 1.15); // up to about 65 degrees at the very rim
    }

    const Vec3 n = Vec3 { ca * outward, sa * outward, 1.0 }.normalised();
    const double g = grain.at (r, angle);

    // Concentric spinning marks reflect a light where they run across its
    // direction: two bright rays through the centre along the light's
    // azimuth, the nearer one stronger. The grain breaks the rays up a little.
    auto rays = [&] (Vec3 light, double sharpness)
    {
        const double azimuth = std::atan2 (light.y, light.x);
        const double c = std::cos (angle - azimuth);
        const double ray = std::pow (std::abs (c), sharpness);
        return ray * (0.62 + 0.38 * c) * (1.0 + 0.35 * g);
    };

    const double diffuse = 0.5 * std::max (0.0, n.dot (keyLight)) + 0.2 * std::max (0.0, n.dot (fillLight));
    const double shine = 0.55 * rays (keyLight, 5.0) + 0.2 * rays (fillLight, 8.0) + 0.06 * rays (keyLight, 1.0);

    double v = 0.055 + 0.14 * diffuse + 1.5 * shine;
    v *= 1.0 + 0.12 * g;

    // The rolled rim catches the light on the near side and darkens
    // towards the silhouette on the far side.
    if (r > edgeStart)
    {
        const double t = clamp01 ((r - edgeStart) / skirtEdge);
        const double facing = ca * keyLight.x + sa * keyLight.y;
        v = v * (1.0 - 0.5 * t * t) + 0.25 * t * (1.0 - t) * std::max (0.0, facing);
    }

    return RGBf { v * 0.95, v * 0.975, v * 1.0 };
}

// Black plastic: a dark diffuse base, a broad and a tight highlight per
// light, and a little sheen at grazing angles.
struct Light
{
    Vec3 direction;
    double strength;
};

RGBf shadePlastic (Vec3 n, std::initializer_list<Light> lights, double gloss, double sheen)
{
    constexpr double albedo = 0.014;
    double v = albedo * 0.3;

    for (const auto& light : lights)
    {
        const Vec3 h = (light.direction + viewer).normalised();
        const double nh = std::max (0.0, n.dot (h));
        v += light.strength
             * (albedo * std::max (0.0, n.dot (light.direction))
                + gloss * (0.08 * std::pow (nh, 9.0) + 0.45 * std::pow (nh, 60.0)));
    }

    const double grazing = 1.0 - std::max (0.0, n.z);
    v += sheen * 0.03 * grazing * grazing;

    return RGBf { v, v * 1.01, v * 1.03 };
}

// Lights as the fluted sides see them: lower, so that the flute walls
// facing them pick up streaks.
const Vec3 sideKey = Vec3 { -0.55, -0.72, 0.42 }.normalised();
const Vec3 sideRim = Vec3 { 0.62, 0.50, 0.60 }.normalised();

RGBf shadeSide (double x, double y)
{
    const double dx = x - cx, dy = y - cy;
    const double r = std::max (1.0, std::sqrt (dx * dx + dy * dy));
    const double angle = std::atan2 (dy, dx);
    const double ca = dx / r, sa = dy / r;

    const double phase = flutePhase (angle);
    const double crest = r + fluteDepth * grooveDepth (phase);                 // crest radius at this height
    const double s = clamp01 ((crest - capRadius) / (baseRadius - capRadius)); // 0 at the top, 1 at the base

    const double radial = 1.0;
    const double tangential = fluteDepth * grooveSlope (phase) * numFlutes / (2.0 * pi * r);
    double up = (baseRadius - capRadius) / bodyHeight;
    if (s < topRounding)
    {
        const double t = 1.0 - s / topRounding;
        up += 2.6 * t * t;
    }

    const Vec3 n = Vec3 { radial * ca - tangential * sa, radial * sa + tangential * ca, up }.normalised();

    auto c = shadePlastic (n, { { sideKey, 1.0 }, { sideRim, 0.4 } }, 1.5, 1.0);

    // Occlusion deep in the grooves and towards the base.
    const double groove = grooveDepth (phase);
    const double occlusion = (1.0 - 0.35 * groove) * (1.0 - 0.35 * smoothStep (0.6, 1.0, s));

    // The pointer line is painted on down the flutes, so it follows their
    // relief: brighter on the walls facing the light, darker in the grooves.
    if (dy < 0.0 && std::abs (dx) <= pointerWidth * 0.5)
    {
        const double lit = 0.5 + 0.5 * std::max (0.0, n.dot (sideKey)) + 0.2 * std::max (0.0, n.dot (sideRim));
        const RGBf paint { 0.888 * lit, 0.791 * lit, 0.578 * lit };
        return (paint + c) * occlusion;
    }

    return c * occlusion;
}

RGBf shadeCap (double x, double y, const std::vector<float>& lathe)
{
    const double dx = x - cx, dy = y - cy;
    const double r = std::sqrt (dx * dx + dy * dy);

    // A shallow dome: part of a sphere three times the cap's radius.
    const double sphere = capRadius * 3.0;
    const Vec3 n = Vec3 { dx, dy, std::sqrt (std::max (0.0, sphere * sphere - r * r)) }.normalised();

    auto c = shadePlastic (n, { { keyLight, 1.0 }, { fillLight, 0.3 } }, 0.3, 0.5);

    // A faint trace of the moulding: fine concentric rings.
    return c * (1.0 + 0.015 * sampleRow (lathe, r * 3.0));
}

//==========================================================================
// Writes a layer image from a shading function, 3 x 3 supersampled, for the
// pixels inside [rMin, rMax] from the centre.
template <typename ShadeFn>
juce::Image shadeLayer (double rMin, double rMax, ShadeFn&& shade)
{
    juce::Image layer (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (layer, juce::Image::BitmapData::writeOnly);

    const int y0 = std::max (0, (int)std::floor (cy - rMax - 2));
    const int y1 = std::min (size - 1, (int)std::ceil (cy + rMax + 2));

    for (int py = y0; py <= y1; ++py)
    {
        for (int px = y0; px <= y1; ++px)
        {
            const double ddx = px + 0.5 - cx, ddy = py + 0.5 - cy;
            const double rr = std::sqrt (ddx * ddx + ddy * ddy);
            if (rr > rMax + 2.0 || rr < rMin - 2.0)
                continue;

            RGBf sum;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx)
                    sum = sum + shade (px + (sx + 0.5) / 3.0, py + (sy + 0.5) / 3.0);
            sum = sum * (1.0 / 9.0);

            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (px, py));
            p->setARGB (255, toSRGB8 (sum.r), toSRGB8 (sum.g), toSRGB8 (sum.b));
        }
    }
    return layer;
}

// Opacity of the skirt's silhouette: a soft ramp 1.5 pixels wide that is
// exactly zero at and beyond the outer radius.
void applySilhouette (juce::Image& layer)
{
    juce::Image::BitmapData data (layer, juce::Image::BitmapData::readWrite);
    for (int py = 0; py < size; ++py)
    {
        for (int px = 0; px < size; ++px)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (px, py));
            const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
            const double r = std::sqrt (dx * dx + dy * dy);
            const double a = clamp01 ((skirtRadius - r) / 1.5);
            if (a <= 0.0)
            {
                p->setARGB (0, 0, 0, 0);
                continue;
            }
            if (a < 1.0)
            {
                const auto alpha = (uint8_t)std::lround (a * 255.0);
                p->setARGB (alpha, p->getRed(), p->getGreen(), p->getBlue());
            }
            p->premultiply();
        }
    }
}

juce::Image draw()
{
    NoiseSource rng (0x4f7276696b4b6e62ull);
    const SkirtGrain grain (rng);
    const auto lathe = noiseRow (rng, (int)(capRadius * 3.0) + 8, 2);

    juce::Image picture (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const auto basePath = flutedOutline (baseRadius);
        const auto capPath = flutedOutline (capRadius);

        // Metal skirt: opaque layer first, silhouette applied afterwards so the
        // rim's opacity ramp carries the skirt's own colours.
        auto skirt = shadeLayer (baseRadius - fluteDepth - 4.0, skirtRadius + 1.0,
                                 [&] (double x, double y) { return shadeSkirt (x, y, grain); });
        {
            juce::Graphics sg (skirt);

            // A pointer mark engraved into the skirt and filled with the same cream.
            const float w = (float)(pointerWidth * 0.8);
            const float top = (float)(cy - (skirtRadius - skirtEdge - 3.0));
            const float bottom = (float)(cy - (baseRadius + 7.0));
            juce::Rectangle<float> groove ((float)cx - w * 0.5f, top, w, bottom - top);

            sg.setColour (juce::Colour (0xa0161410));
            sg.fillRoundedRectangle (groove.expanded (2.0f), 3.0f);
            sg.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9dcbd), (float)cx, top,
                                                      juce::Colour (0xfff4e9cd), (float)cx, bottom, false));
            sg.fillRoundedRectangle (groove, 2.0f);
            // Shadow of the groove's upper-left wall on the fill.
            sg.setColour (juce::Colour (0x40000000));
            sg.fillRect (groove.withWidth (2.5f));
            sg.fillRect (groove.withHeight (2.0f));

            // Soft contact shadow of the fluted body on the skirt.
            juce::DropShadow (juce::Colour (0xb0000000), 22, { 5, 8 }).drawForPath (sg, basePath);
            juce::DropShadow (juce::Colour (0x90000000), 6, { 0, 0 }).drawForPath (sg, basePath);
        }
        applySilhouette (skirt);
        g.drawImageAt (skirt, 0, 0);

        // Fluted, tapered sides.
        auto side = shadeLayer (capRadius - fluteDepth - 4.0, baseRadius + 2.0,
                                [] (double x, double y) { return shadeSide (x, y); });
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (basePath);
            g.drawImageAt (side, 0, 0);
        }

        // Domed top face.
        auto cap = shadeLayer (0.0, capRadius + 2.0, [&] (double x, double y) { return shadeCap (x, y, lathe); });
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (capPath);
            g.drawImageAt (cap, 0, 0);

            // Painted pointer line, twelve o'clock, running on over the edge
            // and down the flutes (see shadeSide).
            const double lineTop = capRadius + 6.0;
            juce::Rectangle<float> line ((float)(cx - pointerWidth * 0.5), (float)(cy - lineTop), (float)pointerWidth,
                                         (float)(lineTop - pointerInner));
            g.setColour (juce::Colour (0x60000000));
            g.fillRoundedRectangle (line.expanded (2.0f), 5.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6ebcf), (float)cx, line.getY(),
                                                     juce::Colour (0xffeee1c0), (float)cx, line.getBottom(), false));
            g.fillRoundedRectangle (line, 4.0f);

            // Soft sheen of the dome: a broad glow and a tighter highlight
            // towards the key light, over paint and plastic alike.
            const auto hx = (float)(cx + keyLight.x * capRadius * 0.62);
            const auto hy = (float)(cy + keyLight.y * capRadius * 0.62);

            juce::ColourGradient broad (juce::Colours::white.withAlpha (0.05f), hx, hy,
                                        juce::Colours::white.withAlpha (0.0f), hx + (float)capRadius * 0.95f, hy, true);
            broad.addColour (0.45, juce::Colours::white.withAlpha (0.022f));
            g.setGradientFill (broad);
            g.fillPath (capPath);

            juce::ColourGradient tight (juce::Colours::white.withAlpha (0.11f), hx, hy,
                                        juce::Colours::white.withAlpha (0.0f), hx + (float)capRadius * 0.3f, hy, true);
            tight.addColour (0.5, juce::Colours::white.withAlpha (0.03f));
            g.setGradientFill (tight);
            g.fillEllipse (hx - (float)capRadius * 0.3f, hy - (float)capRadius * 0.3f, (float)capRadius * 0.6f,
                           (float)capRadius * 0.6f);

            // The dome falls away slightly towards the far side.
            const auto sx = (float)(cx - keyLight.x * capRadius * 0.9);
            const auto sy = (float)(cy - keyLight.y * capRadius * 0.9);
            juce::ColourGradient falloff (juce::Colours::black.withAlpha (0.0f), (float)cx, (float)cy,
                                          juce::Colours::black.withAlpha (0.22f), sx, sy, false);
            g.setGradientFill (falloff);
            g.fillPath (capPath);
        }
    }

    return picture;
}
} // namespace knob

//==============================================================================
// Dark brushed metal.
namespace metal
{
constexpr int size = 1254;

juce::Image draw()
{
    NoiseSource rng (0x4f72766b4d74616cull);

    // Brushing: every row gets its own streak pattern at three lengths,
    // blurred along x only and wrapped, so nothing starts or stops at the edges.
    std::vector<float> field ((size_t)size * size);
    for (int y = 0; y < size; ++y)
    {
        const auto longStreaks = noiseRow (rng, size, 150);
        const auto midStreaks = noiseRow (rng, size, 32);
        const auto shortStreaks = noiseRow (rng, size, 6);
        for (int x = 0; x < size; ++x)
            field[(size_t)(y * size + x)] =
                0.5f * longStreaks[(size_t)x] + 0.6f * midStreaks[(size_t)x] + 0.35f * shortStreaks[(size_t)x];
    }

    // Neighbouring rows share a little of each other's streaks, the way a
    // brush's bristles overlap.
    std::vector<float> soft (field.size());
    for (int y = 0; y < size; ++y)
    {
        const int ya = std::max (0, y - 1), yb = std::min (size - 1, y + 1);
        for (int x = 0; x < size; ++x)
            soft[(size_t)(y * size + x)] = 0.6f * field[(size_t)(y * size + x)] + 0.2f * field[(size_t)(ya * size + x)]
                                           + 0.2f * field[(size_t)(yb * size + x)];
    }
    normalise (soft);

    // Faint large-scale unevenness: a coarse grid of random values, smoothly
    // interpolated, stretched along the brushing direction.
    constexpr int gridW = 5, gridH = 9;
    float grid[gridH][gridW];
    for (auto& row : grid)
        for (auto& v : row)
            v = (float)rng.bell();

    auto smooth = [] (double t) { return t * t * (3.0 - 2.0 * t); };
    auto cloud = [&] (double x, double y)
    {
        const double gx = x / size * (gridW - 1), gy = y / size * (gridH - 1);
        const int ix = std::min (gridW - 2, (int)gx), iy = std::min (gridH - 2, (int)gy);
        const double tx = smooth (gx - ix), ty = smooth (gy - iy);
        const double top = grid[iy][ix] * (1 - tx) + grid[iy][ix + 1] * tx;
        const double bot = grid[iy + 1][ix] * (1 - tx) + grid[iy + 1][ix + 1] * tx;
        return top * (1 - ty) + bot * ty;
    };

    // Base colour: a slightly green-tinted dark grey, about #3f4342.
    const double baseR = 63.0, baseG = 67.0, baseB = 66.0;

    juce::Image picture (juce::Image::RGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const double streak = soft[(size_t)(y * size + x)];
                const double large = cloud (x, y);
                const double grain = rng.uniform() - rng.uniform(); // triangular dither
                const double k = 1.0 + 0.052 * streak + 0.02 * large;

                auto* p = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y));
                p->setARGB (255, (uint8_t)juce::jlimit (0, 255, (int)std::floor (baseR * k + 0.5 + grain)),
                            (uint8_t)juce::jlimit (0, 255, (int)std::floor (baseG * k + 0.5 + grain)),
                            (uint8_t)juce::jlimit (0, 255, (int)std::floor (baseB * k + 0.5 + grain)));
            }
        }
    }

    // A scatter of finer, brighter and darker scratches along the grain,
    // each fading in and out along its length.
    {
        juce::Graphics g (picture);
        for (int i = 0; i < 900; ++i)
        {
            const auto y = (float)rng.range (0.0, size);
            const auto length = (float)rng.range (60.0, 520.0);
            const auto x = (float)rng.range (-length * 0.5, size - length * 0.5);
            const bool bright = rng.uniform() < 0.6;
            const auto alpha = (float)rng.range (0.025, 0.075);
            const auto thickness = (float)rng.range (0.6, 1.4);

            const auto colour = bright ? juce::Colour (0xffb8bcba) : juce::Colour (0xff101211);
            juce::ColourGradient fade (colour.withAlpha (0.0f), x, y, colour.withAlpha (0.0f), x + length, y, false);
            fade.addColour (0.5, colour.withAlpha (alpha));
            g.setGradientFill (fade);
            g.fillRect (x, y, length, thickness);
        }
    }

    return picture;
}
} // namespace metal

//==============================================================================
bool writePNG (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return false;

    out.flush();
    return ! out.getStatus().failed();
}

} // namespace

int main (int argc, char* argv[])
{
    // By default, resources/ of the tree this source file belongs to.
    auto dir =
        juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("resources");
    auto knobFile = dir.getChildFile ("Orvik_vintage_knob_v2.png");
    auto metalFile = dir.getChildFile ("Orvik_dark_brushed_metal_v2.png");

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (argc == 2)
    {
        dir = cwd.getChildFile (argv[1]);
        knobFile = dir.getChildFile ("Orvik_vintage_knob_v2.png");
        metalFile = dir.getChildFile ("Orvik_dark_brushed_metal_v2.png");
    }
    else if (argc == 3)
    {
        knobFile = cwd.getChildFile (argv[1]);
        metalFile = cwd.getChildFile (argv[2]);
    }
    else if (argc > 3)
    {
        std::fprintf (stderr, "usage: make_pictures [DIR | KNOB.png METAL.png]\n");
        return 2;
    }

    if (! writePNG (knob::draw(), knobFile))
    {
        std::fprintf (stderr, "make_pictures: cannot write %s\n", knobFile.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("wrote %s\n", knobFile.getFullPathName().toRawUTF8());

    if (! writePNG (metal::draw(), metalFile))
    {
        std::fprintf (stderr, "make_pictures: cannot write %s\n", metalFile.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("wrote %s\n", metalFile.getFullPathName().toRawUTF8());
    return 0;
}
