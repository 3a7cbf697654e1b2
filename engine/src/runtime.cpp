// The runtime's face: the current runtime, the time functions, construction and shutdown. Its
// other parts: scenes.cpp, objects.cpp, lifecycle.cpp, routine.cpp, invoke.cpp, frame.cpp.
#include "runtime_internal.hpp"

namespace engine {

namespace {
std::uint64_t g_serials = 0;
}  // namespace

Runtime* runtime_detail::g_current = nullptr;

namespace detail {
// Serials start at 1 because the counter is raised before it is read, so 0 can stand for no
// runtime.
std::uint64_t currentRuntimeSerial() { return g_current ? g_current->serial() : 0; }
}  // namespace detail

Runtime* Runtime::current() { return g_current; }

// Unlike Runtime::current(), which returns null, this throws MissingReference when there is no
// runtime; the Time functions below inherit that.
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

// A null pointer is ignored. The request goes to the runtime that made the object, which need not
// be the current one.
void destroy(SceneObject* obj, double delay) {
    if (obj) obj->runtime().destroy(obj, delay);
}
void destroy(Component* comp, double delay) {
    if (comp) comp->runtime().destroy(comp, delay);
}

// ---- construction --------------------------------------------------------------------------------

Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)), random_(config_.seed) {
    if (g_current) log::engineWrite(log::Level::Error, "A second runtime was created while one exists");
    // The newest runtime becomes the current one even when the error above was logged.
    g_current = this;
    serial_ = ++g_serials;
    StaticBase::resetAll();
    log::clear();
    setFrameDelta(config_.frameDelta);
    setFixedDeltaTime(config_.fixedDelta);
    for (const char* t : {"Untagged", "MainCamera", "Player"})
        tags_.insert(t);
    for (auto& t : config_.tags) tags_.insert(t);
    // The two built-in scenes are put in scenes_ but not in loaded_, so sceneAt, sceneByName,
    // setActiveScene and the teardown of a Single load do not reach them.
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
    for (auto& obj : objects_) {
        if (!obj) continue;
        for (auto& c : obj->components_)
            if (c->isBehaviour_) {
                auto& b = static_cast<Behaviour&>(*c);
                for (auto& t : b.routines_) {
                    t->stopped = true;
                    t->owner = nullptr;
                    // A routine still on the call stack is not discarded here; it is only marked
                    // stopped and cut from its owner.
                    if (!t->executing) t->discard();
                }
                b.routines_.clear();
            }
    }
    timedWaits_.clear();
    realtimeWaits_.clear();
    polledWaits_.clear();
    ready_.clear();
    invokeHeap_.clear();
    // Behaviours keep the head of their list in invokeLinks_, so the heads are reset before the
    // links go.
    for (auto& link : invokeLinks_)
        if (link.owner) link.owner->invokeHead_ = Behaviour::kNoInvoke;
    invokeLinks_.clear();
    invokes_.clear();
    pendingStarts_.clear();
    pendingDestroys_.clear();
    asyncOps_.clear();
    frameServices_ = {};
    services_.clear();
    // Every object and component is marked dead before the first one is freed, so code run by a
    // destructor in objects_.clear() does not find a neighbour that still claims to be alive.
    for (auto& obj : objects_) {
        if (!obj) continue;
        for (auto& c : obj->components_) c->liveness()->alive = false;
        obj->liveness()->alive = false;
    }
    objects_.clear();
    freeObjectSlots_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    StaticBase::resetAll();
    // A runtime created later may have taken this place, and must keep it.
    if (g_current == this) g_current = nullptr;
}

}  // namespace engine
