/*
 * Simulates particles on the CPU: each update ages and moves the living, removes the expired and
 * then spawns what the emission rate owes. Positions and velocities are kept in world or emitter
 * space as `space` says, so spawning, gravity and worldPosition each convert accordingly. Size and
 * colour are not stored but computed from a particle's age.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// Leaked on purpose: emitters destroyed during static teardown still unregister.
std::vector<ParticleSystem*>& registry() {
    static auto* r = new std::vector<ParticleSystem*>();
    return *r;
}
std::uint32_t nextSeed() {
    static std::uint32_t s = 0x9e3779b9u;
    s = s * 1664525u + 1013904223u;
    // The low bit is set because the xorshift in random01 would stay at zero forever from a zero
    // state.
    return s | 1u;
}
} // namespace

ParticleSystem::ParticleSystem() : rng_(nextSeed()) {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

ParticleSystem::~ParticleSystem() {
    auto& r = registry();
    ParticleSystem* last = r.back();
    r[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    r.pop_back();
}

const std::vector<ParticleSystem*>& ParticleSystem::all() {
    return registry();
}

int ParticleSystem::layer() const {
    return gameObject() ? gameObject()->layer() : 0;
}

// Its own generator: effects must not shift the game's random draws.
float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::spawnOne() {
    if (particleCount() >= maxParticles) return;
    Particle p;
    // The floor keeps the division by lifetime in sizeAt and colorAt finite.
    p.lifetime = std::max(1e-3f, lifetime);
    // A direction within the cone around `direction`.
    const glm::vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    // A helper nearly parallel to the axis would make the cross product too short to normalise.
    const glm::vec3 helper = std::fabs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(axis, helper)), v = glm::cross(axis, u);
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // Drawing the cosine uniformly spreads directions evenly over the cone's solid angle; a spread
    // of 0 gives c = 1, straight along the axis, and 180 covers the whole sphere.
    const float c = 1.0f - random01() * (1.0f - cosMax), s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float phi = random01() * 6.2831853f;
    glm::vec3 dir = axis * c + (u * std::cos(phi) + v * std::sin(phi)) * s;
    if (space == ParticleSpace::World) {
        p.position = transform().position();
        dir = transform().transformDirection(dir);
    }
    p.velocity = dir * startSpeed;
    particles_.push_back(p);
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i)
        spawnOne();
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; the dead are swapped out (order does not matter for drawing).
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    const glm::vec3 g =
        space == ParticleSpace::World ? gravity : glm::inverse(transform().rotation()) * gravity;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put, so the particle moved into this slot is still aged in this
            // step.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = p.velocity * keep + g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting || emissionRate <= 0) {
        carry_ = 0;
        return;
    }
    carry_ += emissionRate * dt;
    // At 10 per second and a dt of 0.25, 2.5 are owed: two are born and 0.5 carries over, so the
    // next step bears three. Births refused at maxParticles are dropped, not owed.
    const int born = static_cast<int>(carry_);
    carry_ -= static_cast<float>(born);
    emit(born);
}

void ParticleSystem::update() {
    simulate(Time::deltaTime());
}

glm::vec3 ParticleSystem::worldPosition(const Particle& p) const {
    return space == ParticleSpace::World ? p.position : transform().transformPoint(p.position);
}

float ParticleSystem::sizeAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return startSize + (endSize - startSize) * t;
}

glm::vec4 ParticleSystem::colorAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return startColor + (endColor - startColor) * t;
}

} // namespace eng
