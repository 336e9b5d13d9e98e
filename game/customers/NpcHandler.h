#pragma once
// A customer. The bus lets it off at the stop with the index of its seat, which is
// also the exposer it visits: it walks to the standing point beside that exposer,
// tries to buy the car there, says a line fitting the outcome in a speech bubble,
// waits until the line can have been read, walks back and queues at the stop (seat i
// one unit further toward -z), where the bus's next visit takes it away.
//
// The behaviour is two states stepped once per fixed step; a state returns the state
// for the next step, and every change makes a fresh state object.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/customers/NpcDialogScripObj.h"

#include <memory>
#include <string>

namespace eng {
class Animator;
class AudioSource;
class BoxCollider;
class NavMeshAgent;
class GameObject;
class Transform;
} // namespace eng

class NpcHandler;

class NPC_States {
  public:
    explicit NPC_States(NpcHandler* owner) : NPCHandler(owner) {}
    virtual ~NPC_States() = default;
    /// One step; returns the state of the next step, or null to stay in this one.
    virtual std::unique_ptr<NPC_States> Tick() { return nullptr; }

    NpcHandler* NPCHandler;
};

class IdleState : public NPC_States {
  public:
    explicit IdleState(NpcHandler* owner) : NPC_States(owner) {}
    std::unique_ptr<NPC_States> Tick() override;
};

class WalkingState : public NPC_States {
  public:
    explicit WalkingState(NpcHandler* owner) : NPC_States(owner) {}
    std::unique_ptr<NPC_States> Tick() override;
};

class NpcHandler : public eng::Component {
  public:
    eng::Ref<eng::NavMeshAgent> navMeshAgent;
    /// Where the customer is going: its exposer's standing point or the queue marker.
    eng::Ref<eng::GameObject> target;
    /// The bus stop's queue marker, handed over by the bus that lets the customer off.
    eng::Ref<eng::GameObject> busStopMarker;
    /// The seat, the exposer and the place in the queue.
    int targetExposureIndex = 0;
    eng::Ref<eng::Animator> animator;
    /// Holds the footstep clip, which loops while walking; voice lines play on it once.
    eng::Ref<eng::AudioSource> audioSource;
    /// Arrival tolerance, world units; set when the customer starts.
    float distanceError = 4.5f;
    bool spoke = false;    ///< the visit is over: going back to, or waiting at, the stop
    bool speaking = false; ///< the attempt is made and the line said
    /// Shared by every customer; the scene keeps it alive.
    std::shared_ptr<const NpcDialogScripObj> dialogContainer;

    /// Sends the customer to exposer `_targetExposureIndex`; ignored while a visit is on.
    void SetTarget(int _targetExposureIndex);
    /// Back at its place in the queue.
    bool IsReadyToTakeTheBus() const;
    void MoveToTarget();
    void ToggleNavMesh(bool enabled);
    /// Turns toward the target about the vertical axis, at most 1 degree a call.
    void RotateTowardsTarget();
    /// Starts back to the stop after `time` seconds.
    void GoBackToBusStop(float time);
    void DisableBoxCollider();
    /// Horizontal distance to the target (the target's height replaced by ours).
    float GetDistanceToTarget() const;

    NpcDialogScripObj::DialogWithSpriteStruct GetRandomEmptyDealershipDialog() const;
    NpcDialogScripObj::DialogWithSpriteStruct GetRandomBoughtCarDialog() const;
    NpcDialogScripObj::DialogWithSpriteStruct GetTooManyKmsDialog() const;
    NpcDialogScripObj::DialogWithSpriteStruct GetTooExpensiveDialog() const;
    /// Shows `message` in a speech bubble above the head for `readTime` seconds.
    void SendChatMessage(const std::string& message, float readTime);

    /// The bubble on show, or empty.
    eng::GameObject* SpeechBubble() const { return canvasDialogInstance.get(); }
    /// The text the customer said last (empty before it spoke).
    const std::string& LastLine() const { return lastLine; }
    bool IsWalking() const;

    void start() override;
    void fixedUpdate() override;

  private:
    friend class IdleState;
    friend class WalkingState;
    void BackToBusStop();
    void FacePlayer(eng::Transform& facer) const;
    bool TargetIsBusStop() const;

    std::unique_ptr<NPC_States> currentState;
    eng::Ref<eng::GameObject> canvasDialogInstance;
    eng::Ref<eng::BoxCollider> boxCollider;
    eng::Transform* _transform = nullptr;
    std::string lastLine;
};
