#pragma once
// A small lit scene (ground, coloured boxes, one turning, camera and sun) that the
// program shows until the game's own scenes take over; also the renderer's smoke test.
#include "engine/scene/Scene.h"

void buildTestScene(eng::SceneBuild& build);
