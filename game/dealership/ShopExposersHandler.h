#pragma once
// The market's row of display stands. A stand is free while its object is
// inactive; whoever uses one activates it and deactivates it when done, which
// also switches its camera (a child of the stand) on and off, so only stands
// in use are filmed.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class GameObject;
class Texture;
} // namespace eng
class ExposerHandler;
enum class MarketEvent;

class ShopExposersHandler : public eng::Component {
  public:
    static eng::Ref<ShopExposersHandler> SINGLETON;

    /// The direct children of this object, in child order (filled at start).
    std::vector<eng::Ref<eng::GameObject>> exposersTransform;
    std::vector<eng::Ref<ExposerHandler>> exposersHandlers;

    void awake() override;
    void start() override;
    void onDestroy() override;
    /// Puts the market's offers on the stands and switches stands on and off as the market says.
    void OnMarketChanged(MarketEvent change);

    std::vector<eng::Ref<eng::GameObject>> GetAllExposers() const;
    std::vector<eng::Ref<ExposerHandler>> GetAllExposersHandlers() const;
    /// Index of the first inactive stand, or -1.
    static int FindFirstEmptyExposer();
    /// Number of stands (0 with no handler).
    static int Count();

    /// Builds `count` stands under `parent`, each with a turntable and a camera
    /// filming it into `pictures[i]` (made here at `pixels` size). The stands
    /// start free. Returns the handler's object.
    static eng::GameObject* Build(eng::GameObject* parent, int count,
                                  std::vector<std::shared_ptr<eng::Texture>>& pictures, int pixelsWide = 256,
                                  int pixelsHigh = 160);
};
