/*
 * Tests UI behaviour through a small scene: slider clamping and change notifications, button
 * clicks, pointer event dispatch, the current event system and image fill. The shared fixture
 * builds a canvas with a slider and a button, plus an event system, then attaches listeners that
 * record what they receive. Tests drive the components and compare their state with those records.
 * Slider sequences and button states come from parameter tables, while the other cases are written
 * out as single tests.
 */
#include "engine/ui.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"

using engine::Button;
using engine::EventSystem;
using engine::Slider;

namespace {

class UiTest : public support::EngineTest {
protected:
    void SetUp() override {
        // The callback fills in the component pointers, so it has to run before the listeners
        // below are attached through them.
        startWith([this](engine::Scene& s) {
            canvas = s.createObject("Canvas", nullptr, true);
            canvas->addComponent<engine::Canvas>();
            auto* sliderObj = s.createObject("Slider", canvas, true);
            slider = sliderObj->addComponent<Slider>();
            buttonObj = s.createObject("Button", canvas, true);
            button = buttonObj->addComponent<Button>();
            events = s.createObject("EventSystem")->addComponent<EventSystem>();
        });
        slider->onValueChanged.addListener([this](float v) {
            seen.push_back(v);
            seenByValue.push_back(slider->value());
        });
        button->onClick.addListener([this] { ++clicks; });
    }

    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* buttonObj = nullptr;
    Slider* slider = nullptr;
    Button* button = nullptr;
    EventSystem* events = nullptr;
    std::vector<float> seen;         // values passed to listeners
    std::vector<float> seenByValue;  // value() read inside the listener
    int clicks = 0;
};

// ---- slider ----------------------------------------------------------------------------------

struct SliderStep {
    // Selects the setter to call; Whole treats any nonzero arg as true.
    enum Op { Value, Min, Max, Whole } op;
    float arg;
    float value;   // value() afterwards
    bool notified;
};

// The steps run in order on one slider, so each starts from the range, rounding mode and value
// left by the one before.
struct SliderCase {
    const char* name;
    std::vector<SliderStep> steps;
};

class SliderTest : public UiTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderTest, ClampsAndNotifiesOnlyOnChange) {
    for (const SliderStep& s : GetParam().steps) {
        // Taking the count before the call lets the step check for exactly one new notification or
        // none, whatever earlier steps recorded.
        std::size_t before = seen.size();
        switch (s.op) {
            case SliderStep::Value: slider->setValue(s.arg); break;
            case SliderStep::Min: slider->setMinValue(s.arg); break;
            case SliderStep::Max: slider->setMaxValue(s.arg); break;
            case SliderStep::Whole: slider->setWholeNumbers(s.arg != 0.0f); break;
        }
        EXPECT_EQ(slider->value(), s.value) << "op " << s.op << " " << s.arg;
        // A fatal assertion, because back() below needs a non-empty vector and later steps build
        // on this one.
        ASSERT_EQ(seen.size(), before + (s.notified ? 1 : 0)) << "op " << s.op << " " << s.arg;
        if (s.notified) {
            EXPECT_EQ(seen.back(), s.value);
            EXPECT_EQ(seenByValue.back(), s.value);  // synchronous, after the store
        }
    }
}

using S = SliderStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, SliderTest,
    ::testing::Values(
        SliderCase{"SameValueIsSilent", {{S::Value, 0.5f, 0.5f, true}, {S::Value, 0.5f, 0.5f, false}}},
        SliderCase{"ClampedToTheRange",
                   {{S::Value, 2.0f, 1.0f, true}, {S::Value, 3.0f, 1.0f, false}, {S::Value, -1.0f, 0.0f, true}}},
        SliderCase{"NewMaximumReclamps",
                   {{S::Value, 0.8f, 0.8f, true}, {S::Max, 0.5f, 0.5f, true}, {S::Max, 2.0f, 0.5f, false}}},
        SliderCase{"NewMinimumReclamps", {{S::Min, 0.25f, 0.25f, true}, {S::Min, 0.1f, 0.25f, false}}},
        SliderCase{"WholeNumbersRound",
                   {{S::Max, 10.0f, 0.0f, false},
                    {S::Value, 3.4f, 3.4f, true},
                    {S::Whole, 1.0f, 3.0f, true},
                    {S::Value, 3.2f, 3.0f, false},
                    {S::Value, 7.6f, 8.0f, true},
                    {S::Value, 12.4f, 10.0f, true},
                    {S::Whole, 0.0f, 10.0f, false}}},
        SliderCase{"UpsideDownRangeStillHolds", {{S::Min, 2.0f, 1.0f, true}, {S::Value, 5.0f, 2.0f, true}}},
        SliderCase{"NaNIsIgnored", {{S::Value, 0.5f, 0.5f, true}, {S::Value, NAN, 0.5f, false}}}),
    [](const ::testing::TestParamInfo<SliderCase>& i) { return std::string(i.param.name); });

TEST_F(UiTest, SliderValueSetByNameNotifiesToo) {
    // The lookup takes the argument kind as well as the name, and the call must reach the same
    // notification path as setValue().
    const engine::OperationInfo* op = slider->type().findOperation("SetValue", engine::ArgKind::Float);
    ASSERT_NE(op, nullptr);
    op->call(*slider, engine::Arg::of(0.25f));
    EXPECT_EQ(seen, (std::vector<float>{0.25f}));

    // A listener that sets the value again sees its own change through.
    slider->onValueChanged.addListener([this](float v) {
        // The nested call notifies again with 0.5, which fails this strict comparison, so the
        // recursion ends there.
        if (v > 0.5f) slider->setValue(0.5f);
    });
    slider->setValue(0.9f);
    EXPECT_EQ(slider->value(), 0.5f);
    // 0.9 comes before 0.5 only if the fixture's listener, added first, runs before the one that
    // sets the value again.
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.9f, 0.5f}));
}

// ---- buttons and the event system ------------------------------------------------------------

struct ClickCase {
    bool interactable, enabled, active;
    // Clicks expected from one route; the test uses two routes.
    int clicks;
};

class ButtonClickTest : public UiTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClickTest, ClickRaisesOnlyWhenInteractableAndActive) {
    const ClickCase& c = GetParam();
    button->interactable = c.interactable;
    button->setEnabled(c.enabled);
    buttonObj->setActive(c.active);
    button->click();
    events->click(buttonObj);
    // One click comes straight from the button and one through the event system, so an expected
    // count of 1 means a total of 2.
    EXPECT_EQ(clicks, c.clicks * 2);
}

INSTANTIATE_TEST_SUITE_P(States, ButtonClickTest,
                         ::testing::Values(ClickCase{true, true, true, 1}, ClickCase{false, true, true, 0},
                                           ClickCase{true, false, true, 0}, ClickCase{true, true, false, 0}));

// Records pointer events; one instance can be told to fail.
class PointerProbe : public engine::Behaviour,
                     public engine::PointerEnterHandler,
                     public engine::PointerClickHandler {
    ENGINE_COMPONENT(PointerProbe, engine::Behaviour)
public:
    std::string label;
    // Borrowed from the test; must be set before an event arrives, unless fail is set.
    std::vector<std::string>* log = nullptr;
    bool fail = false;
    void onPointerEnter(const engine::PointerEventData& d) override { note("enter", d); }
    void onPointerClick(const engine::PointerEventData& d) override { note("click", d); }

private:
    void note(const char* what, const engine::PointerEventData& d) {
        // Throws before the log is touched, so a failing probe leaves no entry.
        if (fail) throw engine::MissingReference("broken handler");
        // The suffix makes an event lacking its system or target differ from the expected strings.
        log->push_back(label + "." + what + (d.eventSystem && d.target ? "" : " without data"));
    }
};
void PointerProbe::describe(engine::TypeBuilder<PointerProbe>&) {}

TEST_F(UiTest, PointerEventsGoToTheTargetsActiveHandlersInComponentOrder) {
    std::vector<std::string> got;
    auto probe = [&](engine::SceneObject* o, const char* label) {
        auto* p = o->addComponent<PointerProbe>();
        p->label = label;
        p->log = &got;
        return p;
    };
    // Added ahead of "b", so the entries from "b" show that an exception in one handler does not
    // stop the next.
    probe(buttonObj, "a")->fail = true;
    probe(buttonObj, "b");
    probe(buttonObj, "off")->setEnabled(false);
    probe(canvas, "parent");  // events do not bubble

    events->pointerEnter(buttonObj);
    events->click(buttonObj);
    EXPECT_EQ(got, (std::vector<std::string>{"b.enter", "b.click"}));
    EXPECT_EQ(clicks, 1);  // the button is a click handler too
    // One message for the enter event and one for the click, both from the failing probe.
    EXPECT_EQ(countLogContaining("broken handler", engine::log::Level::Debug), 2);

    got.clear();
    buttonObj->setActive(false);
    events->pointerEnter(buttonObj);
    events->click(buttonObj);
    events->click(nullptr);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, CurrentEventSystemAndSelection) {
    EXPECT_EQ(EventSystem::current(), events);
    // A newly added event system takes over as current, and disabling it hands the role back to
    // the first.
    auto* second = rt().createObject("Second")->addComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), second);
    second->setEnabled(false);
    EXPECT_EQ(EventSystem::current(), events);
    // The second system is still disabled, so deactivating this object leaves no candidate.
    events->sceneObject().setActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    events->sceneObject().setActive(true);
    EXPECT_EQ(EventSystem::current(), events);

    events->setSelectedObject(buttonObj);
    EXPECT_EQ(events->selectedObject(), buttonObj);
    rt().destroy(buttonObj);
    // The selection is read after a frame has run, not straight after destroy().
    frames(1);
    EXPECT_EQ(events->selectedObject(), nullptr);
}

TEST_F(UiTest, ImageFillAmountIsClamped) {
    auto* image = canvas->addComponent<engine::Image>();
    EXPECT_EQ(image->fillAmount(), 1.0f);
    // NaN becomes 0 here, whereas the slider keeps its previous value.
    const std::pair<float, float> cases[] = {{0.4f, 0.4f}, {-0.2f, 0.0f}, {1.5f, 1.0f}, {NAN, 0.0f}};
    for (auto [in, out] : cases) {
        image->setFillAmount(in);
        EXPECT_EQ(image->fillAmount(), out) << in;
    }
}

}  // namespace
