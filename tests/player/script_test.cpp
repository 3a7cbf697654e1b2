// Session scripts: the grammar of their lines and what their pointer actions deliver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "fixture.hpp"
#include "script.hpp"

namespace {

// Counts the clicks and enters it gets; the first one adds more handlers to its object.
class Clicker : public engine::Behaviour, public engine::PointerClickHandler, public engine::PointerEnterHandler {
    ENGINE_COMPONENT(Clicker, engine::Behaviour)
public:
    int clicks = 0;
    int enters = 0;
    int toAdd = 0;
    void onPointerClick(const engine::PointerEventData&) override {
        ++clicks;
        grow();
    }
    void onPointerEnter(const engine::PointerEventData&) override {
        ++enters;
        grow();
    }

private:
    void grow() {
        for (int i = 0; i < toAdd; ++i) sceneObject().addComponent<Clicker>();
        toAdd = 0;
    }
};
void Clicker::describe(engine::TypeBuilder<Clicker>&) {}

class ScriptTest : public support::EngineTest {
protected:
    scenes::ScriptAction parseOne(const std::string& line) {
        scenes::ScriptError err;
        auto script = scenes::parseScript(line, err);
        EXPECT_TRUE(script.has_value()) << line << ": " << err.message;
        if (!script || script->actions.empty()) return {};
        return script->actions.front();
    }
};

TEST_F(ScriptTest, ScriptedClickAndHoverSurviveAHandlerThatAddsComponents) {
    Clicker* first = nullptr;
    startWith([&](engine::Scene& s) { first = s.createObject("Target")->addComponent<Clicker>(); });
    for (const char* line : {"at 0 click Target\n", "at 0 hover Target\n"}) {
        first->toAdd = 40;  // enough to move the component list
        std::string error;
        ASSERT_TRUE(scenes::ScriptDriver::run(rt(), parseOne(line), error)) << error;
    }
    EXPECT_EQ(first->clicks, 1);
    EXPECT_EQ(first->enters, 1);
    auto all = first->sceneObject().getComponents<Clicker>();
    ASSERT_EQ(all.size(), 81u);
    // Handlers added during a delivery are not part of it.
    EXPECT_EQ(all.at(1)->clicks, 0);
    EXPECT_EQ(all.at(1)->enters, 1);
    EXPECT_EQ(all.at(80)->enters, 0);
}

}  // namespace
