/*
 * Checks that a picture's dimensions match its pixel buffer, then has stb_image_write encode it to
 * a file.
 */
#include "game/content/PngWrite.h"

#include "engine/scene/Log.h"

// A private copy of the PNG writer: the GL renderer compiles one too, and
// programs link both.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool WritePng(const Image2D& image, const std::string& path) {
    // Multiplies as size_t because int could overflow. A 2 by 3 picture must hold exactly 24
    // values, since stb reads that many unchecked.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        eng::logWarning("WritePng: malformed picture for ", path);
        return false;
    }
    // The last argument is the row stride in bytes: rows are tightly packed.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        eng::logWarning("WritePng: cannot write ", path);
        return false;
    }
    return true;
}
