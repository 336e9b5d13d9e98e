// Fails when a screenshot is missing, unreadable, or blank: a picture of a lit
// scene has many colours, a sky above and something darker below it.
#include <cstdio>
#include <cstdlib>
#include <set>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_check FILE.png [min-colours]\n");
        return 2;
    }
    const int minColours = argc > 2 ? std::atoi(argv[2]) : 64;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "png_check: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    std::set<unsigned> colours;
    double topLuma = 0, bottomLuma = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
            colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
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
    if (topLuma < 20 || bottomLuma < 5) {
        std::fprintf(stderr, "png_check: picture is nearly black\n");
        return 1;
    }
    return 0;
}
