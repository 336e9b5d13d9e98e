// Fails when a screenshot is missing, unreadable, or blank: a picture of a lit
// scene has many colours, a sky above and something darker below it.
// With --mean X0 Y0 X1 Y1 R G B TOL (the box in fractions of the picture) it also fails
// when the mean colour of that box is more than TOL off R G B in any channel.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// Parses the options, then makes two checks on one decoded picture: the optional mean colour of a
// box, then the colour count and brightness of the whole picture. It returns 2 for arguments it
// cannot use, 1 for a picture that fails and 0 for one that passes.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_check FILE.png [min-colours] [--mean X0 Y0 X1 Y1 R G B TOL]\n");
        return 2;
    }
    // The test for '-' lets --mean follow the file name directly; the minimum then stays at 64.
    const int minColours = argc > 2 && argv[2][0] != '-' ? std::atoi(argv[2]) : 64;
    double box[4] = {0, 0, 0, 0}, want[4] = {0, 0, 0, 0};
    bool checkMean = false;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--mean") == 0) {
            // The last value is argv[i + 8], so with --mean at index 2 argc must be at least 11.
            if (i + 8 >= argc) {
                std::fprintf(stderr, "png_check: --mean takes X0 Y0 X1 Y1 R G B TOL\n");
                return 2;
            }
            for (int k = 0; k < 4; ++k) {
                box[k] = std::atof(argv[i + 1 + k]);
                // want holds R, G, B and, in want[3], the tolerance.
                want[k] = std::atof(argv[i + 5 + k]);
            }
            checkMean = true;
        }
    int w = 0, h = 0, n = 0;
    // The final 3 asks for RGB whatever the file holds, so the pixel offsets below step by 3; n
    // only receives the file's own channel count.
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "png_check: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    if (checkMean) {
        // Fractions are cut down to whole pixels and the far edges are left out: 0.25 to 0.75 of a
        // width of 480 covers columns 120 to 359.
        const int x0 = int(box[0] * w), y0 = int(box[1] * h), x1 = int(box[2] * w), y1 = int(box[3] * h);
        double sum[3] = {0, 0, 0};
        long count = 0;
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x, ++count)
                for (int c = 0; c < 3; ++c)
                    sum[c] += px[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
        // A box thinner than one pixel can hold nothing, and the means below would divide by zero.
        if (count == 0) {
            std::fprintf(stderr, "png_check: the --mean box is empty\n");
            stbi_image_free(px);
            return 2;
        }
        const double r = sum[0] / double(count), g = sum[1] / double(count), b = sum[2] / double(count);
        std::printf("png_check: mean colour of the box %.0f %.0f %.0f\n", r, g, b);
        if (std::fabs(r - want[0]) > want[3] || std::fabs(g - want[1]) > want[3] ||
            std::fabs(b - want[2]) > want[3]) {
            std::fprintf(stderr, "png_check: the box is %.0f %.0f %.0f, not within %.0f of %.0f %.0f %.0f\n",
                         r, g, b, want[3], want[0], want[1], want[2]);
            stbi_image_free(px);
            return 1;
        }
    }
    std::set<unsigned> colours;
    double topLuma = 0, bottomLuma = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
            // Packs a pixel into one number so the set can count distinct colours: 255, 128, 0
            // becomes 0xFF8000.
            colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
            // The weights add up to 1, so brightness stays on the 0 to 255 scale.
            const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            (y < h / 2 ? topLuma : bottomLuma) += l;
        }
    stbi_image_free(px);
    const double half = double(w) * double(h) / 2.0;
    topLuma /= half;
    bottomLuma /= half;
    std::printf("png_check: %dx%d, %zu colours, mean brightness top %.1f bottom %.1f\n", w, h, colours.size(),
                topLuma, bottomLuma);
    if (int(colours.size()) < minColours) {
        std::fprintf(stderr, "png_check: only %zu distinct colours (want %d): blank picture\n",
                     colours.size(), minColours);
        return 1;
    }
    // Either half can fail the picture, so a bright sky over black ground is rejected too.
    if (topLuma < 20 || bottomLuma < 5) {
        std::fprintf(stderr, "png_check: picture is nearly black\n");
        return 1;
    }
    return 0;
}
