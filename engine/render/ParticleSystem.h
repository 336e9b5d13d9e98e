#pragma once
// A particle emitter: spawns particles at a rate, moves them, ages them and lets
// them die at the end of their lifetime; size and colour follow their age. It
// simulates each frame, headless too; the GL backend draws all of an emitter's
// particles as camera-facing quads in one call.
#include "engine/scene/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace eng {

enum class ParticleSpace {
    World, ///< particles stay where they were born when the emitter moves (dust, smoke)
    Local, ///< particles move with the emitter (flames on an exhaust)
};

class ParticleSystem : public Component {
  public:
    struct Particle {
        glm::vec3 position{0.0f}; ///< world or emitter space, as `space` says
        glm::vec3 velocity{0.0f};
        float age = 0;      ///< seconds
        float lifetime = 1; ///< seconds
    };

    ParticleSystem();
    ~ParticleSystem() override;

    bool emitting = true;
    float emissionRate = 10;               ///< particles per second while emitting
    float lifetime = 1.0f;                 ///< seconds
    float startSpeed = 1.0f;               ///< m/s, in a random direction within the cone around `direction`
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; ///< emitter space
    float spread = 30;                     ///< cone half-angle, degrees
    glm::vec3 gravity{0.0f};               ///< m/s², world space
    float drag = 0;                        ///< share of the velocity lost per second
    float startSize = 0.3f, endSize = 1.0f;
    glm::vec4 startColor{1.0f}, endColor{1.0f, 1.0f, 1.0f, 0.0f};
    ParticleSpace space = ParticleSpace::World;
    /// Drawn at its own colour whatever the light (flames, sparks); else lit like a surface.
    bool unlit = false;
    /// Further particles are not born while this many live.
    int maxParticles = 500;
    /// Render layer, as a renderer's object layer.
    int layer() const;

    /// Spawns `count` particles at once, emitting or not.
    void emit(int count);
    void clear() { particles_.clear(); }
    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// A particle's world position (applies the emitter's transform in local space).
    glm::vec3 worldPosition(const Particle& p) const;
    float sizeAt(const Particle& p) const;
    glm::vec4 colorAt(const Particle& p) const;

    /// Advances the simulation; update() calls it with the frame's time.
    void simulate(float dt);
    void update() override;

    /// Every existing emitter, enabled or not (for the backends).
    static const std::vector<ParticleSystem*>& all();

  private:
    void spawnOne();
    float random01();

    std::vector<Particle> particles_;
    float carry_ = 0; // fraction of a particle owed from earlier frames
    std::uint32_t rng_;
    size_t registryIndex_ = 0;
};

} // namespace eng
