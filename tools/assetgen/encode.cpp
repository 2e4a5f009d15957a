// BMP for the game (what its loader reads) and PNG for people (the review
// sheet and the desktop icon). Both are written by hand: uncompressed and
// fully deterministic.
#include <algorithm>
#include <array>

#include "canvas.h"

static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
static void put32be(std::vector<uint8_t>& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

std::vector<uint8_t> encode_bmp(const Image& img)
{
    const uint32_t row = (uint32_t(img.w) * 3 + 3) & ~3u;   // rows pad to 4 bytes
    const uint32_t data = row * uint32_t(img.h);
    std::vector<uint8_t> b;
    b.reserve(54 + data);
    b.push_back('B'); b.push_back('M');
    put32(b, 54 + data); put32(b, 0); put32(b, 54);
    put32(b, 40); put32(b, uint32_t(img.w)); put32(b, uint32_t(img.h));   // positive height: bottom-up
    put16(b, 1); put16(b, 24); put32(b, 0); put32(b, data);
    put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);            // 72 dpi, no palette
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            Colour c = img.get(x, y);
            b.push_back(uint8_t(blue_of(c))); b.push_back(uint8_t(green_of(c))); b.push_back(uint8_t(red_of(c)));
        }
        for (uint32_t p = uint32_t(img.w) * 3; p < row; ++p) b.push_back(0);
    }
    return b;
}

static uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

static void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    put32be(out, uint32_t(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

std::vector<uint8_t> encode_png(const Image& img)
{
    // Raw scanlines, filter byte 0 each, RGB.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(img.h) * (1 + size_t(img.w) * 3));
    for (int y = 0; y < img.h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < img.w; ++x) {
            Colour c = img.get(x, y);
            raw.push_back(uint8_t(red_of(c))); raw.push_back(uint8_t(green_of(c))); raw.push_back(uint8_t(blue_of(c)));
        }
    }
    // zlib stream of stored deflate blocks (at most 65535 bytes each).
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        put16(z, uint32_t(n));
        put16(z, uint32_t(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) { a = (a + v) % 65521; b = (b + a) % 65521; }
    put32be(z, b << 16 | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32be(ihdr, uint32_t(img.w)); put32be(ihdr, uint32_t(img.h));
    ihdr.push_back(8); ihdr.push_back(2); ihdr.push_back(0); ihdr.push_back(0); ihdr.push_back(0);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}
