// The frame's order: each step's services are called by name, whatever order they were made in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

using V = std::vector<std::string>;

// One log shared by the component and the service, so that their entries interleave in call order.
// It lasts for the whole process and has to be cleared before a measured frame.
V& steps() {
    static V s;
    return s;
}

class StepRecorder : public Behaviour {
    ENGINE_COMPONENT(StepRecorder, Behaviour)
public:
    void Due() { steps().push_back("delayed call"); }
    // Suspends once, so the entry is written when the routine is resumed in the following frame,
    // not when it is started.
    Routine waitOne() {
        co_await nextFrame();
        steps().push_back("routine");
    }

protected:
    void fixedUpdate() override { steps().push_back("fixedUpdate"); }
    void update() override { steps().push_back("update"); }
    void lateUpdate() override { steps().push_back("lateUpdate"); }
};
// Registers the method under the name that invoke looks up.
void StepRecorder::describe(TypeBuilder<StepRecorder>& b) { b.op("Due", &StepRecorder::Due); }

// A service the engine does not know (as the player's script driver) that fills every step it can.
class HostService : public Service {
public:
    explicit HostService(Runtime& rt) : Service(rt) {}
    std::function<void()> onInput;
    void onInputStep() override {
        steps().push_back("input");
        if (onInput) onInput();
    }
    void onFixedStep() override { steps().push_back("fixed step"); }
    void afterUpdate() override { steps().push_back("after update"); }
    void onTweenStep() override { steps().push_back("tweens"); }
    void onAnimationStep() override { steps().push_back("animation"); }
    void afterAnimation() override { steps().push_back("after animation"); }
    void onMediaStep(float) override { steps().push_back("media"); }
};

class FrameOrder : public support::EngineTest {};

TEST_F(FrameOrder, AHostServiceFillsEachOfItsStepsInTheFramesOrder) {
    StepRecorder* r = nullptr;
    startWith([&](Scene& s) { r = s.createObject("R")->addComponent<StepRecorder>(); });
    rt().setFixedDeltaTime(static_cast<float>(kFrame));  // one fixed step a frame
    // Gets the component's first frame out of the way; its entries are dropped by the clear below,
    // so only the next frame is compared.
    frames(1);
    rt().service<HostService>();
    // A zero delay makes the call due in the next frame, where it must land after the update steps
    // and before the routine.
    r->invoke("Due", 0.0);
    r->startRoutine(r->waitOne());
    steps().clear();
    frames(1);
    EXPECT_EQ(steps(), (V{"input", "fixedUpdate", "fixed step", "update", "after update", "delayed call", "routine",
                          "tweens", "animation", "after animation", "lateUpdate", "media"}));
}

TEST_F(FrameOrder, QueuedInputIsAppliedBeforeTheHostsInputEvenWhenTheHostWasMadeFirst) {
    startWith([](Scene&) {});
    auto& host = rt().service<HostService>();
    // Checks that the host really is the older service; if Input already existed, the test would
    // prove nothing about creation order.
    ASSERT_EQ(rt().findService<Input>(), nullptr);
    bool down = false;
    // Reads the key from inside the host's own input step, so down becomes true only if the queued
    // press was applied earlier in that frame.
    host.onInput = [&] { down = Input::current().getKeyDown(KeyCode::Space); };
    rt().service<Input>().queueKey(KeyCode::Space, true);
    frames(1);
    EXPECT_TRUE(down);
}

}  // namespace
