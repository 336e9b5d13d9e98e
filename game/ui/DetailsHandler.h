#pragma once
// A switch for levels of scene detail: child i of this object is shown exactly
// when i <= the level (level 0 shows only the first child, a negative one none).
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <vector>

namespace eng {
class GameObject;
}

class DetailsHandler : public eng::Component {
  public:
    static eng::Ref<DetailsHandler> SINGLETON;
    /// The direct children of this object, in order, as found at creation.
    std::vector<eng::Ref<eng::GameObject>> childs;

    void awake() override;
    void onDestroy() override;
    void SetQualityOfDetail(std::int32_t level);
};
