/*
 * Keeps a row of display stands in step with the market's current list, pairing offer k with stand
 * k. Build creates the stands and their cameras; start then caches the children in two lists that
 * share one index. Market events, subscribed to in awake, either put cars on stands or switch
 * stands on and off. The other static methods read the cached list through SINGLETON, so they see
 * no stands until start has run.
 */
#include "game/dealership/ShopExposersHandler.h"

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/dealership/ExposerHandler.h"
#include "game/market/ShopHandler.h"

eng::Ref<ShopExposersHandler> ShopExposersHandler::SINGLETON;

void ShopExposersHandler::awake() {
    SINGLETON = this;
    ShopHandler::OnMarketChanged.add(this, &ShopExposersHandler::OnMarketChanged);
}

// Shown only swaps the cars and leaves each stand's active state alone; StandsNeeded only switches
// stands. Other events, apart from StandsReleased, change nothing.
void ShopExposersHandler::OnMarketChanged(MarketEvent change) {
    if (change == MarketEvent::StandsReleased) {
        for (auto& stand : exposersTransform)
            if (stand) stand->setActive(false);
        return;
    }
    if (change != MarketEvent::Shown && change != MarketEvent::StandsNeeded) return;
    const ShopHandler* shop = ShopHandler::SINGLETON.get();
    const std::vector<CarGeneratedItem>* list = shop ? shop->CurrentList() : nullptr;
    // Without a shop or a list this is 0, so StandsNeeded then turns the whole row off.
    const size_t n = list ? list->size() : 0;
    if (change == MarketEvent::Shown) {
        for (size_t k = 0; k < n && k < exposersHandlers.size(); ++k)
            if (exposersHandlers[k]) exposersHandlers[k]->ChangeCarOnExposure((*list)[k]);
        return;
    }
    // Runs over the whole row, not just the offers: with 3 offers and 5 stands, 0 to 2 go on and 3
    // and 4 go off, even if a longer list had used them.
    for (size_t i = 0; i < exposersTransform.size(); ++i)
        if (exposersTransform[i]) exposersTransform[i]->setActive(i < n);
}

void ShopExposersHandler::start() {
    exposersTransform = GetAllExposers();
    exposersHandlers = GetAllExposersHandlers();
}

void ShopExposersHandler::onDestroy() {
    ShopHandler::OnMarketChanged.remove(this, &ShopExposersHandler::OnMarketChanged);
    // Cleared only by its current holder, since a later instance may have taken it over in awake.
    if (SINGLETON == this) SINGLETON.reset();
}

std::vector<eng::Ref<eng::GameObject>> ShopExposersHandler::GetAllExposers() const {
    std::vector<eng::Ref<eng::GameObject>> out;
    for (eng::Transform* child : transform().children())
        out.emplace_back(child->gameObject());
    return out;
}

// A child without an ExposerHandler still gets an entry, a null one, so the indices stay aligned
// with GetAllExposers; users must check for null.
std::vector<eng::Ref<ExposerHandler>> ShopExposersHandler::GetAllExposersHandlers() const {
    std::vector<eng::Ref<ExposerHandler>> out;
    for (eng::Transform* child : transform().children())
        out.emplace_back(child->gameObject()->getComponent<ExposerHandler>());
    return out;
}

int ShopExposersHandler::FindFirstEmptyExposer() {
    if (!SINGLETON) return -1;
    const auto& stands = SINGLETON->exposersTransform;
    // activeSelf reads the stand's own switch, so a hidden parent does not make a used stand look
    // free.
    for (size_t i = 0; i < stands.size(); ++i)
        if (stands[i] && !stands[i]->activeSelf()) return static_cast<int>(i);
    return -1;
}

int ShopExposersHandler::Count() {
    return SINGLETON ? static_cast<int>(SINGLETON->exposersTransform.size()) : 0;
}

// Replaces the contents of pictures, so that picture i belongs to stand i.
eng::GameObject* ShopExposersHandler::Build(eng::GameObject* parent, int count,
                                            std::vector<std::shared_ptr<eng::Texture>>& pictures,
                                            int pixelsWide, int pixelsHigh) {
    eng::GameObject* root = eng::GameObject::create("ShopExposers", parent ? &parent->transform() : nullptr);
    root->addComponent<ShopExposersHandler>();
    pictures.clear();
    for (int i = 0; i < count; ++i) {
        eng::GameObject* stand =
            eng::GameObject::create("ShopExposer" + std::to_string(i), &root->transform());
        // Far apart, so no stand's camera sees a neighbour's car.
        stand->transform().setLocalPosition(glm::vec3(static_cast<float>(i) * 40.0f, 0, 0));
        auto* exposer = stand->addComponent<ExposerHandler>();
        exposer->shopExposure = true;
        eng::GameObject* turntable = eng::GameObject::create("Turntable", &stand->transform());
        exposer->exposureTransform = turntable;

        eng::GameObject* camObj = eng::GameObject::create("Camera", &stand->transform());
        camObj->transform().setLocalPosition(glm::vec3(4.2f, 2.1f, 4.6f));
        // lookAt needs the camera and the stand already in place, as it aims at a world position.
        // The camera sits about 6.4 units from its aim point, well inside the far plane of 15,
        // while the next stand is 40 away.
        camObj->transform().lookAt(stand->transform().position() + glm::vec3(0, 0.7f, 0));
        auto* cam = camObj->addComponent<eng::Camera>();
        cam->fieldOfView = 40.0f;
        cam->nearClipPlane = 0.5f;
        cam->farClipPlane = 15.0f;
        cam->cullingMask = 1u << ExposerHandler::kShopCarsLayer;
        cam->clearFlags = eng::CameraClear::SolidColor;
        cam->backgroundColor = glm::vec4(0.86f, 0.89f, 0.93f, 1.0f);
        cam->depth = -10.0f;
        // A turning car in a small picture reads as smooth at 20 pictures a second.
        cam->renderInterval = 3;
        auto picture = eng::Texture::createRenderTarget(pixelsWide, pixelsHigh);
        // Assigned before the move below, which leaves picture empty.
        cam->targetTexture = picture;
        pictures.push_back(std::move(picture));

        stand->setActive(false);
    }
    return root;
}
