#pragma once
// The reward wheel's component. For now it only registers itself: its scene
// object also carries the screen-space message panel, which the network
// component finds through SINGLETON. The wheel itself comes later.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

class SpecialDropHandler : public eng::Component {
  public:
    /// The one wheel of the game scene; a second one destroys its own object.
    static eng::Ref<SpecialDropHandler> SINGLETON;

    void awake() override;
    void onDestroy() override;
};
