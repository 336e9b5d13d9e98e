#pragma once
// PNG output for procedural pictures (art dumps, screenshots of generated content).
#include "game/content/Canvas2D.h"

#include <string>

/// Writes the picture as an 8-bit RGBA PNG. False (and a log line) when the picture is malformed or
/// the file cannot be written.
bool WritePng(const Image2D& image, const std::string& path);
