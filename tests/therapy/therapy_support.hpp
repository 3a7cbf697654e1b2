#pragma once
// The engine fixture, plus a fresh runtime for each case of a table.
#include <memory>

#include "fixture.hpp"

namespace therapytest {

class TherapyTest : public support::EngineTest {
protected:
    // Starts a one-scene build on a new runtime when the current one has already started.
    void fresh(engine::SceneBuilder builder) {
        if (rt_->started()) {
            rt_.reset();
            engine::RuntimeConfig config;
            config.frameDelta = kFrame;
            rt_ = std::make_unique<engine::Runtime>(config);
        }
        startWith(std::move(builder));
    }
};

}  // namespace therapytest
