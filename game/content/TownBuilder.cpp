#include "game/content/TownBuilder.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "game/core/Layers.h"

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using Key = std::tuple<int, int, int, int>; // group, batch, chunk x, chunk z
constexpr int kOwnBase = 100;               // batch ids of materials drawn on their own
// Metres: a batch is culled in runs of pieces about this wide, so an area half in view
// does not hand the GPU the half out of it.
constexpr float kCullRunSize = 40.0f;

// Opaque materials differ only in colour, so they share a few white materials and carry
// their colour in the vertices; that keeps a whole area of the town to a handful of draws.
// Flat: pavement, paint, lawns, roofs and ceilings, which cast no shadow (a shadowless roof
// lets the sun into the showrooms, which have no lamps of their own in the renderer).
enum class Batch { Flat, Matte, Glossy, Own };

Batch batchOf(const TownLayout& layout, TownMaterial m) {
    switch (m) {
    case TownMaterial::Asphalt:
    case TownMaterial::LaneMarking:
    case TownMaterial::Grass:
    case TownMaterial::Sidewalk:
    case TownMaterial::Kerb:
    case TownMaterial::Paving:
    case TownMaterial::Roof:
    case TownMaterial::Ceiling:
        return Batch::Flat;
    default:
        break;
    }
    switch (layout.shadingOf(m)) {
    case TownShading::Matte:
        return Batch::Matte;
    case TownShading::Glossy:
        return Batch::Glossy;
    default:
        return Batch::Own;
    }
}

std::shared_ptr<eng::Material> sharedMaterial(Batch b) {
    static const std::shared_ptr<eng::Material> ground = eng::Material::lit(glm::vec4(1.0f), 0.08f);
    static const std::shared_ptr<eng::Material> matte = eng::Material::lit(glm::vec4(1.0f), 0.15f);
    static const std::shared_ptr<eng::Material> glossy = eng::Material::lit(glm::vec4(1.0f), 0.6f);
    return b == Batch::Flat ? ground : b == Batch::Matte ? matte : glossy;
}

/// The material of a see-through or glowing surface. Kept across builds of the same palette;
/// a layout with other colours gets new ones.
std::shared_ptr<eng::Material> ownMaterial(const TownLayout& layout, TownMaterial m) {
    static std::shared_ptr<eng::Material> cache[static_cast<int>(TownMaterial::Count)];
    static TownMaterialDef cachedAs[static_cast<int>(TownMaterial::Count)];
    auto& mat = cache[static_cast<int>(m)];
    const TownMaterialDef& def = layout.palette[static_cast<std::size_t>(m)];
    TownMaterialDef& was = cachedAs[static_cast<int>(m)];
    if (mat && was.color == def.color && was.shading == def.shading && was.emission == def.emission)
        return mat;
    was = def;
    mat = eng::Material::lit(layout.colorOf(m), 0.85f);
    if (layout.shadingOf(m) == TownShading::Transparent) {
        mat->kind = eng::MaterialKind::Transparent;
    } else {
        mat->kind = eng::MaterialKind::Emissive;
        mat->emission = layout.emissionOf(m);
        mat->smoothness = 0.4f;
    }
    return mat;
}

std::shared_ptr<const eng::Mesh> unitMesh(TownShape s) {
    static const std::shared_ptr<const eng::Mesh> box = eng::Mesh::box(glm::vec3(1.0f));
    static const std::shared_ptr<const eng::Mesh> plane = eng::Mesh::plane(glm::vec2(1.0f), 1);
    static const std::shared_ptr<const eng::Mesh> cylinder =
        eng::Mesh::cylinder(0.5f, 1.0f, TownLayout::kCylinderSegments);
    static const std::shared_ptr<const eng::Mesh> sphere =
        eng::Mesh::sphere(0.5f, TownLayout::kSphereSegments, TownLayout::kSphereRings);
    switch (s) {
    case TownShape::Box:
        return box;
    case TownShape::Plane:
        return plane;
    case TownShape::Cylinder:
        return cylinder;
    case TownShape::Sphere:
        return sphere;
    }
    return box;
}

glm::mat4 pieceMatrix(const TownPiece& p) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.center);
    if (p.yaw != 0) m = glm::rotate(m, glm::radians(p.yaw), glm::vec3(0, 1, 0));
    return glm::scale(m, p.shape == TownShape::Plane ? glm::vec3(p.size.x, 1.0f, p.size.z) : p.size);
}

eng::GameObject* child(const char* name, eng::Transform* parent) {
    return eng::GameObject::create(name, parent);
}

void place(eng::GameObject* go, glm::vec3 pos, float yaw) {
    go->transform().setPosition(pos);
    go->transform().setEulerAngles({0, yaw, 0});
}

// A box as twelve outward-facing triangles.
void boxMesh(glm::vec3 size, std::vector<glm::vec3>& pos, std::vector<std::uint32_t>& idx) {
    const glm::vec3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i)
        pos.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
        const glm::vec3 centre = (pos[static_cast<size_t>(f[0])] + pos[static_cast<size_t>(f[1])] +
                                  pos[static_cast<size_t>(f[2])] + pos[static_cast<size_t>(f[3])]) *
                                 0.25f;
        std::uint32_t q[4] = {std::uint32_t(f[0]), std::uint32_t(f[1]), std::uint32_t(f[2]),
                              std::uint32_t(f[3])};
        // Wind each face so its normal points away from the box's centre.
        if (glm::dot(glm::cross(pos[q[1]] - pos[q[0]], pos[q[2]] - pos[q[0]]), centre) < 0)
            std::swap(q[1], q[3]);
        idx.insert(idx.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
}

void addCollider(const TownCollider& c, eng::Transform* parent) {
    eng::GameObject* go = child(c.obstacle ? "Ostacolo" : "Suolo", parent);
    place(go, c.center, c.yaw);
    if (c.obstacle) {
        go->addComponent<eng::BoxCollider>()->setSize(c.size);
        return;
    }
    go->setLayer(kGroundLayer);
    if (c.street) go->setTag(kStreetTag);
    // Ground that wheels roll on is a triangle mesh: ray tests against large
    // convex boxes lose precision, and the wheels are rays.
    std::vector<glm::vec3> pos;
    std::vector<std::uint32_t> idx;
    boxMesh(c.size, pos, idx);
    go->addComponent<eng::MeshCollider>()->setMesh(std::move(pos), std::move(idx));
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

eng::GameObject* TownScene::point(const std::string& name) const {
    const auto it = points.find(name);
    if (it != points.end()) return it->second;
    eng::logError("Town: no point named ", name);
    return nullptr;
}

TownScene TownBuilder::build(const TownLayout& layout, const Options& options, eng::Transform* parent) {
    TownScene town;
    town.root = eng::GameObject::create("Citta", parent);
    eng::Transform* root = &town.root->transform();
    eng::GameObject* geometry = child("Geometria", root);
    eng::GameObject* solids = child("Collisioni", root);
    eng::GameObject* named = child("Punti", root);
    eng::GameObject* doorRoot = child("Porte", root);
    town.dealerships = child("Concessionarie", root);

    // Buildings: child 0 the arrival point, child 1 the interior.
    std::vector<eng::GameObject*> interiors;
    for (const TownDealership& d : layout.dealerships) {
        eng::GameObject* b =
            child(("Concessionaria " + std::to_string(d.number)).c_str(), &town.dealerships->transform());
        const std::string prefix = "dealer" + std::to_string(d.number);
        eng::GameObject* arrival = child((prefix + ".arrival").c_str(), &b->transform());
        if (const TownPoint* p = layout.findPoint(prefix + ".arrival")) place(arrival, p->position, p->yaw);
        town.points[prefix + ".arrival"] = arrival;
        interiors.push_back(child("Interno", &b->transform()));
        town.buildings.push_back(b);
    }
    auto buildingOf = [&](int group) -> eng::GameObject* {
        return group >= 1 && group <= static_cast<int>(interiors.size())
                   ? interiors[static_cast<size_t>(group - 1)]
                   : nullptr;
    };

    // Named points. Children (".stand", the stop marker) come after their parents in the
    // layout, so one pass in order is enough.
    for (const TownPoint& p : layout.points) {
        if (town.points.count(p.name)) continue; // arrivals, made above
        eng::Transform* at = &named->transform();
        for (const TownDealership& d : layout.dealerships) {
            const std::string prefix = "dealer" + std::to_string(d.number) + ".";
            // The sale panel and the camera spot belong to the street: the building is hidden
            // while it is still for sale.
            if (startsWith(p.name, prefix) && !startsWith(p.name, prefix + "salePanel") &&
                !startsWith(p.name, prefix + "view"))
                at = &town.buildings[static_cast<size_t>(d.number - 1)]->transform();
        }
        const size_t dot = p.name.rfind(".stand");
        if (dot != std::string::npos && dot + 6 == p.name.size()) {
            if (auto it = town.points.find(p.name.substr(0, dot)); it != town.points.end())
                at = &it->second->transform();
        }
        if (p.name == "bus.stopMarker") {
            if (auto it = town.points.find("bus.stop"); it != town.points.end())
                at = &it->second->transform();
        }
        eng::GameObject* go = eng::GameObject::create(p.name, at);
        place(go, p.position, p.yaw);
        town.points[p.name] = go;
        // Exposers: child 0 is the turntable the car stands on.
        if (p.name.find(".exposer") != std::string::npos && p.name.find(".stand") == std::string::npos) {
            eng::GameObject* table = child("Piattaforma", &go->transform());
            place(table, p.position, p.yaw);
        }
    }

    // Colliders: the interiors' go with their building.
    glm::vec2 groundMin(1e9f), groundMax(-1e9f);
    for (const TownCollider& c : layout.colliders) {
        eng::GameObject* b = buildingOf(c.group);
        addCollider(c, b ? &b->transform() : &solids->transform());
        if (!c.obstacle) {
            const float a = glm::radians(c.yaw), ca = std::cos(a), sa = std::sin(a);
            for (float sx : {-0.5f, 0.5f})
                for (float sz : {-0.5f, 0.5f}) {
                    const glm::vec2 l(sx * c.size.x, sz * c.size.z);
                    const glm::vec2 w(c.center.x + l.x * ca + l.y * sa, c.center.z - l.x * sa + l.y * ca);
                    groundMin = glm::min(groundMin, w);
                    groundMax = glm::max(groundMax, w);
                }
        }
    }
    // Invisible walls where the ground ends, so nothing drives or walks off the world.
    if (groundMin.x < groundMax.x) {
        const glm::vec2 mid = (groundMin + groundMax) * 0.5f, size = groundMax - groundMin;
        const float h = 12.0f, t = 2.0f;
        const struct {
            glm::vec3 centre, extent;
        } walls[] = {{{groundMin.x - t / 2, h / 2, mid.y}, {t, h, size.y + 2 * t}},
                     {{groundMax.x + t / 2, h / 2, mid.y}, {t, h, size.y + 2 * t}},
                     {{mid.x, h / 2, groundMin.y - t / 2}, {size.x + 2 * t, h, t}},
                     {{mid.x, h / 2, groundMax.y + t / 2}, {size.x + 2 * t, h, t}}};
        for (const auto& w : walls) {
            eng::GameObject* go = child("Confine", &solids->transform());
            place(go, w.centre, 0);
            go->addComponent<eng::BoxCollider>()->setSize(w.extent);
        }
    }

    // Doors: each leaf its own object, so it can slide.
    for (const TownDoor& d : layout.doors) {
        eng::GameObject* go = eng::GameObject::create(d.name, &doorRoot->transform());
        place(go, d.closedPos, d.yaw);
        go->addComponent<eng::BoxCollider>()->setSize(d.size);
        if (options.meshes) {
            auto* r = go->addComponent<eng::MeshRenderer>();
            r->mesh = eng::Mesh::box(d.size);
            r->setMaterial(ownMaterial(layout, TownMaterial::Glass));
            r->castShadows = false;
            ++town.meshRenderers;
            town.triangles += static_cast<int>(r->mesh->triangleCount());
        }
        town.doors.push_back(go);
    }

    if (options.meshes) {
        // Static batching: one mesh per (group, material, area).
        std::map<Key, std::vector<eng::Mesh::Instance>> batches;
        const float chunk = std::max(1.0f, options.chunkSize);
        for (const TownPiece& p : layout.pieces) {
            int cx = static_cast<int>(std::floor(p.center.x / chunk));
            int cz = static_cast<int>(std::floor(p.center.z / chunk));
            if (p.group != 0 || std::max(p.size.x, p.size.z) > chunk) cx = cz = INT_MIN; // one batch
            const Batch b = batchOf(layout, p.material);
            const int id = b == Batch::Own ? kOwnBase + static_cast<int>(p.material) : static_cast<int>(b);
            glm::vec4 colour(p.tint, 1.0f);
            if (b != Batch::Own) colour *= layout.colorOf(p.material);
            batches[{p.group, id, cx, cz}].push_back({unitMesh(p.shape), pieceMatrix(p), colour});
        }
        for (auto& [key, parts] : batches) {
            const auto [group, id, cx, cz] = key;
            eng::GameObject* b = buildingOf(group);
            eng::GameObject* go = child("Blocco", b ? &b->transform() : &geometry->transform());
            auto* r = go->addComponent<eng::MeshRenderer>();
            r->mesh = eng::Mesh::combine(parts, true, kCullRunSize);
            const bool own = id >= kOwnBase;
            r->setMaterial(own ? ownMaterial(layout, static_cast<TownMaterial>(id - kOwnBase))
                               : sharedMaterial(static_cast<Batch>(id)));
            // Glass, lamps and screens would only darken what they should light or show.
            r->castShadows = id == static_cast<int>(Batch::Matte) || id == static_cast<int>(Batch::Glossy);
            ++town.meshRenderers;
            town.triangles += static_cast<int>(r->mesh->triangleCount());
        }
    }

    eng::NavGeometry nav;
    layout.navTriangles(nav.vertices, nav.indices);
    town.navGeometry.push_back(std::move(nav));
    return town;
}
