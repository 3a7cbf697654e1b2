#pragma once
// The runtime: scenes, the frame, time, routines, delayed calls and services.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core.hpp"
#include "engine/events.hpp"
#include "engine/random.hpp"

namespace engine {

enum class LoadMode { Single, Additive };

struct SceneSettings {
    int loadFrames = 4;
    int activationFrames = 1;
    int unloadFrames = 1;
};

class Scene {
public:
    Scene(Runtime& rt, std::string name, int buildIndex, std::uint64_t handle);
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::uint64_t handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    bool isPersistentScene() const { return persistent_; }
    const std::vector<SceneObject*>& roots() const { return roots_; }
    int loadFrameCount() const { return settings_.loadFrames; }

    // Creates an object in this scene (a child of parent when given).
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr,
                              bool rectTransform = false);
    Runtime& runtime() const { return rt_; }

private:
    friend class Runtime;
    friend class SceneObject;
    friend class Transform;
    Runtime& rt_;
    std::string name_;
    int buildIndex_ = -1;
    std::uint64_t handle_ = 0;
    bool loaded_ = false;
    bool persistent_ = false;
    bool prefabs_ = false;  // holds templates: never woken, never searched
    bool unloading_ = false;
    bool deadRoots_ = false;  // destroyed roots still listed until their batch ends
    SceneSettings settings_;
    std::vector<SceneObject*> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    Signal<> completedSignal;
    EventList<> completed;
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class Runtime;
    enum class Kind { Load, Unload } kind_ = Kind::Load;
    std::string sceneName_;
    LoadMode mode_ = LoadMode::Additive;
    int advances_ = 0;
    int activationDone_ = 0;
    float progress_ = 0.0f;
    bool done_ = false;
    Scene* scene_ = nullptr;
    SceneSettings settings_;
};

// A part of the engine that fills phases of the frame (physics, tweens, audio, ...).
//
// The frame, `Runtime::step()`, and what fills each of its twelve steps:
//    1  input         onInputStep: `Input` (queued keys, buttons, the mouse), then the host's
//                     services, such as the player's `session::ScriptDriver` (script lines, the
//                     scripted pointer's enter and click)
//    2  start         the runtime: `start` of behaviours enabled since the last frame
//    3  fixed steps   the runtime: `fixedUpdate`, then onFixedStep: `Physics` (bodies, contacts)
//    4  update        the runtime: `update`, then afterUpdate: `HandToolkit` (the held
//                     grabbables' transformers)
//    5  delayed calls the runtime (invoke.cpp)
//    6  routines      the runtime (routine.cpp)
//    7  tweens        onTweenStep: `Tweens` (tweens in creation order, then the library's delayed
//                     calls)
//    8  animation     onAnimationStep: `Animation` (animators, clip players, their events), then
//                     afterAnimation: `Navigation` (paths and agents)
//    9  late update   the runtime: `lateUpdate`
//   10  media         onMediaStep: `Media` (audio sources, then video players), on unscaled time
//   11  scene loads   the runtime (scenes.cpp): async operations advance, requested loads happen
//   12  end of frame  the runtime: objects marked for destruction go, then unloaded scenes
// `RenderSettings` and `PreferencesService` hold state and fill no step. Services are made on
// first use (`Runtime::service<T>()`), but the frame calls the engine's own by name, each in its
// step, whatever order they were made in (each gives its `Slot`; frame.cpp files it). A service
// the engine does not know (the host's) fills the steps of the hooks it overrides after the
// engine's service of that step; several such run in the order they were made.
class Service {
public:
    // Where the frame calls a service: the engine's own, in the frame's order, or the host's.
    enum class Slot { Input, Physics, HandToolkit, Tweens, Animation, Navigation, Media, StateOnly, Host };

    explicit Service(Runtime& rt, Slot slot = Slot::Host) : rt_(rt), slot_(slot) {}
    virtual ~Service() = default;
    Slot slot() const { return slot_; }
    virtual void onInputStep() {}      // step 1
    virtual void onFixedStep() {}      // step 3, after fixedUpdate
    virtual void afterUpdate() {}      // step 4, after update
    virtual void onTweenStep() {}      // step 7
    virtual void onAnimationStep() {}  // step 8
    virtual void afterAnimation() {}   // step 8, after the animators
    virtual void onMediaStep(float unscaledDelta) { (void)unscaledDelta; }  // step 10

protected:
    Runtime& rt_;

private:
    Slot slot_;
};

struct RuntimeConfig {
    double frameDelta = 1.0 / 72.0;
    float fixedDelta = 0.02f;
    std::uint64_t seed = 0;
    std::vector<std::string> tags;  // declared tags in addition to the built-in ones
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig config = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* current();
    std::uint64_t serial() const { return serial_; }

    // ---- build list and scenes
    void registerScene(const std::string& name, SceneBuilder builder, SceneSettings settings = {},
                       bool inBuildList = true);
    bool hasSceneBuilder(const std::string& name) const;
    const std::vector<std::string>& buildList() const { return buildList_; }
    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    void setSceneSettings(const std::string& name, SceneSettings settings);

    void loadScene(const std::string& name, LoadMode mode = LoadMode::Single);
    void loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name, LoadMode mode = LoadMode::Single);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Single);
    std::shared_ptr<AsyncOperation> unloadSceneAsync(const std::string& name);
    // Would loadSceneAsync / unloadSceneAsync start an operation? (They log an error when not.)
    bool canLoadScene(const std::string& name) const { return builders_.count(name) > 0; }
    bool canUnloadScene(const std::string& name) const;

    Scene* activeScene() const { return active_; }
    bool setActiveScene(Scene* scene);
    int sceneCount() const { return static_cast<int>(loaded_.size()); }
    Scene* sceneAt(int index) const;
    Scene* sceneByName(const std::string& name) const;
    bool isLoaded(const std::string& name) const { return sceneByName(name) != nullptr; }
    const std::vector<Scene*>& loadedScenes() const { return loaded_; }
    Scene& persistentScene() { return *persistent_; }
    // Scenes the runtime holds, loaded or on their way out (the persistent and template scenes
    // included): unloaded scenes are freed, so this stays flat over any session.
    std::size_t scenesHeld() const { return scenes_.size(); }
    // Destructions asked for and not yet done (one per target at most, once repeats are merged):
    // a request made again every frame stays flat as well.
    std::size_t destructionsPending() const { return pendingDestroys_.size(); }
    void markPersistent(SceneObject& obj);

    // ---- objects
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr,
                              bool rectTransform = false);
    // A template outside every scene: never woken, never found by searches.
    SceneObject* createPrefab(const std::string& name, SceneObject* parent = nullptr);
    SceneObject* instantiate(const SceneObject& tmpl, std::optional<Vec3> position = {},
                             std::optional<Quat> rotation = {}, SceneObject* parent = nullptr);
    template <class T>
    T* instantiate(const T& component, std::optional<Vec3> position = {},
                   std::optional<Quat> rotation = {}, SceneObject* parent = nullptr) {
        int index = componentIndex(component);
        SceneObject* copy = instantiate(component.sceneObject(), position, rotation, parent);
        if (!copy || index < 0 || index >= static_cast<int>(copy->components().size())) return nullptr;
        return dynamic_cast<T*>(copy->components()[index].get());
    }
    void destroy(SceneObject* obj, double delay = 0.0);
    void destroy(Component* comp, double delay = 0.0);

    SceneObject* find(const std::string& name) const;
    SceneObject* findWithTag(const std::string& tag) const;
    std::vector<SceneObject*> findAllWithTag(const std::string& tag) const;
    std::vector<SceneObject*> allActiveObjects() const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachObject([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            if (T* c = o.getComponent<T>()) { found = c; return false; }
            return true;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachObject([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            for (T* c : o.getComponents<T>()) out.push_back(c);
            return true;
        });
        return out;
    }
    // Loaded scenes in load order, then the persistent scene; depth first.
    void forEachObject(const std::function<bool(SceneObject&)>& fn) const;
    // The object at a path "Root/Child/Grandchild" (inactive included); null when absent.
    SceneObject* findByPath(const std::string& path) const;
    static std::string pathOf(const SceneObject& obj);

    bool isTagDeclared(const std::string& tag) const { return tags_.count(tag) > 0; }
    void declareTag(const std::string& tag) { tags_.insert(tag); }

    // ---- running
    void start(const std::string& sceneName = {});
    void step();
    void runFor(double seconds);
    bool started() const { return started_; }

    double time() const { return inFixed_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return inFixed_ ? fixedDelta_ : deltaTime_; }
    float unscaledDeltaTime() const { return static_cast<float>(frameDelta_); }
    std::int64_t frameCount() const { return frameCount_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s);  // negative reads as 0; a number that is not finite is refused
    double frameDelta() const { return frameDelta_; }
    void setFrameDelta(double d);  // refused unless above 0 and finite
    float fixedDeltaTime() const { return fixedDelta_; }
    void setFixedDeltaTime(float d);  // refused unless above 0 and finite
    bool inFixedStep() const { return inFixed_; }
    Random& random() { return random_; }

    // ---- services
    template <class S>
    S& service() {
        auto it = services_.find(typeid(S));
        if (it != services_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>(*this);
        S& ref = *s;
        services_.emplace(typeid(S), std::move(s));
        placeService(ref);
        return ref;
    }
    template <class S>
    S* findService() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    // Behaviours in dispatch order (scene load order, creation order, component order).
    const std::vector<Behaviour*>& behaviours();
    // Changes whenever behaviours() is rebuilt, so a service can keep what it drew from the list.
    std::uint64_t orderVersion() const { return orderVersion_; }
    // Can this behaviour receive frame or contact callbacks now?
    static bool receivesCallbacks(const Behaviour& b);

    // ---- internal: used by objects, routines and delayed calls
    void activateTree(SceneObject& root);
    void deactivateTree(SceneObject& root);
    void componentAttached(Component& c);
    void enableBehaviour(Behaviour& b, bool value);
    void hierarchyChanged() { orderDirty_ = true; }
    void beginWait(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind, double seconds,
                   std::function<bool()> until);
    RoutineHandle startRoutine(Behaviour& owner, Routine routine, std::string name);
    void stopTask(const std::shared_ptr<RoutineTask>& task);
    void scheduleInvoke(Behaviour& owner, const std::string& op, double delay, double period, bool repeating);
    void cancelInvokes(const Behaviour& owner, const std::string* op);
    bool hasInvoke(const Behaviour& owner, const std::string* op) const;
    bool suppressWake() const { return suppressWake_ > 0; }
    std::uint64_t nextId() { return ++ids_; }

private:
    friend class Scene;
    struct SceneRequest {
        std::string name;
        LoadMode mode;
    };
    // A delayed call is two records in parallel arrays: what cancelling reads, kept small so a
    // run of cancels stays in few cache lines, and what firing reads.
    struct InvokeLink {
        Behaviour* owner = nullptr;  // alive while the slot is in use; null when the slot is free
        const OperationInfo* op = nullptr;
        std::uint32_t prev = 0, next = 0;  // the owner's chain of slots (Behaviour::kNoInvoke ends it)
    };
    struct Invocation {
        double due = 0.0;
        double period = 0.0;
        std::uint64_t seq = 0;  // unique: tells a heap entry of this call from a stale one
        std::uint64_t epoch = 0;
        std::uint64_t catchUpEpoch = 0;
        int catchUps = 0;  // firings in the processing of catchUpEpoch
        bool repeating = false;
    };
    // Due-time order of timed work: earliest first, ties in scheduling order.
    struct DueEntry {
        double due = 0.0;
        std::uint64_t seq = 0;
        std::uint32_t slot = 0;
        bool operator>(const DueEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct TimedWait {
        double due = 0.0;
        std::uint64_t seq = 0;  // the wait's number; stale once the task waits again or ends
        std::shared_ptr<RoutineTask> task;
        bool operator>(const TimedWait& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct PendingDestroy {
        Ref<Object> target;
        SceneObject* object = nullptr;
        Component* component = nullptr;
        double due = 0.0;
    };

    void resumeTask(std::shared_ptr<RoutineTask> task);
    void advanceAsyncOps();
    void processSyncRequests();
    void advance(AsyncOperation& op);
    void completeUnload(AsyncOperation& op);
    void finishAsync(AsyncOperation& op);
    // Lifecycle transitions: the only writers of the lifecycle flags.
    void queueStart(Component& c);
    void wake(Component& c);
    void callEnabled(Component& c);
    void callDisabled(Component& c);
    void markForDestruction(SceneObject& obj);
    void markForDestruction(Component& c);
    void destructionDone(SceneObject& obj);
    SceneObject* newObject(const std::string& name, bool rect);
    SceneObject* copyTree(const SceneObject& src, SceneObject* parentCopy, class CopyMap& map, bool root);
    Scene* makeScene(const std::string& name);
    void finishTask(const std::shared_ptr<RoutineTask>& task);
    void freeInvoke(std::uint32_t slot);
    bool pending(const DueEntry& e) const { return invokeLinks_[e.slot].owner && invokes_[e.slot].seq == e.seq; }
    bool timedWaitCurrent(const TimedWait& w) const;
    void collectTimedWaits(std::vector<TimedWait>& heap, double now, std::size_t& keptSize);
    void runStarts();
    void runFixedSteps();
    void runDelayedCalls();
    void runRoutines();
    void processSceneRequests();
    void endOfFrame();
    struct Orders;
    struct FrameCall;
    void dispatch(std::vector<FrameCall> Orders::*list, const char* what);
    void syncGate(Component& c);
    void retireGate(Component& c);
    std::optional<std::string> resolveSceneName(const std::string& name) const;
    Scene* buildScene(const std::string& name, bool makeActive);
    void teardownScene(Scene& scene);
    void destroyRoots(Scene& scene);
    void retireScene(Scene& scene);
    void freeRetiredScenes();
    void destroyObjectNow(SceneObject& obj);
    void endDestroyBatch();
    bool hasLiveChildren(const SceneObject& obj) const;
    void destroyComponentNow(Component& c);
    void releaseObject(SceneObject& obj);
    void forEachInScene(const Scene& s, const std::function<bool(SceneObject&)>& fn) const;
    int componentIndex(const Component& c) const;
    void rebuildOrder();
    // Files a new service under the step the frame calls it in (frame.cpp).
    void placeService(Service& s);

    RuntimeConfig config_;
    std::uint64_t serial_ = 0;
    std::uint64_t ids_ = 0;
    std::set<std::string> tags_;
    Random random_;

    std::map<std::string, std::pair<SceneBuilder, SceneSettings>> builders_;
    std::vector<std::string> buildList_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // the scenes alive (unloaded ones are freed)
    std::vector<Scene*> loaded_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    Scene* prefabs_ = nullptr;
    std::vector<SceneRequest> sceneRequests_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
    std::vector<Scene*> scenesToDestroy_;
    std::vector<Scene*> scenesToFree_;

    // Owns every live object, each at the slot it keeps; freed slots are handed out again.
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<std::uint32_t> freeObjectSlots_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;

    // Dispatch order. A pass walks the list it started with; a rebuild during a pass makes a new
    // list and keeps the old one until the outermost pass is over.
    struct FrameCall {
        Behaviour* behaviour;
        void (*fn)(Behaviour*);  // its class's override, resolved when the list is made
        std::uint32_t gate;      // its byte in gates_
    };
    struct Orders {
        std::vector<Behaviour*> all;                    // every behaviour
        std::vector<FrameCall> fixed, update, late;     // those that override each callback
    };
    std::unique_ptr<Orders> order_ = std::make_unique<Orders>();
    std::vector<std::unique_ptr<Orders>> heldOrders_;
    int dispatchDepth_ = 0;
    // One byte per listed behaviour, set while it may receive frame callbacks (started, enabled,
    // onEnabled run, not marked), so that a pass reads these bytes rather than each behaviour.
    // A destroyed behaviour's byte is cleared at once and reused only once no list names it.
    std::vector<std::uint8_t> gates_;
    std::vector<std::uint32_t> freeGates_, retiredGates_;
    bool orderDirty_ = true;
    std::uint64_t orderVersion_ = 0;
    int markedObjects_ = 0;  // objects marked for destruction and not yet destroyed
    // Destroyed objects leave their parent's or scene's list once per batch of destructions, so
    // that destroying n siblings costs O(n), not O(n^2).
    int destroyBatch_ = 0;
    std::vector<Transform*> parentsWithDead_;
    std::vector<Scene*> scenesWithDead_;
    std::vector<Ref<Behaviour>> pendingStarts_;

    // Waits on time sit in heaps by due time; the others are looked at every frame.
    std::vector<TimedWait> timedWaits_, realtimeWaits_;
    std::size_t timedKept_ = 0, realtimeKept_ = 0;  // heap sizes after the last sweep of stale entries
    std::vector<std::shared_ptr<RoutineTask>> polledWaits_;
    std::vector<std::shared_ptr<RoutineTask>> polledNext_;
    std::vector<std::shared_ptr<RoutineTask>> ready_;
    std::vector<TimedWait> notYet_;
    std::uint64_t waitSeq_ = 0;
    std::uint64_t taskIds_ = 0;
    std::uint64_t sceneHandles_ = 0;

    std::vector<InvokeLink> invokeLinks_;  // slots; free ones are listed in freeInvokes_
    std::vector<Invocation> invokes_;      // the same slots
    std::vector<std::uint32_t> freeInvokes_;
    std::vector<DueEntry> invokeHeap_;
    std::vector<DueEntry> invokeLater_;
    std::size_t liveInvokes_ = 0;
    std::uint64_t invokeSeq_ = 0;
    std::uint64_t invokeEpoch_ = 0;

    std::vector<PendingDestroy> pendingDestroys_;
    std::size_t keptDestroys_ = 0;  // pendingDestroys_ after the last merge of repeated requests

    std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
    // The engine's services that fill steps, once made, in frame order; then the host's services.
    struct FrameServices {
        Service* input = nullptr;       // 1
        Service* physics = nullptr;     // 3
        Service* hands = nullptr;       // 4
        Service* tweens = nullptr;      // 7
        Service* animation = nullptr;   // 8
        Service* navigation = nullptr;  // 8, after the animators
        Service* media = nullptr;       // 10
        std::vector<Service*> host;     // in the order made
    } frameServices_;

    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    float deltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    double frameDelta_ = 1.0 / 72.0;
    float fixedDelta_ = 0.02f;
    std::int64_t frameCount_ = 0;
    bool inFixed_ = false;
    bool started_ = false;
    bool stepping_ = false;
    int suppressWake_ = 0;
};

// Current-runtime shortcuts for components.
Runtime& runtime();
namespace Time {
double time();
float deltaTime();
double unscaledTime();
float unscaledDeltaTime();
std::int64_t frameCount();
float timeScale();
void setTimeScale(float s);
}  // namespace Time

// Free helpers in the usual engine spelling.
void destroy(SceneObject* obj, double delay = 0.0);
void destroy(Component* comp, double delay = 0.0);

}  // namespace engine
