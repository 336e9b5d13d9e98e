/*
 * Puts one car model at a time on a turntable and keeps it turning. A car record is looked up in
 * the shop's catalogue, a CarModelMaker turns the entry into a prefab, and InstantiateCar places
 * and tints it; a ready prefab skips the lookup and the tint. Both ways clear the turntable first.
 * The record and the model are held separately, so the record can outlive the model or exist
 * without one.
 */
#include "game/dealership/ExposerHandler.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "game/content/CarModels.h"
#include "game/market/ShopHandler.h"

namespace {
struct ContentModels final : CarModelMaker {
    eng::Prefab Make(const CarScripObj& car) const override { return CarPrefab(car); }
};
struct BoxModels final : CarModelMaker {
    eng::Prefab Make(const CarScripObj& car) const override { return ExposerHandler::BoxCarModel(car); }
};
} // namespace

const CarModelMaker& ContentCarModels() {
    // A function-local static is built at the first call and lives until the program ends, so
    // stands can keep a plain pointer to it.
    static const ContentModels models;
    return models;
}

const CarModelMaker& BoxCarModels() {
    static const BoxModels models;
    return models;
}

eng::Prefab ExposerHandler::BoxCarModel(const CarScripObj& car) {
    // A size of zero or less falls back to a default for that axis alone: width 0 with length 5
    // gives 1.8 wide and 5 long.
    const glm::vec3 size(car.width > 0 ? car.width : 1.8f, car.height > 0 ? car.height : 1.4f,
                         car.length > 0 ? car.length : 4.2f);
    // Size and name are captured by value, so the prefab does not depend on the catalogue entry
    // still existing when it is built.
    return eng::Prefab{car.carName, [size, name = car.carName] {
                           eng::GameObject* root = eng::GameObject::create(name.empty() ? "Car" : name);
                           eng::GameObject* body = eng::GameObject::create("Body", &root->transform());
                           // Raised by half its height so the box stands on the root's origin: at
                           // height 1.4 its centre is at 0.7.
                           body->transform().setLocalPosition({0, size.y * 0.5f, 0});
                           auto* r = body->addComponent<eng::MeshRenderer>();
                           // The boxes share one unit mesh and get their size from the body's
                           // scale; the material is made anew for each.
                           static const std::shared_ptr<eng::Mesh> unit = eng::Mesh::box(glm::vec3(1.0f));
                           r->mesh = unit;
                           r->setMaterial(eng::Material::lit(glm::vec4(1.0f), 0.6f));
                           body->transform().setLocalScale(size);
                           return root;
                       }};
}

void ExposerHandler::ClearTurntable() {
    // Comes before the turntable check, so the current car goes even when no turntable is set.
    if (currentCar) RemoveCarOnExposure();
    if (!exposureTransform) return;
    eng::Transform& t = exposureTransform->transform();
    // Detached and hidden at once, so the new model is the turntable's only
    // child and the old one is not drawn in the frame before it goes.
    while (t.childCount() > 0) {
        eng::GameObject* old = t.getChild(t.childCount() - 1)->gameObject();
        old->setActive(false);
        // Detaching is also what lowers childCount and lets the loop end.
        old->transform().setParent(nullptr);
        eng::destroy(old);
    }
    t.setEulerAngles(glm::vec3(0, 180, 0));
}

void ExposerHandler::ChangeCarOnExposure(const CarGeneratedItem& targetCar) {
    ClearTurntable();
    // Stored before the lookup, so the record is kept even when no model is found.
    // HasCarOnExposure tells whether a car is really shown.
    carOnExposure = targetCar;
    const CarScripObj* entry =
        ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetCarWhichIndexIs(targetCar.carTypeIndex) : nullptr;
    if (!entry) {
        // A record from outside (the save) naming a model the catalogue lacks: the stand stays empty.
        eng::logWarning("ExposerHandler: no catalogue model ", targetCar.carTypeIndex,
                        "; the stand stays empty");
        return;
    }
    InstantiateCar((carModels ? *carModels : ContentCarModels()).Make(*entry), entry->rightHeightForExposer,
                   true);
}

void ExposerHandler::ChangeCarOnExposure(const eng::Prefab& model, float height) {
    ClearTurntable();
    carOnExposure = CarGeneratedItem(0, 0, 0, 0, 0, CarColor{0, 0, 0, 0});
    // No tint here: the zero record's colour would turn the model black with zero alpha.
    InstantiateCar(model, height, false);
}

void ExposerHandler::InstantiateCar(const eng::Prefab& model, float height, bool updateColor) {
    if (!exposureTransform || !model) return;
    eng::GameObject* car = eng::instantiate(model, &exposureTransform->transform());
    if (!car) return;
    car->transform().setLocalEulerAngles(glm::vec3(0));
    car->transform().setLocalPosition(glm::vec3(0, height, 0));
    currentCar = car;
    eng::Transform& ct = car->transform();
    if (updateColor && ct.childCount() > 0) {
        eng::GameObject* body = ct.getChild(ct.childCount() - 1)->gameObject();
        if (auto* r = body->getComponent<eng::MeshRenderer>(); r && r->material()) {
            // Cloned so the tint stays on this car and does not reach others that share the
            // material.
            auto m = r->material()->clone();
            m->color = glm::vec4(carOnExposure.carColor.r / 255.0f, carOnExposure.carColor.g / 255.0f,
                                 carOnExposure.carColor.b / 255.0f, carOnExposure.carColor.a / 255.0f);
            r->setMaterial(std::move(m));
        }
    }
    if (shopExposure) SetLayerOfAllChildsTo(ct, kShopCarsLayer);
}

void ExposerHandler::RemoveCarOnExposure() {
    if (eng::GameObject* car = currentCar.get()) {
        car->setActive(false);
        car->transform().setParent(nullptr);
        eng::destroy(car);
    }
    currentCar.reset();
}

void ExposerHandler::SetLayerOfAllChildsTo(eng::Transform& parent, int layer) {
    for (eng::Transform* child : parent.children()) {
        // Works through children at every depth; the object first passed in keeps its own layer.
        child->gameObject()->setLayer(layer);
        SetLayerOfAllChildsTo(*child, layer);
    }
}

void ExposerHandler::update() {
    if (!currentCar || !exposureTransform) return;
    // Scaled by frame time, so speed does not depend on frame rate: 10 degrees per second is 0.2
    // in a 0.02 s frame and a full turn in 36 s.
    exposureTransform->transform().rotate(glm::vec3(0, eng::Time::deltaTime() * kTurnSpeed, 0), true);
}
