#include "engine/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <queue>
#include <sstream>
#include <unordered_map>

namespace engine {

namespace {
Runtime* g_current = nullptr;
std::uint64_t g_serials = 0;
constexpr double kDueEpsilon = 1e-6;
constexpr int kMaxSceneRequestsPerFrame = 64;
constexpr int kTeardownRounds = 8;  // rounds of teardown that still wake what callbacks add
}  // namespace

namespace detail {
std::uint64_t currentRuntimeSerial() { return g_current ? g_current->serial() : 0; }
}  // namespace detail

Runtime* Runtime::current() { return g_current; }

Runtime& runtime() {
    if (!g_current) throw MissingReference("no runtime");
    return *g_current;
}

namespace Time {
double time() { return runtime().time(); }
float deltaTime() { return runtime().deltaTime(); }
double unscaledTime() { return runtime().unscaledTime(); }
float unscaledDeltaTime() { return runtime().unscaledDeltaTime(); }
std::int64_t frameCount() { return runtime().frameCount(); }
float timeScale() { return runtime().timeScale(); }
void setTimeScale(float s) { runtime().setTimeScale(s); }
}  // namespace Time

void destroy(SceneObject* obj, double delay) {
    if (obj) obj->runtime().destroy(obj, delay);
}
void destroy(Component* comp, double delay) {
    if (comp) comp->runtime().destroy(comp, delay);
}

// ---- Scene ---------------------------------------------------------------------------------------

Scene::Scene(Runtime& rt, std::string name, int buildIndex, std::uint64_t handle)
    : rt_(rt), name_(std::move(name)), buildIndex_(buildIndex), handle_(handle) {}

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

// ---- construction --------------------------------------------------------------------------------

Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)), random_(config_.seed) {
    if (g_current) log::engineWrite(log::Level::Error, "A second runtime was created while one exists");
    g_current = this;
    serial_ = ++g_serials;
    StaticBase::resetAll();
    log::clear();
    setFrameDelta(config_.frameDelta);
    setFixedDeltaTime(config_.fixedDelta);
    for (const char* t : {"Untagged", "MainCamera", "Player"})
        tags_.insert(t);
    for (auto& t : config_.tags) tags_.insert(t);
    auto p = std::make_unique<Scene>(*this, "Persistent", -1, ++sceneHandles_);
    p->persistent_ = true;
    p->loaded_ = true;
    persistent_ = p.get();
    scenes_.push_back(std::move(p));
    auto f = std::make_unique<Scene>(*this, "Prefabs", -1, ++sceneHandles_);
    f->prefabs_ = true;
    prefabs_ = f.get();
    scenes_.push_back(std::move(f));
}

Runtime::~Runtime() {
    // No callbacks at shutdown: routines and calls end, then everything is freed.
    for (auto& [id, obj] : objects_)
        for (auto& c : obj->components_)
            if (c->isBehaviour_) {
                auto& b = static_cast<Behaviour&>(*c);
                for (auto& t : b.routines_) {
                    t->stopped = true;
                    t->owner = nullptr;
                    if (!t->executing) t->discard();
                }
                b.routines_.clear();
            }
    timedWaits_.clear();
    realtimeWaits_.clear();
    polledWaits_.clear();
    ready_.clear();
    invokeHeap_.clear();
    invokes_.clear();
    pendingStarts_.clear();
    pendingDestroys_.clear();
    asyncOps_.clear();
    serviceOrder_.clear();
    services_.clear();
    for (auto& [id, obj] : objects_) {
        for (auto& c : obj->components_) c->liveness()->alive = false;
        obj->liveness()->alive = false;
    }
    objects_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    StaticBase::resetAll();
    if (g_current == this) g_current = nullptr;
}

// ---- scenes --------------------------------------------------------------------------------------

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
    if (op->settings_.unloadFrames <= 0) completeUnload(*op);
    else asyncOps_.push_back(op);
    return op;
}

bool Runtime::canUnloadScene(const std::string& name) const {
    for (Scene* s : loaded_)
        if (s->name() == name && !s->unloading_) return true;
    return false;
}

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
    if (s) std::erase(s->roots_, &obj);
    obj.rootScene_ = persistent_;
    persistent_->roots_.push_back(&obj);
    orderDirty_ = true;
}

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

Scene* Runtime::buildScene(const std::string& name, bool makeActive) {
    auto it = builders_.find(name);
    if (it == builders_.end()) return nullptr;
    Scene* s = makeScene(name);
    s->settings_ = it->second.second;
    s->loaded_ = true;
    loaded_.push_back(s);
    if (makeActive || !active_) active_ = s;
    SceneBuilder builder = it->second.first;  // a builder may register scenes
    ++suppressWake_;
    detail::guarded("scene builder", nullptr, [&] { builder(*s); });
    --suppressWake_;
    orderDirty_ = true;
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
        if (round == kTeardownRounds) {
            ++suppressWake_;
            suppressed = 1;
        }
        auto roots = scene.roots_;
        ++destroyBatch_;
        for (SceneObject* r : roots)
            if (r->alive()) destroyObjectNow(*r);
        endDestroyBatch();
        std::erase_if(scene.roots_, [](SceneObject* r) { return !r->alive(); });
    }
    suppressWake_ -= suppressed;
}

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
    auto retired = std::move(scenesToFree_);
    scenesToFree_.clear();
    for (Scene* s : retired) {
        if (s->loaded_ || !s->roots_.empty()) continue;  // loaded again or still holding objects
        for (auto& op : asyncOps_)
            if (op->scene_ == s) op->scene_ = nullptr;
        std::erase_if(scenes_, [s](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    }
}

void Runtime::finishAsync(AsyncOperation& op) {
    op.progress_ = 1.0f;
    op.done_ = true;
    op.completedSignal.raise();
    op.completed.raise();
}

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
        op.progress_ = n == 0 ? 0.9f : static_cast<float>(0.9 * std::min(op.advances_, n) / n);
        if (op.advances_ >= n && op.allowSceneActivation) {
            if (op.mode_ == LoadMode::Single) {
                auto scenes = loaded_;
                for (Scene* s : scenes) teardownScene(*s);
            }
            op.scene_ = buildScene(op.sceneName_, op.mode_ == LoadMode::Single);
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
    while (!sceneRequests_.empty()) {
        if (++count > kMaxSceneRequestsPerFrame) {
            log::engineWrite(log::Level::Error, "More than 64 scene requests in one frame: the chain was cut");
            sceneRequests_.clear();
            break;
        }
        SceneRequest req = sceneRequests_.front();
        sceneRequests_.erase(sceneRequests_.begin());
        if (req.mode == LoadMode::Single) {
            auto scenes = loaded_;
            for (Scene* s : scenes) teardownScene(*s);
        }
        buildScene(req.name, req.mode == LoadMode::Single);
    }
}

void Runtime::processSceneRequests() {
    inStep11_ = true;
    advanceAsyncOps();
    processSyncRequests();
    inStep11_ = false;
}

// ---- objects -------------------------------------------------------------------------------------

SceneObject* Runtime::newObject(const std::string& name, bool rect) {
    auto o = std::make_unique<SceneObject>(*this, name, rect);
    SceneObject* raw = o.get();
    objects_.emplace(raw->instanceId(), std::move(o));
    orderDirty_ = true;
    return raw;
}

SceneObject* Runtime::createObject(const std::string& name, SceneObject* parent, bool rectTransform) {
    Scene* s = parent ? parent->scene() : active_;
    if (!s) {
        s = makeScene("Untitled");
        s->loaded_ = true;
        loaded_.push_back(s);
        active_ = s;
    }
    return s->createObject(name, parent, rectTransform);
}

SceneObject* Runtime::createPrefab(const std::string& name, SceneObject* parent) {
    return prefabs_->createObject(name, parent);
}

class CopyMap : public Remap {
public:
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject* object(SceneObject* src) const override {
        auto it = objects.find(src);
        return it == objects.end() ? nullptr : it->second;
    }
    Component* component(Component* src) const override {
        auto it = components.find(src);
        return it == components.end() ? nullptr : it->second;
    }
};

SceneObject* Runtime::copyTree(const SceneObject& src, SceneObject* parentCopy, CopyMap& map, bool root) {
    SceneObject* o = newObject(root ? src.name() + "(Clone)" : src.name(),
                               dynamic_cast<const RectTransform*>(src.transform_) != nullptr);
    if (parentCopy) {
        o->transform_->parent_ = parentCopy->transform_;
        parentCopy->transform_->children_.push_back(o->transform_);
    }
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_->localPos_ = src.transform_->localPos_;
    o->transform_->localRot_ = src.transform_->localRot_;
    o->transform_->localScale_ = src.transform_->localScale_;
    map.objects[&src] = o;
    map.components[src.transform_] = o->transform_;
    map.pairs.emplace_back(src.transform_, o->transform_);
    for (auto& c : src.components_) {
        if (c.get() == src.transform_) continue;
        const TypeInfo& t = c->type();
        if (!t.factory) continue;
        auto copy = t.factory();
        copy->enabled_ = c->enabled_;
        Component* raw = copy.get();
        o->attach(std::move(copy));
        map.components[c.get()] = raw;
        map.pairs.emplace_back(c.get(), raw);
    }
    for (Transform* child : src.transform_->children_) copyTree(child->sceneObject(), o, map, false);
    return o;
}

SceneObject* Runtime::instantiate(const SceneObject& tmpl, std::optional<Vec3> position, std::optional<Quat> rotation,
                                  SceneObject* parent) {
    if (!tmpl.alive()) {
        log::engineWrite(log::Level::Error, "The object to instantiate is gone");
        return nullptr;
    }
    ++suppressWake_;
    CopyMap map;
    SceneObject* copy = copyTree(tmpl, nullptr, map, true);
    for (auto& [src, dst] : map.pairs)
        for (const FieldInfo* f : src->type().allFields())
            detail::guarded("field copy", dst, [&] { f->copy(*dst, *src, map); });
    Transform& t = *copy->transform_;
    if (parent) {
        t.parent_ = parent->transform_;
        parent->transform_->children_.push_back(&t);
    } else {
        Scene* s = active_;
        if (!s) {
            s = makeScene("Untitled");
            s->loaded_ = true;
            loaded_.push_back(s);
            active_ = s;
        }
        copy->rootScene_ = s;
        s->roots_.push_back(copy);
        t.localPos_ = tmpl.transform_->position();
        t.localRot_ = tmpl.transform_->rotation();
    }
    if (position) t.setPosition(*position);
    if (rotation) t.setRotation(*rotation);
    --suppressWake_;
    orderDirty_ = true;
    if (copy->activeInHierarchy()) activateTree(*copy);
    return copy;
}

int Runtime::componentIndex(const Component& c) const {
    auto& comps = c.sceneObject().components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) return static_cast<int>(i);
    return -1;
}

void Runtime::destroy(SceneObject* obj, double delay) {
    if (!obj || !obj->alive()) return;
    if (delay <= 0.0 && !obj->marked_) {
        obj->marked_ = true;
        ++markedObjects_;
    }
    pendingDestroys_.push_back({Ref<Object>(static_cast<Object*>(obj)), obj, nullptr, time() + delay});
}

void Runtime::destroy(Component* comp, double delay) {
    if (!comp || !comp->alive()) return;
    if (dynamic_cast<Transform*>(comp)) {
        log::engineWrite(log::Level::Error, "A transform cannot be destroyed; destroy its object instead", &comp->sceneObject());
        return;
    }
    if (delay <= 0.0) comp->marked_ = true;
    pendingDestroys_.push_back({Ref<Object>(static_cast<Object*>(comp)), nullptr, comp, time() + delay});
}

bool Runtime::hasLiveChildren(const SceneObject& obj) const {
    for (Transform* k : obj.transform_->children_)
        if (k->sceneObject().alive()) return true;
    return false;
}

void Runtime::endDestroyBatch() {
    if (--destroyBatch_ > 0) return;
    auto dead = [](auto* p) { return !p->alive(); };
    for (Transform* p : parentsWithDead_) {
        std::erase_if(p->children_, [&](Transform* t) { return dead(&t->sceneObject()); });
        p->deadChildren_ = false;
    }
    parentsWithDead_.clear();
    for (Scene* s : scenesWithDead_) {
        std::erase_if(s->roots_, dead);
        s->deadRoots_ = false;
    }
    scenesWithDead_.clear();
}

void Runtime::destroyObjectNow(SceneObject& obj) {
    if (!obj.alive()) return;
    ++destroyBatch_;
    // Children first. Components and children added by the callbacks are torn down in a
    // further round, so each of them gets its onDisabled/onDestroyed too; after a few rounds,
    // what is still being added is no longer woken, which ends any chain.
    std::vector<Component*> done;
    int suppressed = 0;
    for (int round = 0;; ++round) {
        if (round == kTeardownRounds) {
            ++suppressWake_;
            suppressed = 1;
        }
        auto kids = obj.transform_->children_;
        for (Transform* k : kids) destroyObjectNow(k->sceneObject());
        std::vector<Component*> comps;
        for (auto& c : obj.components_)
            if (std::find(done.begin(), done.end(), c.get()) == done.end()) comps.push_back(c.get());
        if (comps.empty() && !hasLiveChildren(obj)) break;
        done.insert(done.end(), comps.begin(), comps.end());
        for (Component* c : comps)
            if (c->alive() && c->enabledCalled_) {
                c->enabledCalled_ = false;
                detail::guarded("onDisabled", c, [&] { c->onDisabled(); });
            }
        for (Component* c : comps)
            if (c->alive() && c->awoken_ && c != obj.transform_)
                detail::guarded("onDestroyed", c, [&] { c->onDestroyed(); });
        for (Component* c : comps)
            if (c->alive() && c->isBehaviour_) {
                auto& b = static_cast<Behaviour&>(*c);
                b.stopAllRoutines();
                cancelInvokes(b, nullptr);
            }
    }
    suppressWake_ -= suppressed;
    eachService([&](Service& s) { detail::guarded("service", &obj, [&] { s.objectDestroyed(obj); }); });
    for (auto& c : obj.components_) c->liveness()->alive = false;
    obj.liveness()->alive = false;
    if (obj.marked_) --markedObjects_;
    if (Transform* p = obj.transform_->parent_) {
        if (!p->deadChildren_) {
            p->deadChildren_ = true;
            parentsWithDead_.push_back(p);
        }
        obj.transform_->parent_ = nullptr;
    } else if (Scene* s = obj.rootScene_) {
        if (!s->deadRoots_) {
            s->deadRoots_ = true;
            scenesWithDead_.push_back(s);
        }
    }
    releaseObject(obj);
    orderDirty_ = true;
    endDestroyBatch();
}

void Runtime::releaseObject(SceneObject& obj) {
    auto it = objects_.find(obj.instanceId());
    if (it != objects_.end()) {
        graveyard_.push_back(std::move(it->second));
        objects_.erase(it);
    }
}

void Runtime::destroyComponentNow(Component& c) {
    if (!c.alive()) return;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        detail::guarded("onDisabled", &c, [&] { c.onDisabled(); });
    }
    if (c.awoken_) detail::guarded("onDestroyed", &c, [&] { c.onDestroyed(); });
    if (c.isBehaviour_) {
        auto& b = static_cast<Behaviour&>(c);
        b.stopAllRoutines();
        cancelInvokes(b, nullptr);
    }
    c.liveness()->alive = false;
    auto& comps = c.object_->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == &c) {
            componentGraveyard_.push_back(std::move(*it));
            comps.erase(it);
            break;
        }
    orderDirty_ = true;
}

void Runtime::forEachInScene(const Scene& s, const std::function<bool(SceneObject&)>& fn) const {
    auto roots = s.roots_;
    bool go = true;
    for (SceneObject* r : roots) {
        if (!go) return;
        if (!r->alive()) continue;
        r->visit([&](const SceneObject& o) {
            go = fn(const_cast<SceneObject&>(o));
            return go;
        });
    }
}

void Runtime::forEachObject(const std::function<bool(SceneObject&)>& fn) const {
    bool go = true;
    auto wrap = [&](SceneObject& o) {
        go = fn(o);
        return go;
    };
    for (Scene* s : loaded_) {
        forEachInScene(*s, wrap);
        if (!go) return;
    }
    forEachInScene(*persistent_, wrap);
}

SceneObject* Runtime::find(const std::string& name) const {
    SceneObject* found = nullptr;
    forEachObject([&](SceneObject& o) {
        if (o.name() == name && o.activeInHierarchy()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

SceneObject* Runtime::findWithTag(const std::string& tag) const {
    SceneObject* found = nullptr;
    forEachObject([&](SceneObject& o) {
        if (o.tag() == tag && o.activeInHierarchy()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<SceneObject*> Runtime::findAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    forEachObject([&](SceneObject& o) {
        if (o.tag() == tag && o.activeInHierarchy()) out.push_back(&o);
        return true;
    });
    return out;
}

std::vector<SceneObject*> Runtime::allActiveObjects() const {
    std::vector<SceneObject*> out;
    forEachObject([&](SceneObject& o) {
        if (o.activeInHierarchy()) out.push_back(&o);
        return true;
    });
    return out;
}

SceneObject* Runtime::findByPath(const std::string& path) const {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return nullptr;
    std::vector<Scene*> scenes = loaded_;
    scenes.push_back(persistent_);
    for (Scene* s : scenes)
        for (SceneObject* r : s->roots_) {
            if (!r->alive() || r->name() != parts[0]) continue;
            SceneObject* cur = r;
            for (std::size_t i = 1; cur && i < parts.size(); ++i) cur = cur->findChild(parts[i]);
            if (cur) return cur;
        }
    return nullptr;
}

std::string Runtime::pathOf(const SceneObject& obj) {
    std::string p = obj.name();
    for (Transform* t = obj.transform().parent(); t; t = t->parent()) p = t->sceneObject().name() + "/" + p;
    return p;
}

// ---- lifecycle -----------------------------------------------------------------------------------

void Runtime::queueStart(Component& c) {
    if (!c.isBehaviour_) return;
    auto& b = static_cast<Behaviour&>(c);
    b.enabledFrame_ = frameCount_;
    if (b.started_ || b.startQueued_) return;
    b.startQueued_ = true;
    pendingStarts_.push_back(Ref<Behaviour>(&b));
}

void Runtime::componentAttached(Component& c) {
    orderDirty_ = true;
    if (suppressWake_ > 0) return;
    SceneObject& o = c.sceneObject();
    Scene* s = o.scene();
    if (s && s->prefabs_) return;
    if (!o.activeInHierarchy()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        detail::guarded("awake", &c, [&] { c.awake(); });
    }
    if (c.alive() && o.activeInHierarchy() && c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        queueStart(c);
        detail::guarded("onEnabled", &c, [&] { c.onEnabled(); });
    }
}

void Runtime::activateTree(SceneObject& root) {
    if (suppressWake_ > 0) return;
    Scene* s = root.scene();
    if (s && s->prefabs_) return;
    std::vector<SceneObject*> list;
    root.visit([&](const SceneObject& o) {
        list.push_back(const_cast<SceneObject*>(&o));
        return true;
    }, false);
    for (SceneObject* o : list) {
        if (!o->alive() || !o->activeInHierarchy()) continue;
        std::vector<Component*> comps;
        for (auto& c : o->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (!c->alive()) continue;
            if (!o->activeInHierarchy()) break;
            if (!c->awoken_) {
                c->awoken_ = true;
                detail::guarded("awake", c, [&] { c->awake(); });
            }
            // An awake that deactivated the object cancels this activation's onEnabled calls.
            if (!o->activeInHierarchy()) break;
            if (c->enabled_ && !c->enabledCalled_ && c->alive()) {
                c->enabledCalled_ = true;
                queueStart(*c);
                detail::guarded("onEnabled", c, [&] { c->onEnabled(); });
            }
        }
    }
}

void Runtime::deactivateTree(SceneObject& root) {
    std::vector<SceneObject*> list;
    root.visit([&](const SceneObject& o) {
        list.push_back(const_cast<SceneObject*>(&o));
        return true;
    }, true);
    for (SceneObject* o : list) {
        if (!o->alive()) continue;
        std::vector<Component*> comps;
        for (auto& c : o->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (c->enabledCalled_ && !o->activeInHierarchy()) {
                c->enabledCalled_ = false;
                detail::guarded("onDisabled", c, [&] { c->onDisabled(); });
            }
        }
        if (!o->activeInHierarchy())
            for (Component* c : comps)
                if (c->isBehaviour_) static_cast<Behaviour*>(c)->stopAllRoutines();
    }
}

void Runtime::enableBehaviour(Behaviour& b, bool value) {
    if (b.enabled_ == value) return;
    b.enabled_ = value;
    if (value) {
        if (suppressWake_ == 0 && b.awoken_ && !b.enabledCalled_ && b.sceneObject().activeInHierarchy()) {
            b.enabledCalled_ = true;
            queueStart(b);
            detail::guarded("onEnabled", &b, [&] { b.onEnabled(); });
        }
    } else if (b.enabledCalled_) {
        b.enabledCalled_ = false;
        detail::guarded("onDisabled", &b, [&] { b.onDisabled(); });
    }
}

bool Runtime::receivesCallbacks(const Behaviour& b) {
    // An enabled behaviour whose onEnabled ran is alive (destruction runs onDisabled, which
    // clears the flag) and on an object active in the hierarchy; only a pending destruction of
    // an ancestor needs the walk up the parents.
    if (!(b.started_ && b.enabled_ && b.enabledCalled_ && !b.marked_)) return false;
    return !g_current || g_current->markedObjects_ == 0 || b.sceneObject().activeAndKept();
}

void Runtime::rebuildOrder() {
    if (dispatchDepth_ > 0) {
        // A pass is walking the current lists: it keeps them, and later passes get new ones.
        heldOrders_.push_back(std::move(order_));
        order_ = std::make_unique<Orders>();
    }
    Orders& o = *order_;
    o.all.clear();
    o.fixed.clear();
    o.update.clear();
    o.late.clear();
    auto add = [&](Scene& s) {
        for (SceneObject* r : s.roots_)
            if (r->alive())
                r->visit([&](const SceneObject& obj) {
                    for (auto& c : obj.components_)
                        if (c->isBehaviour_) {
                            auto* b = static_cast<Behaviour*>(c.get());
                            o.all.push_back(b);
                            std::uint8_t calls = b->frameCallbacks();
                            if (calls & Behaviour::kFixedUpdate) o.fixed.push_back(b);
                            if (calls & Behaviour::kUpdate) o.update.push_back(b);
                            if (calls & Behaviour::kLateUpdate) o.late.push_back(b);
                        }
                    return true;
                });
    };
    for (Scene* s : loaded_) add(*s);
    add(*persistent_);
    orderDirty_ = false;
}

const std::vector<Behaviour*>& Runtime::behaviours() {
    if (orderDirty_) rebuildOrder();
    return order_->all;
}

// Walks the dispatch list as it was when the pass began: what is added during the pass waits
// for the next one, what is removed or switched off is skipped by the check before each call.
void Runtime::dispatch(std::vector<Behaviour*> Orders::*list, void (Behaviour::*fn)(), const char* what) {
    if (orderDirty_) rebuildOrder();
    const std::vector<Behaviour*>& pass = (*order_).*list;
    ++dispatchDepth_;
    const std::size_t n = pass.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = pass[i];
        if (receivesCallbacks(*b)) detail::guarded(what, b, [&] { (b->*fn)(); });
    }
    if (--dispatchDepth_ == 0) heldOrders_.clear();
}

// ---- routines ------------------------------------------------------------------------------------

RoutineHandle Runtime::startRoutine(Behaviour& owner, Routine routine, std::string name) {
    if (!routine.valid()) return {};
    if (!owner.sceneObject().activeInHierarchy()) {
        log::engineWrite(log::Level::Error,
                         "Routine '" + name + "' couldn't be started because the object '" + owner.objectName() +
                             "' is inactive",
                         &owner);
        return {};
    }
    auto task = std::make_shared<RoutineTask>();
    task->id = ++taskIds_;
    task->owner = &owner;
    task->name = std::move(name);
    auto h = routine.release();
    h.promise().task = task.get();
    task->root = h;
    task->current = h;
    owner.routines_.push_back(task);
    resumeTask(task);
    return RoutineHandle(task);
}

void Runtime::resumeTask(std::shared_ptr<RoutineTask> task) {
    if (!task->current || task->stopped || task->finished || !task->owner) return;
    task->executing = true;
    // One loop resumes a caller after its inner routine and an inner one after its caller, so
    // chains of routines that end at once never nest on the stack.
    do {
        task->transfer = false;
        task->current.resume();
    } while (task->transfer && !task->stopped && !task->failed && task->current);
    task->transfer = false;
    task->executing = false;
    if (task->failed) {
        std::string why = "routine failed";
        try {
            if (task->error) std::rethrow_exception(task->error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        log::engineWrite(log::Level::Debug, "Skipped routine '" + task->name + "': " + why,
                         task->owner ? static_cast<const Object*>(task->owner) : nullptr);
        finishTask(task);
    } else if (task->finished || task->stopped) {
        finishTask(task);
    }
}

void Runtime::finishTask(const std::shared_ptr<RoutineTask>& task) {
    auto keep = task;
    if (Behaviour* owner = keep->owner) {
        keep->owner = nullptr;
        // Ended tasks leave the owner's list in batches, so ending n routines costs O(n).
        if (++owner->endedRoutines_ * 2 > owner->routines_.size()) {
            std::erase_if(owner->routines_, [](const std::shared_ptr<RoutineTask>& t) { return !t->owner; });
            owner->endedRoutines_ = 0;
        }
    }
    if (!keep->executing) keep->discard();
}

void Runtime::stopTask(const std::shared_ptr<RoutineTask>& task) {
    if (!task || task->finished || task->stopped || !task->owner) return;
    task->stopped = true;
    // A routine stopped while it runs is discarded when it next suspends.
    if (!task->executing) finishTask(task);
}

void Runtime::beginWait(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind, double seconds,
                        std::function<bool()> until) {
    task.current = h;
    if (task.stopped) return;
    task.wait = kind;
    task.due = (kind == WaitKind::Realtime ? unscaledTime_ : time()) + seconds;
    task.waitFrame = frameCount_;
    task.waitSeq = ++waitSeq_;
    task.until = std::move(until);
    if (task.queued) return;
    task.queued = true;
    if (kind == WaitKind::Seconds || kind == WaitKind::Realtime) {
        auto& heap = kind == WaitKind::Seconds ? timedWaits_ : realtimeWaits_;
        heap.push_back({task.due, task.waitSeq, task.shared_from_this()});
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    } else {
        polledWaits_.push_back(task.shared_from_this());
    }
}

bool Runtime::timedWaitCurrent(const TimedWait& w) const {
    const RoutineTask& t = *w.task;
    return t.queued && t.waitSeq == w.seq && !t.stopped && !t.finished && !t.failed && t.root && t.owner;
}

// Takes the waits that are over off a heap into ready_. A wait that began in this frame stays,
// whatever its length. Stale entries (tasks that ended or wait again) are dropped as they come
// up, and swept out whenever the heap has doubled since the last sweep.
void Runtime::collectTimedWaits(std::vector<TimedWait>& heap, double now, std::size_t& keptSize) {
    notYet_.clear();
    while (!heap.empty() && heap.front().due - kDueEpsilon <= now) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        TimedWait w = std::move(heap.back());
        heap.pop_back();
        if (!timedWaitCurrent(w)) {
            if (w.task->queued && w.task->waitSeq == w.seq) w.task->queued = false;
            continue;
        }
        if (w.task->waitFrame >= frameCount_) notYet_.push_back(std::move(w));
        else ready_.push_back(std::move(w.task));
    }
    for (auto& w : notYet_) {
        heap.push_back(std::move(w));
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
    notYet_.clear();
    if (heap.size() > 2 * keptSize + 64) {
        std::erase_if(heap, [&](const TimedWait& w) {
            if (timedWaitCurrent(w)) return false;
            if (w.task->queued && w.task->waitSeq == w.seq) w.task->queued = false;
            return true;
        });
        std::make_heap(heap.begin(), heap.end(), std::greater<>());
        keptSize = heap.size();
    }
}

void Runtime::runRoutines() {
    ready_.clear();
    collectTimedWaits(timedWaits_, time_, timedKept_);
    collectTimedWaits(realtimeWaits_, unscaledTime_, realtimeKept_);
    if (!polledWaits_.empty()) {
        polledNext_.clear();
        std::size_t n = polledWaits_.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::shared_ptr<RoutineTask> t = std::move(polledWaits_[i]);  // a condition may start routines
            if (t->stopped || t->finished || t->failed || !t->root || !t->owner) {
                t->queued = false;
                continue;
            }
            bool due = false;
            if (frameCount_ > t->waitFrame) {
                if (t->wait == WaitKind::Until) {
                    bool ok = false, checked = false;
                    detail::guarded("routine condition", t->owner, [&] {
                        ok = t->until && t->until();
                        checked = true;
                    });
                    if (!checked) t->failed = true;  // it would fail again every frame: the routine ends
                    due = ok;
                } else {
                    due = true;
                }
            }
            if (t->failed) {
                t->queued = false;
                finishTask(t);
            } else if (due) {
                ready_.push_back(std::move(t));
            } else {
                polledNext_.push_back(std::move(t));
            }
        }
        for (std::size_t i = n; i < polledWaits_.size(); ++i) polledNext_.push_back(std::move(polledWaits_[i]));
        polledWaits_.swap(polledNext_);
        polledNext_.clear();
    }
    if (ready_.empty()) return;
    std::sort(ready_.begin(), ready_.end(), [](const auto& a, const auto& b) { return a->waitSeq < b->waitSeq; });
    // Resumed routines may start and wait again: they land in the heaps and lists, not here.
    std::vector<std::shared_ptr<RoutineTask>> batch;
    batch.swap(ready_);
    for (auto& t : batch) {
        t->queued = false;
        t->wait = WaitKind::None;
        t->until = {};
        if (!t->stopped && t->owner) resumeTask(t);
    }
    batch.clear();
    if (ready_.empty()) ready_.swap(batch);  // keep the buffer
}

// ---- delayed calls -------------------------------------------------------------------------------

void Runtime::scheduleInvoke(Behaviour& owner, const std::string& op, double delay, double period, bool repeating) {
    const OperationInfo* info = owner.type().findOperation(op, ArgKind::None);
    if (!info) {
        log::engineWrite(log::Level::Error, "Trying to invoke '" + op + "' on " + owner.type().name + ": no such operation",
                         &owner);
        return;
    }
    if (!std::isfinite(delay)) {
        log::engineWrite(log::Level::Error, "A delayed call of '" + op + "' needs a finite delay", &owner);
        return;
    }
    if (repeating && !(period > 0.0 && std::isfinite(period))) {
        log::engineWrite(log::Level::Error, "A repeating call of '" + op + "' needs a period above 0", &owner);
        return;
    }
    std::uint32_t slot;
    if (freeInvokes_.empty()) {
        slot = static_cast<std::uint32_t>(invokes_.size());
        invokes_.emplace_back();
    } else {
        slot = freeInvokes_.back();
        freeInvokes_.pop_back();
    }
    Invocation& inv = invokes_[slot];
    inv.owner = Ref<Behaviour>(&owner);
    inv.ownerKey = &owner;
    inv.name = op;
    inv.op = info;
    inv.due = time() + delay;
    inv.period = period;
    inv.repeating = repeating;
    inv.seq = ++invokeSeq_;
    inv.epoch = invokeEpoch_;
    inv.ownerIndex = static_cast<std::uint32_t>(owner.invokeSlots_.size());
    owner.invokeSlots_.push_back(slot);
    ++liveInvokes_;
    invokeHeap_.push_back({inv.due, inv.seq, slot});
    std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    // Cancelled calls leave stale entries behind: sweep them once they outnumber the live ones.
    if (invokeHeap_.size() > 2 * liveInvokes_ + 64) {
        std::erase_if(invokeHeap_, [&](const DueEntry& e) { return invokes_[e.slot].seq != e.seq || !invokes_[e.slot].ownerKey; });
        std::make_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    }
}

// Takes a call out of its owner's list and frees its slot; heap entries of it go stale.
void Runtime::freeInvoke(std::uint32_t slot) {
    Invocation& inv = invokes_[slot];
    if (!inv.ownerKey) return;
    auto& list = inv.ownerKey->invokeSlots_;
    std::uint32_t last = list.back();
    list[inv.ownerIndex] = last;
    invokes_[last].ownerIndex = inv.ownerIndex;
    list.pop_back();
    inv.ownerKey = nullptr;
    inv.owner.reset();
    inv.name.clear();
    inv.seq = 0;
    --liveInvokes_;
    freeInvokes_.push_back(slot);
}

void Runtime::cancelInvokes(const Behaviour& owner, const std::string* op) {
    auto& list = const_cast<Behaviour&>(owner).invokeSlots_;
    for (std::size_t i = list.size(); i-- > 0;)
        if (i < list.size() && (!op || invokes_[list[i]].name == *op)) freeInvoke(list[i]);
}

bool Runtime::hasInvoke(const Behaviour& owner, const std::string* op) const {
    for (std::uint32_t slot : owner.invokeSlots_) {
        const Invocation& inv = invokes_[slot];
        if (inv.owner && (!op || inv.name == *op)) return true;
    }
    return false;
}

// A repeating call catches up on every period that came due, but not without end: a period far
// below the frame time would hold the frame for ever.
constexpr int kMaxCatchUp = 10000;

void Runtime::runDelayedCalls() {
    if (invokeHeap_.empty()) return;
    std::uint64_t epoch = ++invokeEpoch_;  // calls scheduled from here on wait for the next frame
    const double now = time_;
    invokeLater_.clear();
    while (!invokeHeap_.empty() && invokeHeap_.front().due <= now + kDueEpsilon) {
        std::pop_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
        DueEntry e = invokeHeap_.back();
        invokeHeap_.pop_back();
        Invocation& inv = invokes_[e.slot];
        if (inv.seq != e.seq || !inv.ownerKey) continue;  // cancelled or done
        if (inv.epoch >= epoch) {
            invokeLater_.push_back(e);
            continue;
        }
        Behaviour* owner = inv.owner.get();
        if (!owner) {
            freeInvoke(e.slot);
            continue;
        }
        const OperationInfo* op = inv.op;
        if (inv.repeating) {
            inv.due += inv.period;
            if (inv.catchUpEpoch != epoch) {
                inv.catchUpEpoch = epoch;
                inv.catchUps = 0;
            }
            if (inv.due <= now + kDueEpsilon && ++inv.catchUps >= kMaxCatchUp) {
                inv.due += std::ceil((now + kDueEpsilon - inv.due) / inv.period) * inv.period;
                log::engineWrite(log::Level::Warning,
                                 "Repeating call of '" + inv.name + "' fell too far behind: periods skipped", owner);
            }
            DueEntry next{inv.due, inv.seq, e.slot};
            if (inv.due <= now + kDueEpsilon) {
                invokeHeap_.push_back(next);
                std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
            } else {
                invokeLater_.push_back(next);
            }
        } else {
            freeInvoke(e.slot);
        }
        detail::guarded("delayed call", owner, [&] { op->call(*owner, Arg{}); });
    }
    for (const DueEntry& e : invokeLater_) {
        invokeHeap_.push_back(e);
        std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), std::greater<>());
    }
    invokeLater_.clear();
}

// ---- the frame -----------------------------------------------------------------------------------

void Runtime::start(const std::string& sceneName) {
    if (started_) return;
    started_ = true;
    time_ = 0.0;
    unscaledTime_ = 0.0;
    fixedTime_ = 0.0;
    frameCount_ = 0;
    deltaTime_ = 0.0f;
    std::string name = sceneName;
    if (name.empty()) {
        if (buildList_.empty()) {
            log::engineWrite(log::Level::Error, "The build list is empty: no scene to start with");
            return;
        }
        name = buildList_.front();
    }
    if (!builders_.count(name)) {
        log::engineWrite(log::Level::Error, "Scene '" + name + "' couldn't be loaded: it is not a scene of the application");
        return;
    }
    buildScene(name, true);
    processSyncRequests();
}

void Runtime::runStarts() {
    if (pendingStarts_.empty()) return;
    std::vector<Ref<Behaviour>> batch;
    batch.swap(pendingStarts_);
    std::vector<Ref<Behaviour>> keep;
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        if (!b || b->started_) continue;
        if (b->marked_ || b->sceneObject().markedForDestruction()) {
            b->startQueued_ = false;
            continue;
        }
        // Enabled in an earlier frame: one enabled during this frame's input waits for the next.
        if (b->enabled_ && b->enabledCalled_ && frameCount_ > b->enabledFrame_ && b->sceneObject().activeInHierarchy()) {
            b->started_ = true;
            b->startQueued_ = false;
            detail::guarded("start", b, [&] { b->start(); });
        } else {
            keep.push_back(ref);
        }
    }
    keep.insert(keep.end(), pendingStarts_.begin(), pendingStarts_.end());
    pendingStarts_.swap(keep);
}

void Runtime::setTimeScale(float s) {
    if (!std::isfinite(s)) {
        log::engineWrite(log::Level::Error, "Time scale refused: not a finite number");
        return;
    }
    timeScale_ = s < 0.0f ? 0.0f : s;
}

void Runtime::setFrameDelta(double d) {
    if (!(d > 0.0 && std::isfinite(d))) {
        log::engineWrite(log::Level::Error, "Frame time refused: it must be above 0 and finite");
        return;
    }
    frameDelta_ = d;
}

void Runtime::setFixedDeltaTime(float d) {
    if (!(d > 0.0f && std::isfinite(d))) {
        log::engineWrite(log::Level::Error, "Physics step time refused: it must be above 0 and finite");
        return;
    }
    fixedDelta_ = d;
}

// Catching up on more fixed steps than this in one frame would hold the frame for minutes (a
// huge time scale, a tiny step): the rest is skipped with a warning.
constexpr int kMaxFixedStepsPerFrame = 10000;

void Runtime::runFixedSteps() {
    int steps = 0;
    while (fixedTime_ + static_cast<double>(fixedDelta_) <= time_ + kDueEpsilon) {
        if (++steps > kMaxFixedStepsPerFrame) {
            double behind = std::floor((time_ + kDueEpsilon - fixedTime_) / static_cast<double>(fixedDelta_));
            fixedTime_ += behind * static_cast<double>(fixedDelta_);
            log::engineWrite(log::Level::Warning, "Physics fell too far behind game time: fixed steps skipped");
            break;
        }
        fixedTime_ += static_cast<double>(fixedDelta_);
        inFixed_ = true;
        dispatch(&Orders::fixed, &Behaviour::fixedUpdate, "fixedUpdate");
        eachService([&](Service& s) { detail::guarded("physics step", nullptr, [&] { s.fixedStep(); }); });
        inFixed_ = false;
    }
}

void Runtime::endOfFrame() {
    for (int round = 0; round < 8 && !pendingDestroys_.empty(); ++round) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& pd : pendingDestroys_) {
            if (!pd.target) continue;
            if (pd.due <= time_ + kDueEpsilon) due.push_back(pd);
            else later.push_back(pd);
        }
        pendingDestroys_.swap(later);
        if (due.empty()) break;
        ++destroyBatch_;
        for (auto& pd : due) {
            if (!pd.target) continue;
            if (pd.object) destroyObjectNow(*pd.object);
            else if (pd.component) destroyComponentNow(*pd.component);
        }
        endDestroyBatch();
    }
    if (!scenesToDestroy_.empty()) {
        auto scenes = std::move(scenesToDestroy_);
        scenesToDestroy_.clear();
        for (Scene* s : scenes) {
            destroyRoots(*s);
            retireScene(*s);
        }
    }
    eachService([&](Service& s) { detail::guarded("service", nullptr, [&] { s.endOfFrame(); }); });
    graveyard_.clear();
    componentGraveyard_.clear();
    freeRetiredScenes();
}

void Runtime::step() {
    if (stepping_) {
        // A callback that steps the frame it runs in would tear the frame's lists apart.
        log::engineWrite(log::Level::Error, "A frame step was requested from inside a frame: ignored");
        return;
    }
    if (!started_) start();
    struct Stepping {
        bool& flag;
        explicit Stepping(bool& f) : flag(f) { flag = true; }
        ~Stepping() { flag = false; }
    } stepping(stepping_);
    ++frameCount_;
    deltaTime_ = static_cast<float>(frameDelta_ * static_cast<double>(timeScale_));
    time_ += frameDelta_ * static_cast<double>(timeScale_);
    unscaledTime_ += frameDelta_;
    eachService([&](Service& s) { detail::guarded("input", nullptr, [&] { s.input(); }); });   // 1
    runStarts();                                                                              // 2
    runFixedSteps();                                                                          // 3
    dispatch(&Orders::update, &Behaviour::update, "update");                                 // 4
    eachService([&](Service& s) { detail::guarded("service", nullptr, [&] { s.afterUpdate(); }); });
    runDelayedCalls();                                                                        // 5
    runRoutines();                                                                            // 6
    eachService([&](Service& s) { detail::guarded("tweens", nullptr, [&] { s.tweens(); }); });  // 7
    eachService([&](Service& s) { detail::guarded("animation", nullptr, [&] { s.animation(); }); });  // 8
    eachService([&](Service& s) { detail::guarded("navigation", nullptr, [&] { s.navigation(); }); });
    dispatch(&Orders::late, &Behaviour::lateUpdate, "lateUpdate");                           // 9
    float unscaled = static_cast<float>(frameDelta_);
    eachService([&](Service& s) { detail::guarded("media", nullptr, [&] { s.media(unscaled); }); });  // 10
    processSceneRequests();                                                                   // 11
    endOfFrame();                                                                             // 12
}

void Runtime::runFor(double seconds) {
    if (stepping_) {
        log::engineWrite(log::Level::Error, "Frames were requested from inside a frame: ignored");
        return;
    }
    if (!started_) start();
    auto frames = static_cast<long long>(std::ceil(seconds / frameDelta_ - 1e-9));
    for (long long i = 0; i < frames; ++i) step();
}

}  // namespace engine
