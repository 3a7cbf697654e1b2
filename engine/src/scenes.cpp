// Scenes: the build list, loads and unloads (immediate and asynchronous), persistent objects.
#include "runtime_internal.hpp"

namespace engine {

Scene::Scene(Runtime& rt, std::string name, int buildIndex, std::uint64_t handle)
    : rt_(rt), name_(std::move(name)), buildIndex_(buildIndex), handle_(handle) {}

// A child hangs on its parent's transform and leaves rootScene_ null; only an object without a
// parent is listed in roots_. The two cases must stay exclusive, since scene() reads rootScene_ at
// the top of the chain.
SceneObject* Scene::createObject(const std::string& name, SceneObject* parent, bool rectTransform) {
    SceneObject* o = rt_.newObject(name, rectTransform);
    if (parent) {
        o->transform_->parent_ = parent->transform_;
        parent->transform_->children_.push_back(o->transform_);
        o->rootScene_ = nullptr;
    } else {
        o->rootScene_ = this;
        roots_.push_back(o);
    }
    rt_.hierarchyChanged();
    return o;
}

// Registering a name again replaces its builder and settings but leaves its place in the build
// list, so build indices stay valid.
void Runtime::registerScene(const std::string& name, SceneBuilder builder, SceneSettings settings, bool inBuildList) {
    builders_[name] = {std::move(builder), settings};
    if (inBuildList && std::find(buildList_.begin(), buildList_.end(), name) == buildList_.end())
        buildList_.push_back(name);
}

bool Runtime::hasSceneBuilder(const std::string& name) const { return builders_.count(name) > 0; }

void Runtime::setSceneSettings(const std::string& name, SceneSettings settings) {
    auto it = builders_.find(name);
    if (it != builders_.end()) it->second.second = settings;
}

std::optional<std::string> Runtime::resolveSceneName(const std::string& name) const {
    if (builders_.count(name)) return name;
    return std::nullopt;
}

// Only queues the request; processSyncRequests carries it out later, so the caller's own scene is
// not torn down underneath it.
void Runtime::loadScene(const std::string& name, LoadMode mode) {
    if (!resolveSceneName(name)) {
        log::engineWrite(log::Level::Error, "Scene '" + name + "' couldn't be loaded: it is not a scene of the application");
        return;
    }
    sceneRequests_.push_back({name, mode});
}

void Runtime::loadScene(int buildIndex, LoadMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log::engineWrite(log::Level::Error, "Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: out of range");
        return;
    }
    loadScene(buildList_.at(static_cast<std::size_t>(buildIndex)), mode);
}

std::shared_ptr<AsyncOperation> Runtime::loadSceneAsync(const std::string& name, LoadMode mode) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        log::engineWrite(log::Level::Error, "Scene '" + name + "' couldn't be loaded: it is not a scene of the application");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->kind_ = AsyncOperation::Kind::Load;
    op->sceneName_ = name;
    op->mode_ = mode;
    // The settings are copied, so a later setSceneSettings does not alter an operation already
    // under way. The builder is looked up by name only at activation.
    op->settings_ = it->second.second;
    asyncOps_.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> Runtime::loadSceneAsync(int buildIndex, LoadMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log::engineWrite(log::Level::Error, "Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: out of range");
        return nullptr;
    }
    return loadSceneAsync(buildList_.at(static_cast<std::size_t>(buildIndex)), mode);
}

// Picks the first loaded scene of that name not already being unloaded. With two scenes of the
// same name loaded, two calls therefore take one each, and a third fails.
std::shared_ptr<AsyncOperation> Runtime::unloadSceneAsync(const std::string& name) {
    Scene* target = nullptr;
    for (Scene* s : loaded_)
        if (s->name() == name && !s->unloading_) {
            target = s;
            break;
        }
    if (!target) {
        log::engineWrite(log::Level::Error, "Unloading the scene '" + name + "' failed: it is not loaded");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->kind_ = AsyncOperation::Kind::Unload;
    op->sceneName_ = name;
    op->scene_ = target;
    op->settings_ = target->settings_;
    target->unloading_ = true;
    // With no frames to wait, the unload completes inside this call and the returned operation is
    // already done, so it never enters asyncOps_.
    if (op->settings_.unloadFrames <= 0) completeUnload(*op);
    else asyncOps_.push_back(op);
    return op;
}

bool Runtime::canUnloadScene(const std::string& name) const {
    for (Scene* s : loaded_)
        if (s->name() == name && !s->unloading_) return true;
    return false;
}

// Refuses null and scenes that are not in loaded_, which includes the persistent and prefab
// scenes.
bool Runtime::setActiveScene(Scene* scene) {
    if (!scene || std::find(loaded_.begin(), loaded_.end(), scene) == loaded_.end()) return false;
    active_ = scene;
    return true;
}

Scene* Runtime::sceneAt(int index) const {
    if (index < 0 || index >= static_cast<int>(loaded_.size())) return nullptr;
    return loaded_.at(static_cast<std::size_t>(index));
}

Scene* Runtime::sceneByName(const std::string& name) const {
    for (Scene* s : loaded_)
        if (s->name() == name) return s;
    return nullptr;
}

void Runtime::markPersistent(SceneObject& obj) {
    if (obj.transform_->parent_) {
        log::engineWrite(log::Level::Warning, "Only root objects can be kept across scene changes", &obj);
        return;
    }
    Scene* s = obj.rootScene_;
    if (s == persistent_) return;
    // The object leaves its old scene's roots before it joins the persistent ones, so that a
    // teardown of the old scene no longer finds it. Its descendants follow without being touched,
    // as they take their scene from the root.
    if (s) std::erase(s->roots_, &obj);
    obj.rootScene_ = persistent_;
    persistent_->roots_.push_back(&obj);
    orderDirty_ = true;
}

// A scene outside the build list gets index -1. The handle is new for each scene made, so loading
// a name twice gives two distinct scenes.
Scene* Runtime::makeScene(const std::string& name) {
    int index = -1;
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) {
            index = static_cast<int>(i);
            break;
        }
    auto s = std::make_unique<Scene>(*this, name, index, ++sceneHandles_);
    Scene* raw = s.get();
    scenes_.push_back(std::move(s));
    return raw;
}

// The scene is listed as loaded, and made active if asked or if none is, before its builder runs,
// so the builder can already find it. Returns null for an unknown name.
Scene* Runtime::buildScene(const std::string& name, bool makeActive) {
    auto it = builders_.find(name);
    if (it == builders_.end()) return nullptr;
    Scene* s = makeScene(name);
    s->settings_ = it->second.second;
    s->loaded_ = true;
    loaded_.push_back(s);
    if (makeActive || !active_) active_ = s;
    SceneBuilder builder = it->second.first;  // a builder may register scenes
    // Waking is held back while the builder runs, so no object wakes in a half-built scene; the
    // loop below then wakes the active roots. It is a counter, so suppressions can nest.
    ++suppressWake_;
    guarded("scene builder", nullptr, [&] { builder(*s); });
    --suppressWake_;
    orderDirty_ = true;
    // Woken objects may add, move or destroy roots, so the loop runs over a copy and checks each
    // root again before waking it.
    auto roots = s->roots_;
    for (SceneObject* r : roots)
        if (r->alive() && r->activeInHierarchy() && r->scene() == s) activateTree(*r);
    return s;
}

// Objects made in the scene while it is torn down (by onDestroyed, or an instantiate while it
// is still the active scene) go with it in a further round; after a few rounds what is still
// being made is no longer woken, which ends any chain.
void Runtime::destroyRoots(Scene& scene) {
    int suppressed = 0;
    for (int round = 0; !scene.roots_.empty(); ++round) {
        // Rounds 0 to 7 run normally, and from round 8 on nothing new is woken. The counter is
        // raised once at most, and suppressed remembers that so it is lowered by the same amount.
        if (round == kTeardownRounds) {
            ++suppressWake_;
            suppressed = 1;
        }
        auto roots = scene.roots_;
        ++destroyBatch_;
        for (SceneObject* r : roots)
            // A root that an earlier one's callbacks kept (made persistent, or moved under an
            // object of another scene) no longer goes with this scene.
            if (r->alive() && r->scene() == &scene) destroyObjectNow(*r);
        endDestroyBatch();
        // Dead roots are dropped only after the batch has ended; the loop ends when none are left.
        std::erase_if(scene.roots_, [](SceneObject* r) { return !r->alive(); });
    }
    suppressWake_ -= suppressed;
}

// The scene still counts as loaded while its roots are destroyed, so callbacks can find it.
// Afterwards the first remaining loaded scene becomes active, or none.
void Runtime::teardownScene(Scene& scene) {
    destroyRoots(scene);
    scene.loaded_ = false;
    std::erase(loaded_, &scene);
    if (active_ == &scene) active_ = loaded_.empty() ? nullptr : loaded_.front();
    retireScene(scene);
    orderDirty_ = true;
}

// An unloaded scene is freed at the end of the frame, once nothing of it is left.
void Runtime::retireScene(Scene& scene) {
    if (std::find(scenesToFree_.begin(), scenesToFree_.end(), &scene) == scenesToFree_.end())
        scenesToFree_.push_back(&scene);
}

void Runtime::freeRetiredScenes() {
    if (scenesToFree_.empty()) return;
    // The list is moved out and cleared first, so that a scene retired during this pass waits for
    // the next one.
    auto retired = std::move(scenesToFree_);
    scenesToFree_.clear();
    for (Scene* s : retired) {
        if (s->loaded_ || !s->roots_.empty()) continue;  // loaded again or still holding objects
        // Operations hold a plain pointer to their scene, so it is cleared before the scene is
        // freed.
        for (auto& op : asyncOps_)
            if (op->scene_ == s) op->scene_ = nullptr;
        std::erase_if(scenes_, [s](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    }
}

// The state is final before the signals are raised, so a listener that reads it sees a finished
// operation.
void Runtime::finishAsync(AsyncOperation& op) {
    op.progress_ = 1.0f;
    op.done_ = true;
    op.completedSignal.raise();
    op.completed.raise();
}

// The scene leaves loaded_ at once, but its objects are only queued for destruction through
// scenesToDestroy_. If a Single load tore it down first, or it has been freed and the pointer
// cleared, only the operation itself is finished.
void Runtime::completeUnload(AsyncOperation& op) {
    Scene* s = op.scene_;
    if (s && s->loaded_) {
        s->loaded_ = false;
        std::erase(loaded_, s);
        if (active_ == s) active_ = loaded_.empty() ? nullptr : loaded_.front();
        scenesToDestroy_.push_back(s);
        orderDirty_ = true;
    }
    finishAsync(op);
}

// Moves an operation on by one step per call. Unloading over 4 frames reports 0.25, 0.5, 0.75 and
// 1, and completes on the fourth call. Loading has two phases: progress up to 0.9, then
// activation, counted by activationDone_.
void Runtime::advance(AsyncOperation& op) {
    if (op.done_) return;
    if (op.kind_ == AsyncOperation::Kind::Unload) {
        int n = std::max(1, op.settings_.unloadFrames);
        ++op.advances_;
        op.progress_ = static_cast<float>(std::min(op.advances_, n)) / static_cast<float>(n);
        if (op.advances_ >= n) completeUnload(op);
        return;
    }
    int n = std::max(0, op.settings_.loadFrames);
    int act = std::max(1, op.settings_.activationFrames);
    if (op.activationDone_ == 0) {
        ++op.advances_;
        // With 3 load frames the progress is 0.3, 0.6 and 0.9. It stays at 0.9 until
        // allowSceneActivation is set, however many calls that takes. Zero frames are handled
        // apart to avoid dividing by zero.
        op.progress_ = n == 0 ? 0.9f : static_cast<float>(0.9 * std::min(op.advances_, n) / n);
        if (op.advances_ >= n && op.allowSceneActivation) {
            if (op.mode_ == LoadMode::Single) {
                // teardownScene erases from loaded_, so the loop needs a copy. The old scenes are
                // kept until this point, just before the new one is built.
                auto scenes = loaded_;
                for (Scene* s : scenes) teardownScene(*s);
            }
            op.scene_ = buildScene(op.sceneName_, op.mode_ == LoadMode::Single);
            // Building counts as the first activation frame: with activationFrames at 3 the scene
            // exists now, but the operation finishes two calls later.
            op.activationDone_ = 1;
            if (op.activationDone_ >= act) finishAsync(op);
        }
    } else {
        ++op.activationDone_;
        if (op.activationDone_ >= act) finishAsync(op);
    }
}

void Runtime::advanceAsyncOps() {
    if (asyncOps_.empty()) return;
    auto ops = asyncOps_;  // operations started here first advance in the next frame
    for (auto& op : ops) advance(*op);
    std::erase_if(asyncOps_, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
}

void Runtime::processSyncRequests() {
    int count = 0;
    // Requests made by the builders and callbacks of these loads join the queue and are served in
    // the same call. The limit stops scenes that load each other without end: 64 are served, and a
    // 65th drops everything still queued.
    while (!sceneRequests_.empty()) {
        if (++count > kMaxSceneRequestsPerFrame) {
            log::engineWrite(log::Level::Error, "More than 64 scene requests in one frame: the chain was cut");
            sceneRequests_.clear();
            break;
        }
        // The request is copied and removed before it is served, because serving it can append to
        // the vector and move its elements.
        SceneRequest req = sceneRequests_.front();
        sceneRequests_.erase(sceneRequests_.begin());
        if (req.mode == LoadMode::Single) {
            auto scenes = loaded_;
            for (Scene* s : scenes) teardownScene(*s);
        }
        buildScene(req.name, req.mode == LoadMode::Single);
    }
}

// Asynchronous operations go first, so a plain load requested by one of their listeners is still
// served in this call.
void Runtime::processSceneRequests() {
    advanceAsyncOps();
    processSyncRequests();
}

}  // namespace engine
