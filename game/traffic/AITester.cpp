/*
 * Answers each car's arrival event with the next point as its destination. The car itself holds
 * the last index, so no progress is kept here.
 */
#include "game/traffic/AITester.h"

#include "engine/scene/Log.h"
#include "game/traffic/AICarManager.h"

void AITester::start() {
    if (points.empty()) {
        if (!cars.empty()) eng::logWarning("AITester: no points to drive to");
        return;
    }
    for (std::size_t i = 0; i < cars.size(); ++i) {
        AICarManager* car = cars[i].get();
        if (!car) continue;
        car->OnDestinationReached.add(this, static_cast<int>(i), [this, i] { CarReachedDestination(i); });
        car->SetDestination(false, points[0].get(), 0);
    }
}

void AITester::onDestroy() {
    for (auto& car : cars)
        if (car) car->OnDestinationReached.removeAll(this);
}

void AITester::CarReachedDestination(std::size_t index) {
    if (index >= cars.size() || points.empty()) return;
    AICarManager* car = cars[index].get();
    if (!car) return;
    // Signed, so that the wrap below copes with negative indices: with 3 points, index 2 leads to
    // 0, while -5 gives -4 % 3 = -1, then 2.
    const auto n = static_cast<std::int32_t>(points.size());
    // A negative index (a destination set by someone else) counts as before the first point.
    const std::int32_t next = ((car->GetLastTargetIndex() + 1) % n + n) % n;
    car->SetDestination(false, points[static_cast<std::size_t>(next)].get(), next);
}
