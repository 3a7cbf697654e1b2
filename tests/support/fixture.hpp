#pragma once
// The engine test fixture: a fresh runtime per test (frame delta 1/64 s), scene builders,
// stepping helpers and the log capture.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace support {

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 64.0;

    EngineTest();
    ~EngineTest() override;

    engine::Runtime& rt() { return *rt_; }
    // Registers a scene builder (in the build list).
    void scene(const std::string& name, engine::SceneBuilder builder, engine::SceneSettings settings = {});
    // Registers a one-scene build and starts it.
    void startWith(engine::SceneBuilder builder, const std::string& name = "Main");
    void start(const std::string& name = {}) { rt_->start(name); }
    void frames(int n);
    void runFor(double seconds) { rt_->runFor(seconds); }

    // Log capture.
    std::vector<std::string> logTexts(std::optional<engine::log::Level> level = {}, bool systemOnly = false) const;
    int countLog(const std::string& text, std::optional<engine::log::Level> level = {}) const;
    bool logged(const std::string& text, std::optional<engine::log::Level> level = {}) const {
        return countLog(text, level) > 0;
    }
    // Entries whose text contains the fragment.
    int countLogContaining(const std::string& fragment, std::optional<engine::log::Level> level = {}) const;
    const engine::log::Entry* findLog(const std::string& text) const;
    void clearLog() { engine::log::clear(); }

    std::unique_ptr<engine::Runtime> rt_;
};

#define EXPECT_LOG(text) EXPECT_TRUE(logged(text)) << "missing log entry: " << (text)
#define EXPECT_NO_LOG(text) EXPECT_FALSE(logged(text)) << "unexpected log entry: " << (text)

}  // namespace support
