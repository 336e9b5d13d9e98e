/*
 * Owns the scene's objects, wakes and retires their components, and drives frames, delayed calls
 * and coroutines. A component goes from componentAttached through wake and enableLive into the
 * hook lists and the start queue, and step then calls its hooks in a fixed order. Callbacks may
 * change these stores mid-loop, so list entries are nulled, invokes and coroutines flagged and
 * destroy requests queued, with the clean-up done after the loops.
 */
#include "engine/scene/Runtime.h"

#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"

#include "engine/scene/Check.h"
#include <algorithm>

namespace eng {
namespace {
constexpr double kMaximumDeltaTime = 1.0 / 3.0; // caps catch-up fixed steps after a stall
// Slack for comparing accumulated times, so that rounding does not push a due call or fixed step
// into the next frame.
constexpr double kTimeEpsilon = 1e-7;
constexpr int kMaxInvokeCatchUp = 100;
std::unique_ptr<Runtime> g_runtime;
} // namespace

Runtime& Runtime::get() {
    if (!g_runtime) g_runtime.reset(new Runtime());
    return *g_runtime;
}

// Tears the old world down while it is still the current Runtime, so that callbacks using get()
// reach it. Coroutine frames are freed after the objects, and then a fresh Runtime takes over.
void Runtime::reset() {
    if (g_runtime) {
        Runtime& r = *g_runtime;
        r.systems_.clear();
        for (auto& c : r.coroutines_)
            c.stopped = true;
        std::vector<GameObject*> roots;
        for (auto& o : r.objects_)
            if (o && !o->transform().parent()) roots.push_back(o.get());
        for (GameObject* o : roots)
            r.destroyNow(o);
        std::erase_if(r.objects_, [](auto& p) { return !p; });
        for (auto& c : r.coroutines_)
            if (c.handle) c.handle.destroy();
        r.coroutines_.clear();
        SceneManager::reset();
    }
    g_runtime.reset(new Runtime());
    SceneManager::reset();
}

size_t Runtime::liveComponentCount() const {
    size_t n = 0;
    for (auto& o : objects_)
        if (o)
            for (auto& c : o->components())
                if (c->live_) ++n;
    return n;
}

// Keeps systems_ sorted; upper_bound puts a new entry behind equal orders. With orders 0, 10, 10,
// a new 10 goes last and a 5 goes second. Adding a known system again moves it.
void Runtime::addSystem(System* s, int order) {
    removeSystem(s);
    auto it = std::upper_bound(systems_.begin(), systems_.end(), order,
                               [](int o, const SystemEntry& e) { return o < e.order; });
    systems_.insert(it, {s, order});
}

void Runtime::removeSystem(System* s) {
    std::erase_if(systems_, [s](const SystemEntry& e) { return e.system == s; });
}

// ---------------------------------------------------------------- objects

GameObject* Runtime::createObject(const std::string& name, Transform* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject(name));
    GameObject* raw = obj.get();
    raw->index_ = objects_.size();
    objects_.push_back(std::move(obj));
    // A child copies its active state from the parent; only a root is given a scene here.
    if (parent) {
        Transform::hierarchyChanged();
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
        raw->transform_.markDirty();
    } else {
        raw->scene_ = buildingScene_ ? buildingScene_ : &SceneManager::activeScene();
    }
    return raw;
}

// Decides when a new component wakes: at the outermost closeConstruction while building, at once
// if its object is active in a loaded scene, otherwise later through activationChanged or
// activateScene.
void Runtime::componentAttached(Component* c) {
    GameObject* o = c->owner_;
    Transform::hierarchyChanged();
    if (constructing()) {
        constructionQueue_.push_back(c);
        return;
    }
    if (o->activeInHierarchy() && o->scene()->isLoaded()) wake(c);
}

// Runs awake at most once: the flag is set first, so a re-entrant wake returns early. The Ref
// catches a component freed inside awake, and the live_ test covers awake having already enabled
// it through setComponentEnabled.
void Runtime::wake(Component* c) {
    if (c->awoken_ || c->isDestroyPending()) return;
    c->awoken_ = true;
    Ref<Component> alive(c);
    c->awake();
    if (alive && c->enabled_ && c->owner_->activeInHierarchy() && !c->live_) enableLive(c);
}

// Lists and start queue are updated before onEnable, so if onEnable disables the component again,
// disableLive finds complete state to undo.
void Runtime::enableLive(Component* c) {
    c->live_ = true;
    addToLists(c);
    if (!c->started_ && !c->inStartQueue_) {
        c->inStartQueue_ = true;
        startQueue_.push_back(c);
    }
    c->onEnable();
}

void Runtime::disableLive(Component* c) {
    c->live_ = false;
    removeFromLists(c);
    c->onDisable();
}

void Runtime::addToLists(Component* c) {
    // Bit i of hookMask_ selects list i: 0 for update, 1 for fixedUpdate, 2 for lateUpdate. A
    // negative slot means the component is not in that list.
    for (int i = 0; i < 3; ++i) {
        if (!(c->hookMask_ & (1u << i)) || c->slots_[i] >= 0) continue;
        c->slots_[i] = static_cast<int>(lists_[i].size());
        lists_[i].push_back(c);
    }
}

void Runtime::removeFromLists(Component* c) {
    for (int i = 0; i < 3; ++i) {
        if (c->slots_[i] < 0) continue;
        // Nulled, not erased: runList may be walking this list, and the other components' slots
        // must stay valid.
        lists_[i][static_cast<size_t>(c->slots_[i])] = nullptr;
        c->slots_[i] = -1;
        listsDirty_ = true;
    }
}

void Runtime::compactLists() {
    // Waits until no runList is active, since moving entries would make a running loop skip
    // components.
    if (iterating_ > 0 || !listsDirty_) return;
    for (int i = 0; i < 3; ++i) {
        auto& l = lists_[i];
        size_t w = 0;
        for (size_t r = 0; r < l.size(); ++r) {
            if (!l[r]) continue;
            // Order is kept: [A, null, B] becomes [A, B], and B's slot drops from 2 to 1.
            l[r]->slots_[i] = static_cast<int>(w);
            l[w++] = l[r];
        }
        l.resize(w);
    }
    listsDirty_ = false;
}

void Runtime::setComponentEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    Transform::hierarchyChanged();
    if (!c->awoken_) return;
    if (on && !c->live_ && c->owner_->activeInHierarchy())
        enableLive(c);
    else if (!on && c->live_)
        disableLive(c);
}

// Carries an activation change down the tree, each object's components before its children.
// Deactivating stops coroutines, which setComponentEnabled does not. An unawoken component is
// queued during construction; otherwise, in a scene not yet loaded, it is left to activateScene.
void Runtime::activationChanged(GameObject* obj, bool nowActive) {
    if (obj->activeInHierarchy_ == nowActive) return;
    obj->activeInHierarchy_ = nowActive;
    Transform::hierarchyChanged();
    const bool canWake = !constructing() && obj->scene()->isLoaded();
    // Callbacks may add or remove components and children: walk copies.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj->components_)
        comps.emplace_back(c.get());
    for (auto& ref : comps) {
        Component* c = ref.get();
        if (!c || c->isDestroyPending()) continue;
        if (nowActive) {
            if (!c->awoken_) {
                if (canWake)
                    wake(c);
                else if (constructing())
                    constructionQueue_.push_back(c);
            } else if (c->enabled_ && !c->live_) {
                enableLive(c);
            }
        } else {
            stopCoroutines(c);
            if (c->live_) disableLive(c);
        }
    }
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : obj->transform_.children())
        kids.emplace_back(t->gameObject());
    for (auto& k : kids) {
        GameObject* child = k.get();
        if (!child) continue;
        const bool childActive = nowActive && child->activeSelf_;
        activationChanged(child, childActive);
    }
}

void Runtime::openConstruction() {
    ++constructionDepth_;
}

// Only the outermost close wakes the queue: with two nested guards the depth goes 2, 1, 0, and the
// queue runs at 0.
void Runtime::closeConstruction() {
    ENG_FAIL_COND_MSG(constructionDepth_ <= 0, "Runtime::closeConstruction without openConstruction");
    if (--constructionDepth_ > 0) return;
    // Taken out first, because awake may open a new construction that fills the member queue
    // again. A component queued twice still wakes once.
    auto queue = std::move(constructionQueue_);
    constructionQueue_.clear();
    for (auto& ref : queue) {
        Component* c = ref.get();
        if (c && c->owner_->activeInHierarchy() && c->owner_->scene()->isLoaded()) wake(c);
    }
}

void Runtime::activateScene(Scene* scene) {
    scene->activated_ = true;
    const size_t n = objects_.size();
    // Gathered before any wake, because awake may add objects and components and so invalidate
    // this walk.
    std::vector<Ref<Component>> toWake;
    for (size_t i = 0; i < n; ++i) {
        GameObject* o = objects_[i].get();
        if (!o || o->isDestroyPending() || o->scene() != scene || !o->activeInHierarchy()) continue;
        for (auto& c : o->components_)
            if (!c->awoken_) toWake.emplace_back(c.get());
    }
    for (auto& ref : toWake)
        if (Component* c = ref.get(); c && c->owner_->activeInHierarchy()) wake(c);
}

void Runtime::destroySceneObjects(Scene* scene) {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o && !o->transform().parent() && o->scene_ == scene) roots.push_back(o.get());
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs)
        if (r) destroyNow(r.get());
    // destroyNow leaves nulls behind and frees by index_, so the survivors are renumbered after
    // compacting.
    std::erase_if(objects_, [](auto& p) { return !p; });
    for (size_t i = 0; i < objects_.size(); ++i)
        objects_[i]->index_ = i;
}

void Runtime::notifySceneUnloading(Scene& scene) {
    // Walks a copy, so a callback may add or remove systems; the change counts from the next walk.
    for (auto& s : std::vector<SystemEntry>(systems_))
        s.system->sceneUnloading(scene);
}

// Queues an object for processDestroys and ignores a repeated request. A delayed request for a
// GameObject marks nothing yet, so lookups still find it until the delay, counted in scaled time_,
// has passed.
void Runtime::destroyLater(Object* obj, float delay) {
    if (!obj || obj->destroyPending_) return;
    if (delay > 0) {
        if (auto* go = dynamic_cast<GameObject*>(obj))
            delayedDestroy_.push_back({go, time_ + static_cast<double>(delay)});
        return;
    }
    obj->destroyPending_ = true;
    Transform::hierarchyChanged(); // lookups stop finding it now
    pendingDestroy_.push_back(obj);
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        // Mark the subtree so lookups stop finding it before the end of the frame.
        std::vector<GameObject*> stack{go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            g->destroyPending_ = true;
            for (auto& c : g->components_)
                c->destroyPending_ = true;
            for (Transform* t : g->transform_.children())
                stack.push_back(t->gameObject());
        }
    }
}

// Frees a subtree in phases: components are disabled first, then the awoken ones get onDestroy,
// and memory goes last, so an onDestroy can still reach the tree's other components.
void Runtime::destroyNow(GameObject* obj) {
    Transform::hierarchyChanged();
    std::vector<GameObject*> nodes;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        nodes.push_back(g);
        g->destroyPending_ = true;
        const auto& kids = g->transform_.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back((*it)->gameObject());
    }
    for (GameObject* g : nodes)
        for (auto& c : g->components_) {
            c->destroyPending_ = true;
            stopCoroutines(c.get());
            if (c->live_) disableLive(c.get());
        }
    // Indexed, with the size read again each round, because onDestroy may attach components.
    for (GameObject* g : nodes)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->awoken_) c->onDestroy();
            cancelInvokes(c, nullptr);
        }
    obj->transform_.detachFromParent();
    // nodes lists parents before children, so the reverse walk frees children first. The null left
    // in objects_ keeps the other indices valid until the caller compacts.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        GameObject* g = *it;
        g->transform_.children_.clear();
        g->transform_.parent_ = nullptr;
        objects_[g->index_].reset();
    }
}

void Runtime::destroyComponentNow(Component* c) {
    Transform::hierarchyChanged();
    stopCoroutines(c);
    if (c->live_) disableLive(c);
    if (c->awoken_) c->onDestroy();
    cancelInvokes(c, nullptr);
    auto& list = c->owner_->components_;
    // This frees c, so nothing may use it afterwards.
    std::erase_if(list, [c](auto& p) { return p.get() == c; });
}

void Runtime::processDestroys() {
    for (auto& d : delayedDestroy_)
        if (d.obj && d.due <= time_ + kTimeEpsilon) {
            destroyLater(d.obj.get(), 0);
            d.obj.reset();
        }
    std::erase_if(delayedDestroy_, [](const Delayed& d) { return !d.obj; });

    bool freedObjects = false;
    // onDestroy may request more destruction, so the queue is drained in rounds; after 8, what
    // remains waits for the next frame.
    for (int round = 0; round < 8 && !pendingDestroy_.empty(); ++round) {
        auto pending = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        // Slots outlive their objects: if an earlier entry frees a parent, a queued child's slot
        // reads null and is skipped, where its raw pointer would dangle.
        std::vector<std::shared_ptr<detail::ObjectSlot>> slots;
        for (Object* o : pending)
            slots.push_back(o->slot());
        for (auto& s : slots) {
            Object* o = s->object;
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                destroyNow(go);
                freedObjects = true;
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                destroyComponentNow(c);
            }
        }
    }
    if (freedObjects) {
        std::erase_if(objects_, [](auto& p) { return !p; });
        for (size_t i = 0; i < objects_.size(); ++i)
            objects_[i]->index_ = i;
    }
}

// ---------------------------------------------------------------- frame

void Runtime::flushStarts() {
    // start may enable further components, which join the queue and start in this same pass. One
    // disabled before its start is dropped here and queued again by enableLive.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        if (!c) continue;
        c->inStartQueue_ = false;
        if (c->started_ || !c->live_) continue;
        c->started_ = true;
        c->start();
    }
    startQueue_.clear();
}

void Runtime::runList(int list) {
    ++iterating_;
    auto& l = lists_[list];
    // Entries appended during the pass wait for the next one. Components not yet started are
    // skipped, so start comes before the first update.
    const size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l[i];
        if (!c || !c->started_) continue;
        switch (list) {
        case 0:
            c->update();
            break;
        case 1:
            c->fixedUpdate();
            break;
        default:
            c->lateUpdate();
            break;
        }
    }
    --iterating_;
    compactLists();
}

// Runs one frame, in an order callbacks can rely on: starts before updates, invokes and coroutines
// between update and lateUpdate, the late coroutine pass after render. Destruction and scene loads
// come last, when the frame's hooks are done.
void Runtime::step(double dt) {
    if (dt < 0) dt = 0;
    for (auto& s : std::vector<SystemEntry>(systems_))
        s.system->input();

    ++frameCount_;
    // Real time takes the full dt, game time the capped and scaled one: dt 1.0 at scale 0.5 adds
    // 1.0 to realTime_ and about 0.167 to time_.
    realTime_ += dt;
    unscaledDeltaTime_ = static_cast<float>(dt);
    const double scaled = std::min(dt, kMaximumDeltaTime) * static_cast<double>(timeScale_);
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;

    flushStarts();
    // Catches fixed time up with game time. With a 0.02 step and time_ 0.05 ahead, two steps run
    // and 0.01 is left for later frames. A zero step would never catch up, hence the first test.
    while (fixedDeltaTime_ > 0 && fixedTime_ + static_cast<double>(fixedDeltaTime_) <= time_ + kTimeEpsilon) {
        fixedTime_ += static_cast<double>(fixedDeltaTime_);
        ++fixedSteps_;
        inFixed_ = true;
        flushStarts();
        runList(1);
        for (auto& s : std::vector<SystemEntry>(systems_))
            s.system->physicsStep(fixedDeltaTime_);
        inFixed_ = false;
    }

    flushStarts();
    runList(0);
    runInvokes();
    runCoroutines(false);
    runList(2);
    for (auto& s : std::vector<SystemEntry>(systems_))
        s.system->visibility();
    for (auto& s : std::vector<SystemEntry>(systems_))
        s.system->render();
    runCoroutines(true);
    for (auto& s : std::vector<SystemEntry>(systems_))
        s.system->endFrame();
    processDestroys();
    SceneManager::processLoads();
}

void Runtime::run(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        step(dt);
}

void Runtime::applicationPause(bool paused) {
    // Indexed loops, because the callback may create objects or components and so move the
    // vectors' storage.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (!o || !o->activeInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (o->components_[k]->live_) o->components_[k]->onApplicationPause(paused);
    }
}

void Runtime::applicationQuit() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (!o) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (o->components_[k]->live_) o->components_[k]->onApplicationQuit();
    }
}

void Runtime::applicationFocus(bool focused) {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (!o || !o->activeInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (o->components_[k]->live_) o->components_[k]->onApplicationFocus(focused);
    }
}

// ---------------------------------------------------------------- delayed calls

void Runtime::addInvoke(Component* owner, const std::string& name, double first, double period,
                        std::function<void()> fn) {
    // A negative delay counts as zero, and a negative period means the call fires once. The slot
    // tells when the raw owner pointer has gone stale.
    invokes_.push_back({owner, owner->slot(), name, time_ + std::max(0.0, first), period, std::move(fn)});
}

void Runtime::cancelInvokes(const Component* owner, const std::string* name) {
    // Only marks, since a running invoke may call this; runInvokes erases later. A null name
    // matches all of the owner's calls.
    for (auto& inv : invokes_)
        if (inv.owner == owner && (!name || inv.name == *name)) inv.cancelled = true;
}

bool Runtime::hasInvoke(const Component* owner, const std::string* name) const {
    for (auto& inv : invokes_)
        if (!inv.cancelled && inv.alive->object && inv.owner == owner && (!name || inv.name == *name))
            return true;
    return false;
}

// Fires the calls present at entry that are due; ones added meanwhile wait for the next run. A
// repeating call catches up: with due 1.0, period 0.5 and time_ 2.1 it fires three times, leaving
// due at 2.5.
void Runtime::runInvokes() {
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        for (int round = 0; round < kMaxInvokeCatchUp; ++round) {
            Invoke& inv = invokes_[i];
            if (inv.cancelled || !inv.alive->object) {
                inv.cancelled = true;
                break;
            }
            if (inv.due > time_ + kTimeEpsilon) break;
            // A scene still being built in the background is not running yet.
            if (!inv.owner->owner_->scene()->isLoaded()) break;
            auto fn = inv.fn; // invokes_ may grow while it runs
            const bool repeating = inv.period >= 0;
            // Settled before fn runs, so a cancel made inside fn holds and a one-shot no longer
            // shows in hasInvoke.
            if (repeating)
                inv.due += inv.period;
            else
                inv.cancelled = true;
            fn();
            if (!repeating || invokes_[i].period <= 0) break; // a zero period fires once per frame
        }
    }
    std::erase_if(invokes_, [](const Invoke& inv) { return inv.cancelled; });
}

// ---------------------------------------------------------------- coroutines

void Runtime::addCoroutine(Component* owner, Task task) {
    if (!task.valid()) return;
    Task::Handle h = task.release();
    // Registered before the first resume, so that stopCoroutines called from inside the task finds
    // it.
    coroutines_.push_back({owner, owner->slot(), h});
    const size_t index = coroutines_.size() - 1;
    h.resume();
    // The vector may have grown during the first run.
    if (h.done()) coroutines_[index].stopped = true;
}

// Marks only: the coroutine may be the one running now, and its frame must not be destroyed before
// it suspends.
void Runtime::stopCoroutines(const Component* owner) {
    for (auto& c : coroutines_)
        if (c.owner == owner) c.stopped = true;
}

// Polled in both passes of a frame; only EndOfFrame waits may pass in the late one. Timed waits
// also need frameCount_ to have moved past p.frame, even when already due.
bool Runtime::ready(Task::Handle h, bool endOfFrame) {
    auto& p = h.promise();
    if ((p.wait == WaitKind::EndOfFrame) != endOfFrame) return false;
    switch (p.wait) {
    case WaitKind::None:
        return true;
    case WaitKind::NextFrame:
        return frameCount_ > p.frame;
    case WaitKind::Seconds:
        return frameCount_ > p.frame && time_ + kTimeEpsilon >= p.due;
    case WaitKind::RealSeconds:
        return frameCount_ > p.frame && realTime_ + kTimeEpsilon >= p.due;
    case WaitKind::Until:
        return p.pred && p.pred();
    case WaitKind::EndOfFrame:
        return true;
    case WaitKind::Child:
        return false;
    }
    return false;
}

// Resumes the innermost task and, once it finishes, its waiting parent in the same call, so nested
// tasks can unwind within one frame. The wait is cleared before resuming, as the body may set a
// new one.
void Runtime::resumeChain(Task::Handle h) {
    auto& p = h.promise();
    if (p.wait == WaitKind::Child) {
        Task::Handle child = p.child;
        if (child && !child.done()) resumeChain(child);
        if (!child || child.done()) {
            p.wait = WaitKind::None;
            p.child = {};
            h.resume();
        }
        return;
    }
    // endOfFrame flag is carried through the pass below
    h.resume();
}

void Runtime::runCoroutines(bool endOfFrame) {
    // A nested pass would erase entries under the outer loop.
    if (coroutinesRunning_) return;
    coroutinesRunning_ = true;
    const size_t n = coroutines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (coroutines_[i].stopped || !coroutines_[i].alive->object) {
            coroutines_[i].stopped = true;
            continue;
        }
        Task::Handle h = coroutines_[i].handle;
        // Find the innermost task of the chain and check whether it may go on.
        Task::Handle leaf = h;
        while (leaf.promise().wait == WaitKind::Child && leaf.promise().child && !leaf.promise().child.done())
            leaf = leaf.promise().child;
        // True when the leaf waits on a child that is finished or empty; it then goes on without a
        // ready check.
        const bool leafIsChildDone = leaf.promise().wait == WaitKind::Child;
        if (!leafIsChildDone && !ready(leaf, endOfFrame)) continue;
        if (!leafIsChildDone) {
            leaf.promise().wait = WaitKind::None;
            leaf.promise().pred = nullptr;
        }
        resumeChain(h);
        if (h.done()) coroutines_[i].stopped = true;
    }
    coroutinesRunning_ = false;
    // Frames are destroyed after the loop, when no coroutine of this pass is running; the emptied
    // handle marks the entry for erasing.
    for (auto& c : coroutines_)
        if (c.stopped && c.handle) {
            c.handle.destroy();
            c.handle = {};
        }
    std::erase_if(coroutines_, [](const Coroutine& c) { return !c.handle; });
}

// ---------------------------------------------------------------- templates

ConstructionGuard::ConstructionGuard() {
    Runtime::get().openConstruction();
}
ConstructionGuard::~ConstructionGuard() {
    Runtime::get().closeConstruction();
}

GameObject* instantiate(const Prefab& prefab, Transform* parent) {
    ENG_FAIL_COND_V_MSG(!prefab.build, nullptr, "instantiate: the prefab has no factory");
    GameObject* obj = nullptr;
    {
        // The guard ends with this block, so awake sees the parent already set. Unless an outer
        // guard is open, components that are active in a loaded scene have woken before the
        // return.
        ConstructionGuard guard;
        obj = prefab.build();
        if (obj && parent) obj->transform().setParent(parent, false);
    }
    return obj;
}

GameObject* instantiate(const Prefab& prefab, glm::vec3 position, glm::quat rotation, Transform* parent) {
    GameObject* obj = nullptr;
    {
        // Position and rotation are set under the guard too, so awake sees the final pose.
        ConstructionGuard guard;
        obj = prefab.build();
        if (obj) {
            if (parent) obj->transform().setParent(parent, false);
            obj->transform().setPosition(position);
            obj->transform().setRotation(rotation);
        }
    }
    return obj;
}

void destroy(GameObject* obj, float delay) {
    Runtime::get().destroyLater(obj, delay);
}
void destroy(Component* c) {
    Runtime::get().destroyLater(c, 0);
}

} // namespace eng
