// Draws the pane's icon, a quill over a rounded tile, as a 128x128 PNG and wraps it in an
// icns container with one 'ic07' entry; the PNG itself goes to OUTPUT.png when named (the
// icon a Linux desktop shows). Usage: QuillarkIconGenerator OUTPUT.icns [OUTPUT.png]
//
// The PNG is written with stored (uncompressed) deflate blocks, so no image library is needed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The tile and feather coordinates in pixel are absolute and the container entry type is fixed, so
// another size means changing those as well.
constexpr int Size = 128;

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG and icns require: 128 becomes 00 00 00 80.
void putBigEndian32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC that PNG chunks use, one table lookup per byte. The table is built on the first call and
// reused. Starting from all ones and inverting at the end are part of the format; empty input
// gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putChunk(Bytes& png, const char type[4], const Bytes& data)
{
    // The length counts the data alone, while the CRC covers type and data. IEND thus has length 0
    // but a CRC over its four type bytes.
    putBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBigEndian32(png, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored blocks.
Bytes zlibStored(const Bytes& raw)
{
    Bytes out {0x78, 0x01};
    std::size_t offset = 0;
    // A stored block has a 16-bit length, hence the limit of 65535. The icon's 65664 raw bytes
    // make two blocks, of 65535 and 129. The loop body runs at least once, so empty input still
    // gets the final block a stream needs.
    do {
        std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        // Length and its complement go low byte first, unlike the checksum below: 129 is written
        // as 81 00 7E FF.
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset), raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    // Adler-32 over the uncompressed bytes. The single byte 1 gives a = 2 and b = 2, stored as 00
    // 02 00 02.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian32(out, (b << 16) | a);
    return out;
}

// Components run from 0 to 1, and the colour is not multiplied by alpha.
struct Rgba {
    double r, g, b, a;
};

// Coverage in [0,1] of a rounded square of half-size h and corner radius r, centred at c.
double roundedSquare(double x, double y, double c, double h, double r)
{
    double dx = std::max(std::abs(x - c) - (h - r), 0.0);
    double dy = std::max(std::abs(y - c) - (h - r), 0.0);
    // Negative inside, zero on the edge. With c = 64, h = 58 and r = 22, the point (122, 64) has
    // dx = 22, distance 0 and coverage 0.5; half a pixel further in, coverage is 1.
    double distance = std::sqrt(dx * dx + dy * dy) - r;
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

// Distance from point p to the segment ab.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    double vx = bx - ax, vy = by - ay;
    // Clamping t keeps the nearest point on the segment. The end points must differ, or the
    // division is by zero.
    double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    double qx = ax + t * vx - px, qy = ay + t * vy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// Puts top over bottom. The mix divides by the resulting alpha because colours are kept
// unmultiplied, so two transparent inputs return early.
Rgba over(Rgba top, Rgba bottom)
{
    double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0)
        return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

Rgba pixel(double x, double y)
{
    Rgba colour {0, 0, 0, 0};
    // Tile: deep teal, lighter towards the top.
    double tile = roundedSquare(x, y, Size / 2.0, 58, 22);
    // y grows downwards, so shade is 0 at the top edge, where the full lightening is added.
    double shade = y / Size;
    colour = over({0.10 + 0.10 * (1 - shade), 0.42 + 0.20 * (1 - shade), 0.52 + 0.18 * (1 - shade), tile}, colour);

    // The feather: an ellipse-ish vane along the diagonal from lower left to upper right.
    double ax = 34, ay = 98, bx = 98, by = 26;
    double length = std::hypot(bx - ax, by - ay);
    // (ux, uy) is the unit vector along the feather and (-uy, ux) is perpendicular to it; they
    // turn a point into a position along the feather and a signed offset across it.
    double ux = (bx - ax) / length, uy = (by - ay) / length;
    double along = ((x - ax) * ux + (y - ay) * uy) / length;  // 0 at the nib, 1 at the tip
    double across = (x - ax) * -uy + (y - ay) * ux;
    if (along > 0.18 && along < 1.0) {
        // The sine makes the width 0 at 0.18 and at 1, and widest, 15 pixels to each side, halfway
        // at 0.59.
        double halfWidth = 15 * std::sin(3.14159265 * (along - 0.18) / 0.82);
        double cover = std::clamp(halfWidth - std::abs(across) + 0.5, 0.0, 1.0);
        // Barbs: faint stripes across the vane.
        double barb = 0.88 + 0.12 * std::cos(along * 90.0);
        colour = over({0.97 * barb, 0.95 * barb, 0.88 * barb, cover * tile}, colour);
    }
    // Shaft and nib.
    double shaft = segmentDistance(x, y, ax - 6, ay + 6, bx, by);
    // Full cover up to 0.6 pixels from the line, fading to none at 1.6. The factor tile clips the
    // shaft to the tile, as it does the vane.
    colour = over({0.30, 0.22, 0.12, std::clamp(1.6 - shaft, 0.0, 1.0) * tile}, colour);
    return colour;
}

Bytes png()
{
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(Size) * (Size * 4 + 1));
    for (int y = 0; y < Size; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < Size; ++x) {
            // 4x4 supersampling for smooth edges.
            Rgba sum {0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    Rgba p = pixel(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                    // Colours are weighted by alpha, so transparent samples do not darken the
                    // edges; channel divides the weight out again.
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                }
            }
            auto channel = [&](double premultiplied) {
                return static_cast<std::uint8_t>(std::lround(sum.a > 0 ? 255 * premultiplied / sum.a : 0));
            };
            raw.push_back(channel(sum.r));
            raw.push_back(channel(sum.g));
            raw.push_back(channel(sum.b));
            // Alpha averages all 16 samples: 8 opaque ones give 127.5, rounded to 128.
            raw.push_back(static_cast<std::uint8_t>(std::lround(255 * sum.a / 16)));
        }
    }

    Bytes out {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigEndian32(header, Size);
    putBigEndian32(header, Size);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", {});
    return out;
}

bool writeFile(const char* program, const char* path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.icns [OUTPUT.png]\n", argv[0]);
        return 2;
    }
    Bytes image = png();
    Bytes icns {'i', 'c', 'n', 's'};
    putBigEndian32(icns, static_cast<std::uint32_t>(8 + 8 + image.size()));
    icns.insert(icns.end(), {'i', 'c', '0', '7'});
    putBigEndian32(icns, static_cast<std::uint32_t>(8 + image.size()));
    icns.insert(icns.end(), image.begin(), image.end());

    if (!writeFile(argv[0], argv[1], icns))
        return 1;
    if (argc == 3 && !writeFile(argv[0], argv[2], image))
        return 1;
    return 0;
}
