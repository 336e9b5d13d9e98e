#pragma once
// Procedural low-poly car models made from a catalogue entry's body style and
// dimensions. The car's origin is at ground level, centred, +z forward, +y up.
#include "engine/math/Color.h"
#include "engine/scene/Prefab.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

/// Plain triangle geometry of one car part, before it becomes an engine mesh.
/// Front faces wind counter-clockwise around their outward normal.
struct CarMeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; ///< one per position, unit length
    std::vector<glm::vec2> uvs;     ///< one per position
    std::vector<glm::vec4> colors;  ///< one per position, multiplied into the material
    std::vector<std::uint32_t> indices;

    std::size_t triangleCount() const { return indices.size() / 3; }
    /// Appends `other` (indices re-based).
    void append(const CarMeshData& other);
};

/// Body style and size of a car, in metres.
struct CarShape {
    std::string style; ///< one of CarStyles(); an unknown style builds a sedan
    float length = 4.5f;
    float width = 1.8f;
    float height = 1.45f;
    float wheelbase = 2.7f;
};

/// Every part of one car model, in the car's space except the wheels.
struct CarGeometry {
    CarMeshData body;        ///< painted shell; takes the offer's colour
    CarMeshData glass;       ///< windows, dark tinted
    CarMeshData trim;        ///< grille, bumper strips, plates (vertex coloured)
    CarMeshData headLights;  ///< emissive front lamps
    CarMeshData brakeLights; ///< emissive rear lamps
    /// Tyre and rim around the wheel centre, axle along x; the rim faces +x
    /// on `wheelRight` and -x on `wheelLeft`.
    CarMeshData wheelRight;
    CarMeshData wheelLeft;
    /// Wheel centres in the car's space: front left, front right, rear left, rear right.
    glm::vec3 wheelCentres[4];
    float wheelRadius = 0.3f;

    std::size_t triangleCount() const;
};

/// Builds the geometry of a car. Sizes that make no sense (zero, negative,
/// a wheelbase longer than the car) are clamped to a drivable shape.
CarGeometry BuildCarGeometry(const CarShape& shape);

struct CarScripObj;
struct PersCarScripObj;
namespace eng {
class GameObject;
}

// The object tree of a car: children "Wheel_FL", "Wheel_FR", "Wheel_RL",
// "Wheel_RR" (origin at the wheel centre, axle along local x), "Glass",
// "Trim", "HeadLights", "BrakeLights" and, as the last child, "Body", whose
// material is the instance's own. Meshes are shared by every car of a model.

/// Factory of a catalogue car; the body starts white.
eng::Prefab CarPrefab(const CarScripObj& car);
/// Factory of the look of a personal car (the driving parts are added by the driving code).
eng::Prefab PersonalCarPrefab(const PersCarScripObj& car);
/// Recolours the body of a car built by these factories; other parts keep theirs.
void SetCarColor(eng::GameObject* car, eng::Color32 color);
/// The four wheel objects, front left, front right, rear left, rear right (missing ones skipped).
std::vector<eng::GameObject*> CarWheels(eng::GameObject* car);
