#pragma once
// A simple driver source for AI cars: sends each car around a closed list of points, for
// ever. An alternative to the route follower for trying cars out on a few marks.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <cstddef>
#include <vector>

class AICarManager;

class AITester : public eng::Component {
  public:
    std::vector<eng::Ref<AICarManager>> cars;
    std::vector<eng::Ref<eng::GameObject>> points;

    void start() override;
    void onDestroy() override;
    /// Car `index` of `cars` arrived: on to the point after the one it reached.
    void CarReachedDestination(std::size_t index);
};
