#pragma once
// The player's figure: a small low-poly person made of boxes and spheres (head
// with hair and eyes, torso, arms, legs, shoes) and its procedural animation.
// The component reads the figure's animation parameters ("Speed", "MotionSpeed",
// "Grounded", "Jump", "FreeFall") each frame: legs and arms swing with speed, the
// body bobs with the stride, the limbs tuck in the air and rest when standing.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class Animator;
class GameObject;
class Transform;
} // namespace eng

class PlayerFigure : public eng::Component {
  public:
    /// Builds the figure under `parent` with its feet at the parent's origin, facing +z,
    /// about 1.8 m tall. The figure's root carries an Animator and this component.
    static PlayerFigure* Build(eng::GameObject* parent);

    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::GameObject> body;                                 ///< bobs with the stride
    eng::Ref<eng::GameObject> leftArm, rightArm, leftLeg, rightLeg; ///< pivots at shoulders and hips
    eng::Ref<eng::GameObject> neck;                                 ///< the camera anchor; does not bob

    /// Swing of the limbs at the current speed, degrees (for tests and tuning).
    static float StrideAmplitude(float speed);
    /// Stride cycles per second at the current speed.
    static float StrideFrequency(float speed);

    void update() override;

    float phase() const { return phase_; }
    float legAngle() const { return leg_; }

  private:
    float phase_ = 0;
    float leg_ = 0, arm_ = 0, tuck_ = 0, raise_ = 0, bob_ = 0, idle_ = 0;
};
