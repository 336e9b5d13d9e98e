/*
 * Plays out a customer's visit as two states stepped from fixedUpdate. SetTarget clears the flags
 * and picks the exposer's standing point; IdleState starts the walk or, once in range, makes the
 * one purchase attempt, while WalkingState lasts until arrival or until the path ends. `speaking`
 * and `spoke` tell both states which leg of the visit is on. After the reading time a delayed call
 * sets `spoke` and swaps the target for the bus stop, and the same two states bring the customer
 * back.
 */
#include "game/customers/NpcHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Text.h"
#include "game/core/MessageHandler.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/driving/PlayerController.h"
#include "game/online/InternetHandler.h"

#include <cmath>

namespace {

using Dialog = NpcDialogScripObj::DialogWithSpriteStruct;

// Line and emoticon are drawn separately, so any emoticon of the category can follow any of its
// lines. Only the line's first traduction is used.
Dialog Pick(const std::vector<NpcDialogScripObj::DialogsStruct>& lines, const std::vector<int>& sprites) {
    // The loader guarantees a line with a traduction and a sprite in every category.
    const auto& line = lines[static_cast<size_t>(eng::Random::range(0, static_cast<int>(lines.size())))];
    Dialog dialog(line.traductions.front());
    dialog.sprite = sprites[static_cast<size_t>(eng::Random::range(0, static_cast<int>(sprites.size())))];
    return dialog;
}

// Yaw in degrees with 0 along +z and 90 along +x: a target straight toward -z gives atan2(0, -1),
// which is 180.
float YawTowards(glm::vec3 from, glm::vec3 to) {
    return glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
}

} // namespace

std::unique_ptr<NPC_States> IdleState::Tick() {
    NpcHandler* n = NPCHandler;
    if (n->target) {
        // Back from a visit that ended near the stop, the customer still walks to its
        // place in the queue: left standing short of it, it would never board.
        if (n->GetDistanceToTarget() > n->distanceError || (n->spoke && !n->IsReadyToTakeTheBus())) {
            // After the visit, seat 0 at 3 units from the marker is inside the 4.5 tolerance but
            // not under the 1 unit that boarding needs, so it walks on.
            n->MoveToTarget();
            return std::make_unique<WalkingState>(n);
        }
        // `speaking` stays true until the next SetTarget, so the steps spent waiting here and
        // later at the stop do not try to buy again.
        if (!n->speaking) {
            using States = CarDealerHandler::DealerExposerStates;
            const States outcome =
                CarDealerHandler::SINGLETON
                    ? CarDealerHandler::SINGLETON->AttemptBuyDealerExposerCarAtIndex(n->targetExposureIndex)
                    : States::Empty;
            n->speaking = true;
            Dialog dialog = outcome == States::TooManyKms     ? n->GetTooManyKmsDialog()
                            : outcome == States::Bought       ? n->GetRandomBoughtCarDialog()
                            : outcome == States::TooExpensive ? n->GetTooExpensiveDialog()
                                                              : n->GetRandomEmptyDealershipDialog();
            // The sprite tag is part of the text whose reading time is measured: a 40-character
            // line plus " <sprite=5>" makes 51 units, which gives 10 seconds.
            const std::string text = dialog.text + " <sprite=" + std::to_string(dialog.sprite) + ">";
            const float readTime = SubtitlesHandler::GetTimeToRead(text);
            n->lastLine = text;
            n->SendChatMessage(text, readTime);
            // Uses the same time as the bubble, so the customer sets off when its line disappears.
            n->GoBackToBusStop(readTime);
            if (dialog.audio && n->audioSource) {
                n->audioSource->setPitch(1);
                n->audioSource->playOneShot(dialog.audio);
            }
        }
    }
    if (n->audioSource && n->audioSource->isPlaying()) n->audioSource->stop();
    if (n->animator) n->animator->setBool("IsWalking", false);
    // The agent stays off while the customer stands, and RotateTowardsTarget does the turning.
    // MoveToTarget switches it on again before asking for a path.
    n->ToggleNavMesh(false);
    if (n->target) n->RotateTowardsTarget();
    return nullptr;
}

std::unique_ptr<NPC_States> WalkingState::Tick() {
    NpcHandler* n = NPCHandler;
    eng::NavMeshAgent* agent = n->navMeshAgent.get();
    const float distance = n->GetDistanceToTarget();
    // A pending path counts as walking, or the customer would fall back to idle before its route
    // is ready. With `spoke` set the distance is ignored: the way back runs to the end of the
    // path, because the place in the queue can lie well inside the 4.5 tolerance.
    if (agent && (agent->hasPath() || agent->pathPending()) && (distance >= n->distanceError || n->spoke)) {
        if (n->audioSource && !n->audioSource->isPlaying()) {
            n->audioSource->setPitch(eng::Random::range(1.05f, 1.15f));
            n->audioSource->play();
        }
        if (n->animator) n->animator->setBool("IsWalking", true);
        n->ToggleNavMesh(true);
        return nullptr;
    }
    // Back at its place in the queue: out of the bus's way.
    if (n->spoke && distance < static_cast<float>(n->targetExposureIndex + 1)) n->DisableBoxCollider();
    // Reached on arrival and also when the path is gone. IdleState measures again and, if the
    // customer is still too far away, asks for a new path.
    return std::make_unique<IdleState>(n);
}

void NpcHandler::start() {
    distanceError = 4.5f;
    _transform = &transform();
    boxCollider = getComponent<eng::BoxCollider>();
    currentState = std::make_unique<IdleState>(this);
}

void NpcHandler::fixedUpdate() {
    // The old state is replaced only after its Tick has returned, since the assignment destroys
    // it.
    if (currentState)
        if (auto next = currentState->Tick()) currentState = std::move(next);
    if (canvasDialogInstance) FacePlayer(canvasDialogInstance->transform());
}

void NpcHandler::SetTarget(int _targetExposureIndex) {
    // A customer without a target accepts at once. One with a target must be back in the queue;
    // while it is still walking back, `spoke` is set but the distance is too large, so the call
    // changes nothing.
    if (target && !IsReadyToTakeTheBus()) return;
    spoke = false;
    speaking = false;
    targetExposureIndex = _targetExposureIndex;
    // Cleared before the lookup, so a missing exposer or standing point leaves the customer
    // without a target, standing idle, and not heading for the old one.
    target.reset();
    if (CarDealerHandler::SINGLETON) {
        eng::Transform* exposer = CarDealerHandler::SINGLETON->GetDealerExposerAtIndex(_targetExposureIndex);
        if (exposer && exposer->childCount() > 1) target = exposer->getChild(1)->gameObject();
    }
}

// Returns 0 without a target, which the callers read as having arrived.
float NpcHandler::GetDistanceToTarget() const {
    if (!target) return 0;
    const glm::vec3 me = transform().position();
    glm::vec3 there = target->transform().position();
    there.y = me.y;
    return glm::distance(me, there);
}

// The distance is measured to the marker, not to the customer's own place, so the limit grows with
// the seat: seat 2 queues 2 units from the marker and is ready under 3.
bool NpcHandler::IsReadyToTakeTheBus() const {
    return spoke && GetDistanceToTarget() < static_cast<float>(targetExposureIndex + 1);
}

bool NpcHandler::IsWalking() const {
    return animator && animator->getBool("IsWalking");
}

bool NpcHandler::TargetIsBusStop() const {
    return target && busStopMarker && target.get() == busStopMarker.get();
}

void NpcHandler::MoveToTarget() {
    ToggleNavMesh(true);
    if (!target || !navMeshAgent) return;
    glm::vec3 destination = target->transform().position();
    // Spreads the queue along -z: seat 0 stands on the marker and seat 3 three units behind it.
    // Exposer targets are used as they are.
    if (TargetIsBusStop()) destination += glm::vec3(0, 0, -static_cast<float>(targetExposureIndex));
    navMeshAgent->setDestination(destination);
    const eng::NavMeshPathStatus status = navMeshAgent->pathStatus();
    // A partial path ends short of the destination, so the customer is removed instead of being
    // left stranded. The message needs the online handler; the removal happens without it too.
    if (status == eng::NavMeshPathStatus::Partial || status == eng::NavMeshPathStatus::Invalid) {
        if (InternetHandler::SINGLETON && InternetHandler::SINGLETON->screenSpaceMessageHandler)
            InternetHandler::SINGLETON->screenSpaceMessageHandler->SendMessageToUser(
                MittenteMessaggio::Bug, TipiDiMessaggio::Errore,
                "L'NPC non ha trovato una strada valida e verra' cancellato.", 10);
        eng::destroy(gameObject());
    }
}

// Both states call this every step, so the agent is touched only when its setting really changes.
void NpcHandler::ToggleNavMesh(bool enabled) {
    if (navMeshAgent && navMeshAgent->enabled() != enabled) navMeshAgent->setEnabled(enabled);
}

void NpcHandler::RotateTowardsTarget() {
    if (!target) return;
    const glm::vec3 e = transform().eulerAngles();
    const float yaw = YawTowards(transform().position(), target->transform().position());
    // Only yaw changes, by at most one degree a step, so a quarter turn takes about 90 fixed
    // steps.
    transform().setEulerAngles({e.x, eng::math::moveTowardsAngle(e.y, yaw, 1.0f), e.z});
}

// Until the delay is over the target remains the exposer, so the customer keeps standing there and
// facing it.
void NpcHandler::GoBackToBusStop(float time) {
    invoke("BackToBusStop", time, [this] { BackToBusStop(); });
}

// The next idle step sees the new target and starts the walk. `spoke` must be set along with it,
// as IsReadyToTakeTheBus and WalkingState depend on it.
void NpcHandler::BackToBusStop() {
    spoke = true;
    target = busStopMarker;
}

void NpcHandler::DisableBoxCollider() {
    if (boxCollider) boxCollider->setEnabled(false);
}

void NpcHandler::FacePlayer(eng::Transform& facer) const {
    PlayerController* player = PlayerController::SINGLETON.get();
    if (!player) return;
    const glm::vec3 from = facer.position(), to = player->transform().position();
    // With the player directly above or below there is no direction to face; atan2(0, 0) would
    // snap the bubble to yaw 0, so it keeps its last yaw.
    if (std::abs(to.x - from.x) + std::abs(to.z - from.z) < 1e-4f) return;
    const glm::vec3 e = facer.eulerAngles();
    facer.setEulerAngles({e.x, YawTowards(from, to), e.z});
}

// This getter also serves when no dealership handler exists. All four getters read dialogContainer
// directly, so it must be set before the customer makes its attempt.
Dialog NpcHandler::GetRandomEmptyDealershipDialog() const {
    return Pick(dialogContainer->emptyDealershipDialogs, dialogContainer->emptyDealershipSprites);
}
Dialog NpcHandler::GetRandomBoughtCarDialog() const {
    return Pick(dialogContainer->boughtCarDialogs, dialogContainer->boughtCarSprites);
}
Dialog NpcHandler::GetTooManyKmsDialog() const {
    return Pick(dialogContainer->tooManyKmsDialogs, dialogContainer->tooManyKmsSprites);
}
Dialog NpcHandler::GetTooExpensiveDialog() const {
    return Pick(dialogContainer->tooExpensiveDialogs, dialogContainer->tooExpensiveSprites);
}

void NpcHandler::SendChatMessage(const std::string& message, float readTime) {
    if (!dialogContainer || !dialogContainer->dialogOnTheFlyPrefab) return;
    eng::GameObject* bubble = eng::instantiate(dialogContainer->dialogOnTheFlyPrefab, &transform());
    // The bubble is a child of the customer, so this height is relative to it and the bubble moves
    // along with it.
    bubble->transform().setLocalPosition(glm::vec3(0, 1, 0) * 2.225f);
    bubble->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    canvasDialogInstance = bubble;
    eng::Transform& panel = bubble->transform();
    if (panel.childCount() > 0 && panel.getChild(0)->childCount() > 0)
        if (auto* text = panel.getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Text>())
            text->setText(message);
    eng::destroy(bubble, readTime);
}
