/*
 * Implements the shared fixture: it owns one runtime, registers and starts scenes on it, steps it
 * by whole frames and searches the captured log. The log functions read the global engine log
 * rather than the runtime, so clearLog() marks the point from which a test counts.
 */
#include "fixture.hpp"

namespace support {

EngineTest::EngineTest() {
    engine::RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<engine::Runtime>(config);
}

// A derived fixture may have ended the runtime already; resetting an empty pointer does nothing.
EngineTest::~EngineTest() { rt_.reset(); }

void EngineTest::scene(const std::string& name, engine::SceneBuilder builder, engine::SceneSettings settings) {
    rt_->registerScene(name, std::move(builder), settings);
}

// Registration has to come first, since start() finds the scene by this name.
void EngineTest::startWith(engine::SceneBuilder builder, const std::string& name) {
    scene(name, std::move(builder));
    rt_->start(name);
}

void EngineTest::frames(int n) {
    for (int i = 0; i < n; ++i) rt_->step();
}

// Without a level every level passes. Texts keep log order, so tests can compare whole sequences.
std::vector<std::string> EngineTest::logTexts(std::optional<engine::log::Level> level, bool systemOnly) const {
    std::vector<std::string> out;
    for (auto& e : engine::log::entries()) {
        if (level && e.level != *level) continue;
        if (systemOnly && e.fromEngine) continue;
        out.push_back(e.text);
    }
    return out;
}

int EngineTest::countLog(const std::string& text, std::optional<engine::log::Level> level) const {
    int n = 0;
    for (auto& e : engine::log::entries())
        if (e.text == text && (!level || e.level == *level)) ++n;
    return n;
}

int EngineTest::countLogContaining(const std::string& fragment, std::optional<engine::log::Level> level) const {
    int n = 0;
    for (auto& e : engine::log::entries())
        if (e.text.find(fragment) != std::string::npos && (!level || e.level == *level)) ++n;
    return n;
}

// Returns the first exact match, or null if there is none.
const engine::log::Entry* EngineTest::findLog(const std::string& text) const {
    for (auto& e : engine::log::entries())
        if (e.text == text) return &e;
    return nullptr;
}

}  // namespace support
