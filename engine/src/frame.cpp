// The frame: start, the time settings, fixed steps, the end of the frame and step(), and which
// service fills which step.
#include "runtime_internal.hpp"

namespace engine {

namespace {

// One step's services: the engine's own (when made), then the host's, by index since a hook may
// make a service.
template <class... A>
[[gnu::noinline]] void callServices(Service* own, const std::vector<Service*>& host,
                                    void (Service::*hook)(A...), const char* what, A... args) {
    if (own) guarded(what, nullptr, [&] { (own->*hook)(args...); });
    for (std::size_t i = 0; i < host.size(); ++i) {
        Service* s = host[i];
        guarded(what, nullptr, [&] { (s->*hook)(args...); });
    }
}

// Most steps of most frames have no service: that test stays inline in the frame.
template <class... A>
inline void runServices(Service* own, const std::vector<Service*>& host, void (Service::*hook)(A...),
                        const char* what, A... args) {
    if (own || !host.empty()) callServices(own, host, hook, what, args...);
}

}  // namespace

void Runtime::placeService(Service& s) {
    auto& f = frameServices_;
    Service** own = nullptr;
    switch (s.slot()) {
    case Service::Slot::Input: own = &f.input; break;
    case Service::Slot::Physics: own = &f.physics; break;
    case Service::Slot::HandToolkit: own = &f.hands; break;
    case Service::Slot::Tweens: own = &f.tweens; break;
    case Service::Slot::Animation: own = &f.animation; break;
    case Service::Slot::Navigation: own = &f.navigation; break;
    case Service::Slot::Media: own = &f.media; break;
    case Service::Slot::StateOnly: return;
    case Service::Slot::Host: break;
    }
    // A second service claiming a taken slot (a subclass of an engine service) is run as the host's.
    if (own && !*own) *own = &s;
    else f.host.push_back(&s);
}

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
        dispatch(&Orders::fixed, "fixedUpdate");
        runServices(frameServices_.physics, frameServices_.host, &Service::onFixedStep, "physics step");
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
    // Of several requests for one target the earliest wins, so the others are merged away once
    // they are many (a destruction asked for again every frame, with a long delay, would pile up).
    if (pendingDestroys_.size() > 2 * keptDestroys_ + 64) {
        std::vector<std::size_t> order(pendingDestroys_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto target = [&](std::size_t i) { return pendingDestroys_[i].target.raw(); };
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            if (target(x) != target(y)) return std::less<const Object*>()(target(x), target(y));
            if (pendingDestroys_[x].due != pendingDestroys_[y].due) return pendingDestroys_[x].due < pendingDestroys_[y].due;
            return x < y;
        });
        std::vector<bool> keep(order.size(), false);
        const Object* last = nullptr;
        for (std::size_t i : order) {
            // Live targets only: no two of them share an address (a dead one's may be reused).
            if (!pendingDestroys_[i].target || target(i) == last) continue;
            keep[i] = true;
            last = target(i);
        }
        std::vector<PendingDestroy> merged;
        for (std::size_t i = 0; i < pendingDestroys_.size(); ++i)
            if (keep[i]) merged.push_back(std::move(pendingDestroys_[i]));
        pendingDestroys_.swap(merged);
        keptDestroys_ = pendingDestroys_.size();
    }
    if (!scenesToDestroy_.empty()) {
        auto scenes = std::move(scenesToDestroy_);
        scenesToDestroy_.clear();
        for (Scene* s : scenes) {
            destroyRoots(*s);
            retireScene(*s);
        }
    }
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
    const auto& svc = frameServices_;
    runServices(svc.input, svc.host, &Service::onInputStep, "input");                        // 1
    runStarts();                                                                              // 2
    runFixedSteps();                                                                          // 3
    dispatch(&Orders::update, "update");                                                      // 4
    runServices(svc.hands, svc.host, &Service::afterUpdate, "service");
    runDelayedCalls();                                                                        // 5
    runRoutines();                                                                            // 6
    runServices(svc.tweens, svc.host, &Service::onTweenStep, "tweens");                      // 7
    runServices(svc.animation, svc.host, &Service::onAnimationStep, "animation");            // 8
    runServices(svc.navigation, svc.host, &Service::afterAnimation, "navigation");
    dispatch(&Orders::late, "lateUpdate");                                                    // 9
    runServices(svc.media, svc.host, &Service::onMediaStep, "media", static_cast<float>(frameDelta_));  // 10
    processSceneRequests();                                                                   // 11
    endOfFrame();                                                                             // 12
}

void Runtime::runFor(double seconds) {
    if (stepping_) {
        log::engineWrite(log::Level::Error, "Frames were requested from inside a frame: ignored");
        return;
    }
    if (!started_) start();
    const double count = std::ceil(seconds / frameDelta_ - 1e-9);
    if (std::isnan(count) || count > 0x1p62) {
        // No whole number of frames (and none that could ever be stepped through).
        log::engineWrite(log::Level::Error, "Frames refused: the time to run for is not a number or beyond reach");
        return;
    }
    const long long frames = count > 0.0 ? static_cast<long long>(count) : 0;
    for (long long i = 0; i < frames; ++i) step();
}

}  // namespace engine
