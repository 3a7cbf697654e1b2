#pragma once
// Plays a registered experience's default session, as the player does, at the fixture's rate.
#include <gtest/gtest.h>

#include "experience.hpp"
#include "fixture.hpp"
#include "script.hpp"

namespace support {

class SessionTest : public EngineTest {
protected:
    // Sets the experience up and loads its default session; the caller then runs time.
    void play(const std::string& name) {
        const scenes::Experience* e = scenes::findExperience(name);
        ASSERT_NE(e, nullptr) << name;
        e->setup(rt());
        session::ScriptError err;
        auto script = session::parseScript(e->defaultScript, err);
        ASSERT_TRUE(script.has_value()) << err.line << ": " << err.message;
        rt().service<session::ScriptDriver>().load(*script);
        rt().start();
        seconds_ = e->defaultSeconds;
    }
    void playToEnd() {
        runFor(seconds_);
        auto& failure = rt().service<session::ScriptDriver>().failure();
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");
    }
    // The texts, in order, must appear in the log in that order (others may come between).
    ::testing::AssertionResult inOrder(const std::vector<std::string>& texts) const {
        std::size_t next = 0;
        for (auto& e : engine::log::entries())
            if (next < texts.size() && e.text == texts[next]) ++next;
        if (next == texts.size()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "missing in order: " << texts[next];
    }
    double timeOf(const std::string& text) const {
        const engine::log::Entry* e = findLog(text);
        return e ? e->time : -1.0;
    }
    double seconds_ = 0.0;
};

}  // namespace support
