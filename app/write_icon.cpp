// Writes the program's icon, the emblem of the loading screen, as a PNG: the
// build makes it for `cmake --install`, so the desktop entry shows the game's
// own art.
#include "game/content/IconArt.h"
#include "game/content/PngWrite.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE FILE.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "%s: the size must be 16 to 1024 pixels\n", argv[0]);
        return 2;
    }
    return WritePng(CarEmblem(size), argv[2]) ? 0 : 1;
}
