// SPDX-License-Identifier: GPL-2.0-or-later
#include "pixelart.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

// Grid files, read in this order; a later picture of the same name is an error.
static const char* const GRID_FILES[] = {"ship.txt", "penguinoid.txt", "enemies.txt", "interface.txt", "icons.txt"};

// Strips one trailing carriage return from each line, so files with Windows line ends still match
// exact tests such as "end". Blank lines are kept, because the loaders derive line numbers from
// the index.
static std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Stops at the first bad entry. A letter listed twice takes its later colour, and a file with no
// entries fails without a message.
static bool load_palette(const AssetContext& ctx, ArtSources* art)
{
    std::string text;
    if (!read_source(ctx, "images/palette.txt", &text)) {
        fprintf(stderr, "assetgen: missing images/palette.txt\n");
        return false;
    }
    int n = 0;
    for (const std::string& line : split_lines(text)) {
        if (line.empty() || line[0] == '#') continue;
        char c = 0;
        int r, g, b;
        // The leading space in the format skips indentation before the letter. '.' is refused
        // because load_grids reads it as a transparent pixel, so such a colour could never be
        // drawn.
        if (sscanf(line.c_str(), " %c %d %d %d", &c, &r, &g, &b) != 4 || c == '.' ||
            (r == 255 && g == 255 && b == 255)) {
            fprintf(stderr, "assetgen: palette.txt: bad entry \"%s\"\n", line.c_str());
            return false;
        }
        art->palette[c] = rgb(r, g, b);
        ++n;
    }
    return n > 0;
}

// Turns each block from "picture NAME" to "end" into an Image, looking up colours as it goes, so
// the palette must already be loaded. Comments and blank lines are skipped only between pictures;
// inside one, every line is a pixel row.
static bool load_grids(const AssetContext& ctx, const char* file, ArtSources* art)
{
    std::string text, path = std::string("images/") + file;
    if (!read_source(ctx, path, &text)) {
        fprintf(stderr, "assetgen: missing %s\n", path.c_str());
        return false;
    }
    std::vector<std::string> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("picture ", 0) != 0) {
            fprintf(stderr, "assetgen: %s:%zu: expected \"picture NAME\"\n", path.c_str(), i + 1);
            return false;
        }
        std::string name = line.substr(8);
        std::vector<std::string> rows;
        size_t j = i + 1;
        for (; j < lines.size() && lines[j] != "end"; ++j) rows.push_back(lines[j]);
        if (j == lines.size() || rows.empty()) {
            fprintf(stderr, "assetgen: %s: picture %s has no rows or no \"end\"\n", path.c_str(), name.c_str());
            return false;
        }
        // The longest row sets the width; shorter rows leave their right-hand pixels unset.
        size_t w = 0;
        for (const std::string& r : rows) w = std::max(w, r.size());
        Image img(int(w), int(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                char c = rows[y][x];
                if (c == '.' || c == ' ') continue;
                auto it = art->palette.find(c);
                if (it == art->palette.end()) {
                    fprintf(stderr, "assetgen: %s:%zu: colour '%c' is not in the palette\n", path.c_str(), i + 2 + y, c);
                    return false;
                }
                img.set(int(x), int(y), it->second);
            }
        // emplace keeps an existing entry and returns false in second. The map is shared by all
        // grid files, so this also catches a name repeated in another file.
        if (!art->grids.emplace(name, img).second) {
            fprintf(stderr, "assetgen: %s: picture %s defined twice\n", path.c_str(), name.c_str());
            return false;
        }
        // Jumps to the "end" line; the loop's own increment then steps past it.
        i = j;
    }
    return true;
}

// Comments start with ';' here because '#' is a lit pixel. Unlike pictures, a glyph defined twice
// replaces the earlier one.
static bool load_font(const AssetContext& ctx, ArtSources* art)
{
    std::string text;
    if (!read_source(ctx, "images/font.txt", &text)) {
        fprintf(stderr, "assetgen: missing images/font.txt\n");
        return false;
    }
    std::vector<std::string> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        // "glyph " takes six characters, so a length of at least 7 guarantees that key[0] exists.
        if (line.rfind("glyph ", 0) != 0 || line.size() < 7) {
            fprintf(stderr, "assetgen: font.txt:%zu: expected \"glyph C\"\n", i + 1);
            return false;
        }
        std::string key = line.substr(6);
        char c = key == "space" ? ' ' : key[0];
        Glyph g;
        size_t j = i + 1, n = 0;
        for (; j < lines.size() && lines[j] != "end"; ++j, ++n) {
            // Checked before the row is stored, since rows holds just eight strings.
            if (n >= 8) {
                fprintf(stderr, "assetgen: font.txt:%zu: glyph %s has more than 8 rows\n", j + 1, key.c_str());
                return false;
            }
            g.rows[n] = lines[j];
            // The width counts every character, lit or not, so trailing dots widen a glyph.
            g.w = std::max(g.w, int(lines[j].size()));
        }
        if (j == lines.size()) {
            fprintf(stderr, "assetgen: font.txt: glyph %s has no \"end\"\n", key.c_str());
            return false;
        }
        // A space drawn without columns still needs an advance; 3 matches what unknown characters
        // get.
        if (c == ' ' && g.w == 0) g.w = 3;
        art->font[c] = g;
        i = j;
    }
    return !art->font.empty();
}

// The palette comes first because load_grids resolves letters to colours while reading. After a
// failure, art keeps whatever was loaded before it.
bool load_art_sources(const AssetContext& ctx, ArtSources* art)
{
    if (!load_palette(ctx, art)) return false;
    for (const char* f : GRID_FILES)
        if (!load_grids(ctx, f, art)) return false;
    return load_font(ctx, art);
}

// An unknown letter gives magenta, which stands out on screen.
Colour pal(const ArtSources& art, char c)
{
    auto it = art.palette.find(c);
    return it == art.palette.end() ? 0xFF00FF : it->second;
}

// The reference points into art, or to one shared static picture, so it must not outlive art.
const Image& grid(const ArtSources& art, const std::string& name)
{
    static const Image missing(1, 1);
    auto it = art.grids.find(name);
    if (it == art.grids.end()) {
        fprintf(stderr, "assetgen: no grid named %s\n", name.c_str());
        return missing;
    }
    return it->second;
}

// Tries the exact character, then its capital, so a font without small letters still shows them.
// The cast matters: toupper is undefined for negative char values.
static const Glyph* glyph_of(const ArtSources& art, char c)
{
    auto it = art.font.find(c);
    if (it == art.font.end()) it = art.font.find(char(toupper(static_cast<unsigned char>(c))));
    return it == art.font.end() ? nullptr : &it->second;
}

// Rows may be shorter than the glyph's width, so x is tested against the row itself. Testing y
// first keeps the rows index in range.
static bool glyph_on(const Glyph& g, int x, int y)
{
    return y >= 0 && y < 8 && x >= 0 && x < int(g.rows[y].size()) && g.rows[y][size_t(x)] == '#';
}

// Spacing goes between letters, not after the last: two 5-column glyphs with spacing 1 give 5 + 1
// + 5 = 11. text_mask must advance by the same amounts, or its writes would miss the mask.
int text_width(const ArtSources& art, const std::string& text, int spacing)
{
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyph_of(art, text[i]);
        w += (g ? g->w : 3) + (i + 1 < text.size() ? spacing : 0);
    }
    return w;
}

// The text as a mask in font pixels, 8 rows high.
static std::vector<std::vector<bool>> text_mask(const ArtSources& art, const std::string& text, int spacing)
{
    int w = text_width(art, text, spacing);
    // At least one column, so empty text still yields a valid picture.
    std::vector<std::vector<bool>> m(8, std::vector<bool>(size_t(std::max(w, 1)), false));
    int x = 0;
    for (char c : text) {
        const Glyph* g = glyph_of(art, c);
        if (g)
            for (int y = 0; y < 8; ++y)
                for (int i = 0; i < g->w; ++i)
                    if (glyph_on(*g, i, y)) m[size_t(y)][size_t(x + i)] = true;
        x += (g ? g->w : 3) + spacing;
    }
    return m;
}

Image render_text(const ArtSources& art, const std::string& text, const TextStyle& st)
{
    auto m = text_mask(art, text, st.spacing);
    int fw = int(m[0].size()), s = st.scale;
    // Trim empty descender rows so the picture is no taller than its text.
    int rows = 7;
    for (int x = 0; x < fw; ++x)
        if (m[7][size_t(x)]) rows = 8;
    int t = std::max(1, s / 2);                  // outline thickness
    int sh = st.shadow ? std::max(1, s / 2) : 0;
    int margin = t;
    // For 11 columns at scale 2 without descenders, t and sh are both 1, giving 22 + 2 + 1 = 25 by
    // 14 + 2 + 1 = 17 pixels.
    Image out(fw * s + 2 * margin + sh, rows * s + 2 * margin + sh);
    // Anything outside the mask counts as empty, so letters touching its border still get bevelled
    // edges.
    auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < fw && y < 8 && m[size_t(y)][size_t(x)]; };

    Image body(out.w, out.h);
    Colour hi = st.highlight != CLEAR ? st.highlight : mix(st.top, 0xFFFFF0, 0.55);
    Colour lo = mix(st.bottom, st.outline, 0.45);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < fw; ++x) {
            if (!on(x, y)) continue;
            for (int j = 0; j < s; ++j)
                for (int i = 0; i < s; ++i) {
                    int py = y * s + j;
                    // The gradient spans the seven rows above the baseline: at scale 2 it reaches
                    // 1.0 at py = 13, and descender pixels 14 and 15 are held there.
                    Colour c = mix(st.top, st.bottom, std::min(1.0, py / double(7 * s - 1)));
                    // Bevel: lit from the top left, shaded bottom right.
                    if (s >= 2) {
                        // Only edges facing an empty font pixel are bevelled, so strokes stay
                        // joined. The light side is tested first and wins where both apply. At
                        // scale 1 each pixel would be its own edge, hence the size test above.
                        if ((j == 0 && !on(x, y - 1)) || (i == 0 && !on(x - 1, y))) c = hi;
                        else if ((j == s - 1 && !on(x, y + 1)) || (i == s - 1 && !on(x + 1, y))) c = lo;
                    }
                    body.set(margin + x * s + i, margin + py, c);
                }
        }
    // Outline by dilation, then the shadow as the dilated shape moved down-right.
    Image outline = body;
    // The margin equals this number of passes; change them together.
    for (int k = 0; k < t; ++k) add_outline(outline, st.outline);
    if (sh) {
        Image shadow(out.w, out.h);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                if (outline.opaque(x - sh, y - sh)) shadow.set(x, y, mix(st.outline, 0x000000, 0.3));
        blit(out, shadow, 0, 0);
    }
    // Drawn after the shadow so that the lettering covers it.
    blit(out, outline, 0, 0);
    return out;
}

void draw_small_text(Image& img, const ArtSources& art, int x, int y, const std::string& text, Colour c)
{
    for (char ch : text) {
        const Glyph* g = glyph_of(art, ch);
        if (g)
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < g->w; ++i)
                    if (glyph_on(*g, i, j)) img.set(x + i, y + j, c);
        // Same advance as text_width with its default spacing, so that function can be used to
        // align these labels.
        x += (g ? g->w : 3) + 1;
    }
}
