#pragma once
// Gives a set of renderers a fresh random colour per material slot; the same slot
// gets the same colour on every renderer of the list (a bus body and its doors).
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <vector>

namespace eng {
class MeshRenderer;
}

class ColorRandomizer : public eng::Component {
  public:
    std::vector<eng::Ref<eng::MeshRenderer>> meshesToRandomize;
    /// Per material slot: whether that slot takes the random colour.
    std::vector<bool> randomizableColor;

    /// One opaque colour per slot of the first renderer; each renderer gets its own
    /// material copies, so shared materials elsewhere keep their colour.
    void RandomizeMeshesColors();
};
