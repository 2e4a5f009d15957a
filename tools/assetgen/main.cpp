// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "assetgen.h"
#include "images.h"

// Runs the asset builder from the command line and holds the file helpers its writers share. main
// fills an AssetContext from the options, then runs the images, sounds, music, review sheet and
// icons in that order, and the first failure ends the run with status 1. read_source reads below
// assets_dir, and write_output writes below out_dir once make_dirs has created the parent folders.
// make_dirs works through growing prefixes, so "a/b/c" makes a, a/b and a/b/c; starting at 1 keeps
// an absolute path from giving an empty prefix.
static bool make_dirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            // EEXIST is accepted because parents are shared between outputs and remain from
            // earlier runs.
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool write_output(const AssetContext& ctx, const std::string& relative, const std::vector<uint8_t>& bytes)
{
    std::string path = ctx.out_dir + "/" + relative;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !make_dirs(path.substr(0, slash))) {
        fprintf(stderr, "assetgen: cannot create the folder for %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes what stdio still buffers, so a full disk may show only here. It stands first
    // in the test so that the file is closed even after a failed fwrite.
    ok = (fclose(f) == 0) && ok;
    if (!ok) fprintf(stderr, "assetgen: short write on %s\n", path.c_str());
    return ok;
}

bool read_source(const AssetContext& ctx, const std::string& relative, std::string* text)
{
    std::string path = ctx.assets_dir + "/" + relative;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    text->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    fclose(f);
    return true;
}

static const char USAGE[] =
    "usage: assetgen --assets DIR [--out DIR [--images-only]] [--review-sheet FILE.png] [--icons DIR]\n"
    "  --out writes the data tree (--images-only: its pictures alone);\n"
    "  --icons writes DIR/ploxitaner-N.png at 16, 32, 48, 64, 128 and 256 px;\n"
    "  the two PNG options can run without --out.\n";

int main(int argc, char** argv)
{
    AssetContext ctx;
    std::string review_file, icon_dir;
    bool images_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last without its value fails this test and ends at the usage text.
        if (a == "--assets" && i + 1 < argc) ctx.assets_dir = argv[++i];
        else if (a == "--out" && i + 1 < argc) ctx.out_dir = argv[++i];
        else if (a == "--review-sheet" && i + 1 < argc) review_file = argv[++i];
        else if (a == "--icons" && i + 1 < argc) icon_dir = argv[++i];
        else if (a == "--images-only") images_only = true;
        else {
            fputs(USAGE, stderr);
            return 1;
        }
    }
    if (ctx.assets_dir.empty() || (ctx.out_dir.empty() && review_file.empty() && icon_dir.empty())) {
        fputs(USAGE, stderr);
        return 1;
    }
    if (!ctx.out_dir.empty() &&
        (!write_images(ctx) || (!images_only && (!write_sounds(ctx) || !write_music(ctx)))))
        return 1;
    if (!review_file.empty() && !write_review_sheet(ctx, review_file)) return 1;
    if (!icon_dir.empty() && (!make_dirs(icon_dir) || !write_icons(ctx, icon_dir))) return 1;
    return 0;
}
