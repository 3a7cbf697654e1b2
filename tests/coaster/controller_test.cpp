/*
 * Builds coaster rides on a straight test track and checks how clone trains are made from a
 * template, how carts get their clip offsets, and how speed, rewind, fast-forward and reset act on
 * them. build() sets up the scene, the next frame lets the ride build its trains, and the ride's
 * list of registered carts is then read back. The clip moves a cart one unit a second along X, so
 * both clip time and position show where a cart is. The clones' offsets land a frame after the
 * build, so many tests run two frames first.
 */
#include "coaster/CoasterControllerOrvask.hpp"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "coaster_support.hpp"
#include "fixture.hpp"

namespace {

using coastertest::cart;
using coastertest::clipTime;
using engine::ClipAnimation;
using engine::Ref;
using engine::SceneObject;

// A power of two, so sums of whole frames carry no rounding of their own.
constexpr float kFrame = 1.0f / 64.0f;

class RideTest : public support::EngineTest {
protected:
    CoasterControllerOrvask* ride = nullptr;
    // Raw pointers into the current scene, in build order: F0, F1 and so on here, T0, T1 and so on
    // in `templates`.
    std::vector<SceneObject*> first;
    std::vector<SceneObject*> templates;
    SceneObject* templateTrain = nullptr;

    // A ride with first-train carts at the given delays and `templateCarts` template carts.
    void build(int trains, std::vector<float> firstDelays = {5.0f, 6.0f}, int templateCarts = 3,
               std::function<void(CoasterControllerOrvask&)> adjust = {}) {
        startWith([&](engine::Scene& s) {
            auto clip = coastertest::trackClip();
            SceneObject* root = s.createObject("Ride");
            ride = root->addComponent<CoasterControllerOrvask>();
            ride->trains = trains;
            // The first train's carts hang under this object, while the clones become children of
            // the ride itself.
            SceneObject* train = s.createObject("Train");
            for (std::size_t i = 0; i < firstDelays.size(); ++i)
                first.push_back(cart(s, "F" + std::to_string(i), train, clip, true, firstDelays[i]));
            templateTrain = s.createObject("TemplateTrain");
            std::vector<Ref<SceneObject>> tmpl;
            for (int j = 0; j < templateCarts; ++j) {
                // These carts keep the helper's default delay of 30, which is none of the table's
                // offsets, so a clone that was not given its own offset is noticed.
                templates.push_back(cart(s, "T" + std::to_string(j), templateTrain, clip));
                tmpl.emplace_back(templates.back());
            }
            // Deactivated, so the template carts do not ride along themselves.
            templateTrain->setActive(false);
            ride->trainTemplate = tmpl;
            for (SceneObject* f : first) ride->firstTrain.emplace_back(f);
            // Runs last, when all settings are filled in, so a test can change or remove any of
            // them before the ride's first frame.
            if (adjust) adjust(*ride);
        });
    }
    // A new runtime for the next case of a table.
    void fresh() {
        // The old runtime goes before the new one is made. The cart pointers into it are then
        // dropped, or the next build() would add its carts behind dangling ones; `ride` and
        // `templateTrain` are simply set anew by build().
        rt_.reset();
        engine::RuntimeConfig config;
        config.frameDelta = 1.0 / 64.0;
        rt_ = std::make_unique<engine::Runtime>(config);
        first.clear();
        templates.clear();
    }
    // Empty both when the ride never built and when it registered nothing. Tests that need the
    // difference ask registeredCarts() itself.
    std::vector<ClipAnimation*> carts() const {
        std::vector<ClipAnimation*> out;
        if (ride->registeredCarts())
            for (auto& r : *ride->registeredCarts()) out.push_back(r.get());
        return out;
    }
    // Finds clones by the name suffix, whether or not the ride still knows them, so leftovers of
    // an earlier build are counted too.
    std::vector<SceneObject*> clones() {
        std::vector<SceneObject*> out;
        for (ClipAnimation* a : rt().findObjectsOfType<ClipAnimation>())
            if (a->objectName().find("(Clone)") != std::string::npos) out.push_back(&a->sceneObject());
        return out;
    }
    // The cart must have a delay component; there is no null check.
    static float delayOf(const ClipAnimation* a) { return a->getComponent<AnimationDelay>()->delay; }
};

// ---- build -----------------------------------------------------------------------------------------

TEST_F(RideTest, TrainsGetTheirOffsetsFromTheTableAndRegisterInBuildOrder) {
    struct Case {
        int trains;
        std::vector<float> offsets;  // per clone train
    };
    // Offsets are multiples of one step per train count: with four trains the step is 17.25,
    // giving 17.25, 34.5 and 51.75. A single train makes no clones.
    const Case cases[] = {{1, {}}, {2, {48.5f}}, {3, {24.25f, 48.5f}}, {4, {17.25f, 34.5f, 51.75f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trains);
        fresh();
        build(c.trains);
        frames(1);
        const auto list = carts();
        ASSERT_EQ(list.size(), 2 + 3 * c.offsets.size());
        EXPECT_EQ(&list[0]->sceneObject(), first[0]);
        EXPECT_EQ(&list[1]->sceneObject(), first[1]);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                // The two first-train carts come first, then the clones train by train. With three
                // trains, cart 2 of the second clone train is entry 2 + 3 * 1 + 2 = 7.
                const ClipAnimation* clone = list[2 + 3 * i + j];
                EXPECT_EQ(clone->objectName(), "T" + std::to_string(j) + "(Clone)");
                EXPECT_FLOAT_EQ(delayOf(clone), c.offsets[i]) << "train " << i + 1 << " cart " << j;
                EXPECT_EQ(clone->transform().parent(), &ride->transform()) << "a child of the ride";
                EXPECT_TRUE(clone->sceneObject().activeSelf());
            }
        EXPECT_EQ(clones().size(), 3 * c.offsets.size());
        EXPECT_FALSE(templateTrain->activeSelf()) << "the template stays deactivated";
        EXPECT_FALSE(ride->enabled()) << "switched off after the build";
    }
}

// Follows both kinds of cart through the first two frames, because their delays take effect at
// different times.
TEST_F(RideTest, OffsetsLandOneFrameAfterTheBuildAndTheClipsMoveTheCarts) {
    build(2);
    frames(1);  // the build, at the first frame's start
    const auto list = carts();
    ASSERT_EQ(list.size(), 5u);
    // First-train carts were woken with the scene: their delay applies in this frame.
    EXPECT_FLOAT_EQ(clipTime(*list[0]), 5.0f + kFrame);
    EXPECT_FLOAT_EQ(clipTime(*list[1]), 6.0f + kFrame);
    // The clones start from 0 in the build's frame and jump to their offset in the next.
    EXPECT_FLOAT_EQ(clipTime(*list[2]), kFrame);
    frames(1);
    for (std::size_t i = 2; i < list.size(); ++i) {
        EXPECT_FLOAT_EQ(clipTime(*list[i]), 48.5f + kFrame) << i;
        EXPECT_FALSE(list[i]->getComponent<AnimationDelay>()->enabled()) << "switched off after its first frame";
    }
    // The track moves one unit per clip second along X.
    EXPECT_NEAR(list[2]->transform().position().x, 48.5f + kFrame, 1e-4f);
    // This cart's delay was applied once, in the first frame; the second frame only adds its own
    // 1/64 s.
    EXPECT_NEAR(list[0]->transform().position().x, 5.0f + 2 * kFrame, 1e-4f);
}

TEST_F(RideTest, SpeedAppliesToEveryRegisteredCartButNotToAnimationSpeedOrTheTemplate) {
    build(2, {5.0f}, 1, [](CoasterControllerOrvask& r) { r.animationSpeed = 0.5f; });
    // Two frames, so the clone's offset has landed before its time is noted as `before`.
    frames(2);
    const auto list = carts();
    ASSERT_EQ(list.size(), 2u);
    for (ClipAnimation* a : list) EXPECT_FLOAT_EQ(a->state("Track")->speed, 0.5f);
    // The build gives animationSpeed to the template cart as well. The second check below shows
    // that SetSpeed leaves both the template and the setting alone.
    EXPECT_FLOAT_EQ(templates[0]->getComponent<ClipAnimation>()->state("Track")->speed, 0.5f);
    ride->SetSpeed(0.0f);
    const float before = clipTime(*list[1]);
    frames(10);
    EXPECT_FLOAT_EQ(clipTime(*list[1]), before) << "frozen";
    EXPECT_FLOAT_EQ(ride->animationSpeed, 0.5f);
    EXPECT_FLOAT_EQ(templates[0]->getComponent<ClipAnimation>()->state("Track")->speed, 0.5f);
    ride->SetSpeed(2.0f);
    frames(1);
    // At speed 2 the clip runs two frames' worth of time in one frame, starting from where it
    // froze.
    EXPECT_FLOAT_EQ(clipTime(*list[1]), before + 2.0f * kFrame);
}

// ---- rewind, fast-forward ------------------------------------------------------------------------------

TEST_F(RideTest, FastForwardAddsToEachCartsOwnDelay) {
    build(2, {5.0f}, 2);
    frames(3);
    ride->FastForward(5.0f, false);
    // Three frames have passed, yet the times are exactly 5 + 5 and 48.5 + 5: the call sets the
    // time from the cart's delay and does not add to the current one.
    const auto list = carts();
    EXPECT_FLOAT_EQ(clipTime(*list[0]), 10.0f);
    EXPECT_FLOAT_EQ(clipTime(*list[1]), 53.5f);
    EXPECT_FLOAT_EQ(clipTime(*list[2]), 53.5f);
    // The normalized form adds the delay unscaled: (5 + 0.25) of the clip's length.
    ride->FastForward(0.25f, true);
    EXPECT_FLOAT_EQ(list[0]->state("Track")->normalizedTime(), 5.25f);
    // 5.25 lengths of a 100 s clip are 525 s. The time itself is kept unwrapped; only the position
    // wraps.
    EXPECT_FLOAT_EQ(clipTime(*list[0]), 525.0f);
    EXPECT_FLOAT_EQ(list[1]->state("Track")->normalizedTime(), 48.75f);
    frames(1);
    // Past the end, the looping clip wraps: 525 s is 25 s into the track.
    EXPECT_NEAR(list[0]->transform().position().x, 25.0f + kFrame, 1e-3f);
    // Back to each cart's own delay, not to 0.
    ride->Rewind();
    EXPECT_FLOAT_EQ(clipTime(*list[0]), 5.0f);
    EXPECT_FLOAT_EQ(clipTime(*list[1]), 48.5f);
}

TEST_F(RideTest, DelaysAndTimesThatAreNotNumbersPutNoCartOffTheTrack) {
    // A first cart whose delay is not a number, and a table whose offset is endless.
    build(2, {NAN}, 1, [](CoasterControllerOrvask& c) { c.startDelay.at(1) = INFINITY; });
    frames(2);
    const auto list = carts();
    ASSERT_EQ(list.size(), 2u);
    for (const ClipAnimation* a : list) {
        EXPECT_TRUE(std::isfinite(clipTime(*a))) << a->objectName();
        // The clone's delay lands a frame after the build.
        EXPECT_GT(a->transform().position().x, 0.0f) << a->objectName();
        // Both bad delays act as 0. The first cart has then run two frames, while the clone was
        // set back to 0 in its second frame and has run one.
        EXPECT_LE(a->transform().position().x, 2.0f * kFrame + 1e-3f) << a->objectName() << " starts the track";
    }
    ride->FastForward(NAN, false);
    ride->FastForward(INFINITY, true);
    // The rewind puts both carts at 0, so after one more frame both stand at exactly one frame's
    // distance.
    ride->Rewind();
    frames(1);
    for (const ClipAnimation* a : list) {
        EXPECT_TRUE(std::isfinite(clipTime(*a))) << a->objectName();
        EXPECT_NEAR(a->transform().position().x, kFrame, 1e-3f) << a->objectName();
    }
}

// Rewind and fast-forward need a delay to work from, so a cart without one is passed over. Speed
// needs only the clip animation and reaches it.
TEST_F(RideTest, AFirstTrainCartWithoutDelayKeepsItsPlaceButFollowsTheSpeed) {
    SceneObject* plain = nullptr;
    startWith([&](engine::Scene& s) {
        auto clip = coastertest::trackClip();
        ride = s.createObject("Ride")->addComponent<CoasterControllerOrvask>();
        ride->trains = 1;
        // Set but empty, so the template check passes and the first train is registered without
        // any clones.
        ride->trainTemplate = std::vector<Ref<SceneObject>>{};
        plain = cart(s, "Plain", nullptr, clip, false);
        ride->firstTrain = {Ref<SceneObject>(cart(s, "F0", nullptr, clip, true, 5.0f)), Ref<SceneObject>(plain)};
    });
    frames(4);
    ClipAnimation* anim = plain->getComponent<ClipAnimation>();
    const float t = clipTime(*anim);
    EXPECT_FLOAT_EQ(t, 4 * kFrame);
    ride->Rewind();
    ride->FastForward(3.0f, false);
    EXPECT_FLOAT_EQ(clipTime(*anim), t);
    ride->SetSpeed(0.0f);
    frames(1);
    EXPECT_FLOAT_EQ(clipTime(*anim), t);
}

// ---- reset ---------------------------------------------------------------------------------------------

TEST_F(RideTest, ResetRebuildsTheClonesAndPutsEveryCartBackAtItsOffsetAndSpeed) {
    build(3, {5.0f}, 2);
    frames(2);
    // These references turn false once their object is destroyed, which is how the test sees that
    // the old clones are really gone.
    std::vector<Ref<SceneObject>> oldClones;
    for (SceneObject* c : clones()) oldClones.emplace_back(c);
    ASSERT_EQ(oldClones.size(), 4u);
    // Moves and freezes the carts first, so that both the place and the speed have something to be
    // reset from.
    ride->FastForward(20.0f, false);
    ride->SetSpeed(0.0f);
    frames(1);

    ride->Reset();
    auto list = carts();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(&list[0]->sceneObject(), first[0]);
    // In list order: the first-train cart, two carts of the train at 24.25 and two of the train at
    // 48.5.
    const float expected[] = {5.0f, 24.25f, 24.25f, 48.5f, 48.5f};
    for (std::size_t i = 0; i < list.size(); ++i) {
        // No frame has run since the reset. Unlike after the first build, new clones do not spend
        // a frame at 0.
        EXPECT_FLOAT_EQ(clipTime(*list[i]), expected[i]) << "rewound at once: " << i;
        EXPECT_FLOAT_EQ(list[i]->state("Track")->speed, 1.0f) << "animationSpeed again, not the frozen 0";
    }
    frames(1);
    EXPECT_EQ(clones().size(), 4u) << "the old clones are gone at the end of the frame";
    for (const Ref<SceneObject>& old : oldClones) EXPECT_FALSE(old);
    // The new clones jump to their offset again on their first frame, then ride on.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_FLOAT_EQ(clipTime(*list[i]), expected[i] + kFrame) << i;
}

TEST_F(RideTest, TwoResetsInARowLeaveOneSetOfClones) {
    build(2, {5.0f}, 3);
    frames(2);
    ride->Reset();
    // Within the same frame, the second reset must also remove the clones that the first one has
    // just made. The old ones are still waiting for the end of the frame, so no count is taken
    // before it.
    ride->Reset();
    frames(1);
    EXPECT_EQ(clones().size(), 3u);
    const auto list = carts();
    ASSERT_EQ(list.size(), 4u);
    for (std::size_t i = 1; i < list.size(); ++i) {
        ASSERT_NE(list[i], nullptr);
        EXPECT_FLOAT_EQ(clipTime(*list[i]), 48.5f + kFrame);
    }
    EXPECT_FLOAT_EQ(clipTime(*list[0]), 5.0f + kFrame);
}

// A reset removes the clones before it checks the template. When the check fails, the list must no
// longer hold them, or later operations would reach destroyed carts.
TEST_F(RideTest, AResetWhoseCheckFailsNeverTouchesTheRemovedClonesAgain) {
    build(2, {5.0f}, 2);
    frames(2);
    (*ride->trainTemplate)[1] = nullptr;  // the rebuild's check will fail
    clearLog();
    ride->Reset();
    EXPECT_LOG("Unable to execute.\n Train template cart nr: 1 is missing. please assign a template.");
    // The list stays set, unlike on a ride that never built, so the later operations still act on
    // the first train.
    ASSERT_TRUE(ride->registeredCarts().has_value());
    EXPECT_EQ(carts().size(), 1u) << "only the first train is left";
    frames(1);
    EXPECT_TRUE(clones().empty());
    ride->SetSpeed(0.5f);
    ride->FastForward(1.0f, false);
    ride->Rewind();
    ride->Reset();
    frames(1);
    // The failed reset did not bring animationSpeed back: the 0.5 from SetSpeed stands.
    EXPECT_FLOAT_EQ(carts().at(0)->state("Track")->speed, 0.5f);
    EXPECT_TRUE(logTexts(engine::log::Level::Debug).empty()) << "nothing skipped";
}

// With no template set, the check at the start fails and no cart is registered, so nothing is
// there for the operations to act on.
TEST_F(RideTest, OperationsBeforeAnyBuildDoNothing) {
    build(2, {5.0f}, 1, [](CoasterControllerOrvask& r) { r.trainTemplate.reset(); });
    frames(2);
    EXPECT_FALSE(ride->registeredCarts().has_value());
    ride->SetSpeed(0.0f);
    ride->Rewind();
    ride->FastForward(3.0f, false);
    ride->Reset();
    frames(1);
    EXPECT_TRUE(clones().empty());
    // The cart's own delay component sets the 5 s without the ride's help, and three frames have
    // run since.
    EXPECT_FLOAT_EQ(clipTime(*first[0]->getComponent<ClipAnimation>()), 5.0f + 3 * kFrame) << "the cart rides alone";
    EXPECT_FLOAT_EQ(first[0]->getComponent<ClipAnimation>()->state("Track")->speed, 1.0f);
}

// ---- check ---------------------------------------------------------------------------------------------

TEST_F(RideTest, CheckReportsTheFirstFailureInBothForms) {
    build(1, {5.0f}, 0);
    frames(1);
    SceneObject* good = cart(*rt().activeScene(), "Good", nullptr, coastertest::trackClip());
    SceneObject* noDelay = cart(*rt().activeScene(), "NoDelay", nullptr, coastertest::trackClip(), false);
    SceneObject* noClip = cart(*rt().activeScene(), "NoClip", nullptr, nullptr, true);
    using Entries = std::vector<Ref<SceneObject>>;
    struct Case {
        std::optional<Entries> entries;
        std::string logged;  // empty: passes
        std::string given;
    };
    const std::string unset =
        "Unable to execute.\n Train templates are missing. Try to reload template, reassign script or assign train "
        "templates manually.";
    const Case cases[] = {
        {std::nullopt, unset, unset},
        {Entries{}, "", ""},
        {Entries{good, good}, "", ""},
        {Entries{good, nullptr, noDelay},
         "Unable to execute.\n Train template cart nr: 1 is missing. please assign a template.",
         "train template cart nr: 1 is missing. please assign a template."},
        {Entries{good, noDelay, nullptr},
         "Unable to execute.\n Animation or animation delay component is missing on template cart 1. A template cart "
         "must use these components.",
         "Animation or animation delay component is missing on template cart 1. A template cart must use these "
         "components."},
        {Entries{noClip},
         "Unable to execute.\n Animation or animation delay component is missing on template cart 0. A template cart "
         "must use these components.",
         "Animation or animation delay component is missing on template cart 0. A template cart must use these "
         "components."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ride->trainTemplate = c.entries;
        clearLog();
        // Starts out filled, so a passing check has to clear the text to match the empty `given`.
        std::string message = "stale";
        EXPECT_EQ(ride->Check(message), c.given.empty());
        EXPECT_EQ(message, c.given);
        EXPECT_EQ(ride->Check(), c.logged.empty());
        // In the logged form, texts about a single cart carry an extra "Unable to execute." line;
        // the unset text is the same in both forms.
        EXPECT_EQ(logTexts(), c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
        if (!c.logged.empty()) {
            EXPECT_EQ(engine::log::entries().back().level, engine::log::Level::Info);
        }
    }
}

// Unlike a reset that fails later, a failure at the start leaves the list unset, so even the first
// train is not registered.
TEST_F(RideTest, AFailedCheckAtStartBuildsNothing) {
    build(2, {5.0f}, 2, [](CoasterControllerOrvask& r) { r.trainTemplate->at(0) = nullptr; });
    frames(2);
    EXPECT_LOG("Unable to execute.\n Train template cart nr: 0 is missing. please assign a template.");
    EXPECT_FALSE(ride->registeredCarts().has_value());
    EXPECT_TRUE(clones().empty());
}

// Four trains lie within the table, so there is no warning: each clone train simply has no carts.
TEST_F(RideTest, AnEmptyTemplateGivesTheFirstTrainOnly) {
    build(4, {5.0f}, 0, [](CoasterControllerOrvask& r) { r.trainTemplate = std::vector<Ref<SceneObject>>{}; });
    frames(2);
    EXPECT_EQ(carts().size(), 1u);
    EXPECT_TRUE(clones().empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
}

// ---- scene data outside what the ride expects ----------------------------------------------------------

TEST_F(RideTest, ATrainCountOutsideTheTableIsKeptWithinItWithAWarning) {
    struct Case {
        int trains;
        std::size_t clones;
        float lastOffset;
    };
    // Counts below 1 act as 1 and counts above 4 act as 4. Four trains are three clone trains of
    // two carts, so six clones, the last at 51.75.
    const Case cases[] = {{0, 0, 0.0f}, {-3, 0, 0.0f}, {5, 6, 51.75f}, {1000000, 6, 51.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trains);
        fresh();
        build(c.trains, {5.0f}, 2);
        frames(2);
        EXPECT_EQ(clones().size(), c.clones);
        EXPECT_EQ(countLogContaining("lies outside the offset table", engine::log::Level::Warning), 1);
        const auto list = carts();
        // Without clones the last entry is the first train's cart with its delay of 5, which is no
        // table offset.
        if (c.clones) {
            EXPECT_FLOAT_EQ(delayOf(list.back()), c.lastOffset);
        }
    }
}

TEST_F(RideTest, FirstTrainEntriesThatCannotRideAreLeftOutWithAWarning) {
    build(2, {5.0f, 6.0f}, 1, [this](CoasterControllerOrvask& r) {
        // The list becomes F0, missing, F1, Bare. The warnings name places 1 and 3 in this list,
        // not in the list of registered carts.
        r.firstTrain.insert(r.firstTrain.begin() + 1, Ref<SceneObject>());
        engine::Scene& s = *first[0]->scene();
        r.firstTrain.emplace_back(cart(s, "Bare", nullptr, nullptr, true));
    });
    frames(2);
    const auto list = carts();
    // F0, F1 and one clone: a bad entry is left out and does not stop the build.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(&list[0]->sceneObject(), first[0]);
    EXPECT_EQ(&list[1]->sceneObject(), first[1]);
    EXPECT_EQ(countLog("CoasterControllerOrvask: first train cart 1 is missing; it is left out of the ride",
                       engine::log::Level::Warning),
              1);
    EXPECT_EQ(countLog("CoasterControllerOrvask: first train cart 3 has no clip animation; it is left out of the ride",
                       engine::log::Level::Warning),
              1);
}

// No ride is in the scene, so this is the delay component alone. It switches itself off after the
// first try, which keeps the debug line to one over three frames.
TEST_F(RideTest, ACartWithoutClipAnimationSwitchesItsDelayOffQuietly) {
    SceneObject* bare = nullptr;
    startWith([&](engine::Scene& s) { bare = cart(s, "Bare", nullptr, nullptr, true); });
    frames(3);
    EXPECT_FALSE(bare->getComponent<AnimationDelay>()->enabled());
    EXPECT_EQ(countLogContaining("AnimationDelay: no clip animation", engine::log::Level::Debug), 1);
}

}  // namespace
