// The frame: start, the time settings, fixed steps, the end of the frame and step().
#include "runtime_internal.hpp"

namespace engine {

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
    dispatch(&Orders::update, "update");                                                      // 4
    eachService([&](Service& s) { detail::guarded("service", nullptr, [&] { s.afterUpdate(); }); });
    runDelayedCalls();                                                                        // 5
    runRoutines();                                                                            // 6
    eachService([&](Service& s) { detail::guarded("tweens", nullptr, [&] { s.tweens(); }); });  // 7
    eachService([&](Service& s) { detail::guarded("animation", nullptr, [&] { s.animation(); }); });  // 8
    eachService([&](Service& s) { detail::guarded("navigation", nullptr, [&] { s.navigation(); }); });
    dispatch(&Orders::late, "lateUpdate");                                                    // 9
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
