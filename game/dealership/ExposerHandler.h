#pragma once
// A display stand: a turntable that shows one car model. The dealership's
// stands hold the player's cars for sale; the market's stands (shopExposure)
// are filmed into the computer's live pictures, so their cars go on the shop
// cars' rendering layer.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"
#include "game/core/CarGeneratedItem.h"
#include "game/core/CarScripObj.h"

namespace eng {
class GameObject;
class Transform;
} // namespace eng

/// Makes the 3D model a stand shows for a catalogue entry.
class CarModelMaker {
  public:
    virtual ~CarModelMaker() = default;
    virtual eng::Prefab Make(const CarScripObj& car) const = 0;
};
/// The content's car bodies: what the game shows.
const CarModelMaker& ContentCarModels();
/// A plain box of the car's size with a "Body" child: a light stand-in for tests and benchmarks.
const CarModelMaker& BoxCarModels();

class ExposerHandler : public eng::Component {
  private:
    eng::Ref<eng::GameObject> currentCar;
    /// Only meaningful while currentCar exists; all zero for a personal car.
    CarGeneratedItem carOnExposure{0, 0, 0, 0, 0, CarColor{0, 0, 0, 0}};

  public:
    /// The rendering layer of the market stands' cars (seen only by their cameras).
    static constexpr int kShopCarsLayer = 3;
    /// Degrees per second of the turntable.
    static constexpr float kTurnSpeed = 10.0f;

    bool shopExposure = false;
    /// The turntable; the car model is its only child.
    eng::Ref<eng::GameObject> exposureTransform;

    /// Makes the model of a catalogue entry (its last child is the body); lives for the program.
    const CarModelMaker* carModels = &ContentCarModels();

    /// Shows a car record: clears the turntable, faces it (0, 180, 0) and builds
    /// the model of its catalogue entry in the record's colour.
    void ChangeCarOnExposure(const CarGeneratedItem& targetCar);
    /// Shows a model with no record (a personal car): the record reads all zero.
    void ChangeCarOnExposure(const eng::Prefab& model, float height);
    void InstantiateCar(const eng::Prefab& model, float height, bool updateColor);

    CarGeneratedItem GetCarOnExposure() const { return carOnExposure; }
    bool HasCarOnExposure() const { return static_cast<bool>(currentCar); }
    /// Destroys the model; the record stays.
    void RemoveCarOnExposure();
    eng::GameObject* CurrentCarObject() const { return currentCar.get(); }

    void update() override;

    /// A plain box of the car's size with a "Body" child: a light stand-in for tests and benchmarks.
    static eng::Prefab BoxCarModel(const CarScripObj& car);

  private:
    void ClearTurntable();
    static void SetLayerOfAllChildsTo(eng::Transform& parent, int layer);
};
