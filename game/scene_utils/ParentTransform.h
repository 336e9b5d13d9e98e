#pragma once
// Moves its object under another one when the scene starts, keeping where it stands.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class GameObject;
}

class ParentTransform : public eng::Component {
  public:
    eng::Ref<eng::GameObject> targetParent;

    void start() override;
};
