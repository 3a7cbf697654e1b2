/*
 * Loads and unloads scenes frame by frame and checks reported progress, the list of loaded scenes
 * and the exact sequence of lifecycle callbacks. Probes and small behaviours write those callbacks
 * to one list shared through trace(), which has to be cleared just before the step being measured.
 * The fixture registers scenes as builder functions that run again for each load, then starts in
 * Hub with one persistent object. The later tests interfere from within a teardown by creating,
 * rescuing or loading things while a scene is being destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

class Scenes : public support::EngineTest {
protected:
    void SetUp() override {
        // The trace outlives a single test, so it is emptied before anything is built. The second
        // clear, after one frame, removes what starting Hub itself recorded.
        trace().clear();
        scene("Hub", [](Scene& s) {
            auto* keep = s.createObject("Keeper");
            probe::addProbe(keep, "keeper");
            s.runtime().markPersistent(*keep);
            probe::addProbe(s.createObject("HubThing"), "hub");
        });
        scene("Moment", [](Scene& s) { probe::addProbe(s.createObject("MomentThing"), "moment"); });
        // With these settings Slow is built in the fourth frame after the request and reports done
        // in the fifth, while unloading it is finished within the call.
        scene("Slow", [](Scene& s) { s.createObject("SlowThing"); }, SceneSettings{4, 2, 0});
        start("Hub");
        frames(1);
        trace().clear();
    }
};

TEST_F(Scenes, AsyncLoadReportsProgressPerFrameAndHoldsAtExactlyPointNine) {
    auto op = rt().loadSceneAsync("Moment", LoadMode::Additive);
    ASSERT_TRUE(op);
    // Set before the first frame is stepped; the load may then advance but not build the scene
    // until the flag is turned back on.
    op->allowSceneActivation = false;
    std::vector<float> seen{op->progress()};
    for (int i = 0; i < 6; ++i) {
        frames(1);
        seen.push_back(op->progress());
    }
    // Loading covers the range up to 0.9 in four equal steps of 0.225, then stays there while
    // activation is held. The first of the seven values was read before any frame ran.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.225f, 0.45f, 0.675f, 0.9f, 0.9f, 0.9f}));
    EXPECT_FALSE(rt().isLoaded("Moment"));
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_TRUE(rt().isLoaded("Moment"));
    // No "moment.start" yet: the scene is built late in the frame, and start() belongs to the
    // frame after.
    EXPECT_EQ(trace(), (std::vector<std::string>{"moment.awake", "moment.enable"}));
    EXPECT_EQ(rt().activeScene()->name(), "Hub");  // additive keeps the active scene
}

TEST_F(Scenes, ActivationFramesKeepTheOperationAtPointNine) {
    auto op = rt().loadSceneAsync("Slow", LoadMode::Additive);
    frames(4);
    EXPECT_TRUE(rt().isLoaded("Slow"));  // built in the frame activation was allowed
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->progress(), 0.9f);
    frames(1);
    EXPECT_TRUE(op->isDone());
}

TEST_F(Scenes, UnloadTakesItsFramesAndDestroysAtEndOfFrame) {
    rt().loadScene("Moment", LoadMode::Additive);
    rt().loadScene("Slow", LoadMode::Additive);
    frames(2);
    trace().clear();
    auto op = rt().unloadSceneAsync("Moment");
    // The request alone destroys nothing; the callbacks and the finished state both arrive with
    // the next frame.
    EXPECT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(trace(), (std::vector<std::string>{"moment.disable", "moment.destroy"}));
    auto now = rt().unloadSceneAsync("Slow");  // zero unload frames: done when the call returns
    EXPECT_TRUE(now->isDone());
    EXPECT_FALSE(rt().isLoaded("Slow"));
}

TEST_F(Scenes, UnknownNamesAndUnloadedScenesGiveNoOperation) {
    EXPECT_EQ(rt().loadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(rt().loadSceneAsync(99), nullptr);
    EXPECT_EQ(rt().unloadSceneAsync("Moment"), nullptr);
    rt().loadScene("Nowhere");
    // One error for each of the four calls, including loadScene, which hands back no operation to
    // test.
    EXPECT_EQ(logTexts(log::Level::Error).size(), 4u);
}

TEST_F(Scenes, SingleLoadTearsDownAllButPersistentObjects) {
    rt().loadScene("Moment", LoadMode::Additive);
    frames(2);
    trace().clear();
    rt().loadScene("Moment", LoadMode::Single);
    EXPECT_TRUE(trace().empty());  // carried out at step 11, never inside the call
    frames(1);
    // The old scenes go in the order they were loaded, Hub before the first Moment, and only then
    // does the new copy wake. The persistent keeper leaves no entry at all.
    EXPECT_EQ(trace(), (std::vector<std::string>{"hub.disable", "hub.destroy", "moment.disable", "moment.destroy",
                                                 "moment.awake", "moment.enable"}));
    // The surviving keeper does not count as a loaded scene, and neither do the two that were torn
    // down.
    EXPECT_EQ(rt().sceneCount(), 1);
    EXPECT_EQ(rt().activeScene()->name(), "Moment");
    EXPECT_NE(rt().find("Keeper"), nullptr);
}

// Records its callbacks under a fixed label.
class Orphan : public Behaviour {
    ENGINE_COMPONENT(Orphan, Behaviour)
protected:
    void awake() override { trace().push_back("orphan.awake"); }
    void onEnabled() override { trace().push_back("orphan.enable"); }
    void start() override { trace().push_back("orphan.start"); }
    void onDisabled() override { trace().push_back("orphan.disable"); }
    void onDestroyed() override { trace().push_back("orphan.destroy"); }
};
void Orphan::describe(TypeBuilder<Orphan>&) {}

// Makes a root object (created or copied from a template) while it is destroyed.
class Spawner : public Behaviour {
    ENGINE_COMPONENT(Spawner, Behaviour)
public:
    bool copy = false;
    Ref<SceneObject>* made = nullptr;  // outlives the spawner

protected:
    // Runs in the middle of a teardown. In the copying case the template's own component must not
    // wake: the expected trace has a single "orphan.awake", from the instance.
    void onDestroyed() override {
        if (copy) {
            SceneObject* tmpl = runtime().createPrefab("Template");
            tmpl->addComponent<Orphan>();
            *made = runtime().instantiate(*tmpl);
        } else {
            *made = runtime().createObject("Orphan");
            (*made)->addComponent<Orphan>();
        }
    }
};
void Spawner::describe(TypeBuilder<Spawner>&) {}

TEST_F(Scenes, ObjectsMadeDuringASingleLoadTeardownGoWithTheOldScene) {
    for (bool copy : {false, true}) {
        Spawner* spawner = nullptr;
        // The builder writes the new component's address out to the test. It runs when the load is
        // carried out, so spawner is still null until frames have been stepped.
        scene("Spawn", [&](Scene& s) { spawner = s.createObject("Spawner")->addComponent<Spawner>(); });
        rt().loadScene("Spawn", LoadMode::Single);
        frames(2);
        Ref<SceneObject> made;
        spawner->copy = copy;
        spawner->made = &made;
        // A Ref turns false once its object is destroyed, which the raw pointer cannot show.
        Ref<Spawner> watch(spawner);
        trace().clear();
        rt().loadScene("Moment", LoadMode::Single);
        frames(3);
        ASSERT_FALSE(watch);
        EXPECT_FALSE(made) << copy;  // torn down with the scene it was made in
        // The orphan wakes and is enabled at once, then goes with the old scene before Moment
        // wakes. It has no start entry because it did not live to see another frame.
        EXPECT_EQ(trace(), (std::vector<std::string>{"orphan.awake", "orphan.enable", "orphan.disable",
                                                     "orphan.destroy", "moment.awake", "moment.enable",
                                                     "moment.start"}))
            << copy;
        EXPECT_EQ(rt().sceneCount(), 1);
    }
}

// Keeps another root of its scene while it is destroyed with that scene.
class Rescuer : public Behaviour {
    ENGINE_COMPONENT(Rescuer, Behaviour)
public:
    // Set by the scene builder, and called without a check, so a Rescuer has to be given one
    // before it is destroyed.
    std::function<void()> rescue;

protected:
    void onDestroyed() override { rescue(); }
};
void Rescuer::describe(TypeBuilder<Rescuer>&) {}

TEST_F(Scenes, ARootKeptByAnotherDuringTeardownLivesOn) {
    struct Case {
        const char* name;
        LoadMode mode;  // Single: torn down by the next load; Additive: unloaded
        bool persistent;  // else moved under the persistent keeper
    };
    const std::vector<Case> cases = {
        {"persistent on a load", LoadMode::Single, true},
        {"moved on a load", LoadMode::Single, false},
        {"persistent on an unload", LoadMode::Additive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* saved = nullptr;
        scene("Rescue", [&](Scene& sc) {
            auto* r = sc.createObject("Rescuer")->addComponent<Rescuer>();
            saved = sc.createObject("Saved");
            probe::addProbe(saved, "saved");
            bool persistent = c.persistent;
            // saved is copied into the lambda, so this assignment has to follow the creation of
            // the object it names.
            r->rescue = [saved, persistent, &rt = sc.runtime()] {
                if (persistent) rt.markPersistent(*saved);
                else saved->transform().setParent(&rt.findByPath("Keeper")->transform());
            };
        });
        rt().loadScene("Rescue", c.mode);
        frames(2);
        Ref<SceneObject> kept = saved;
        trace().clear();
        if (c.mode == LoadMode::Single) rt().loadScene("Moment", LoadMode::Single);
        else rt().unloadSceneAsync("Rescue");
        frames(2);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->persistent());
        EXPECT_EQ(std::count(trace().begin(), trace().end(), "saved.destroy"), 0);
        // A persistent object would outlive the loads of the following cases, so each case removes
        // its own.
        rt().destroy(saved);
        frames(1);
    }
}

TEST_F(Scenes, ObjectsMadeWhileAnAdditiveSceneIsUnloadedLiveInTheActiveScene) {
    Spawner* spawner = nullptr;
    scene("Spawn", [&](Scene& s) { spawner = s.createObject("Spawner")->addComponent<Spawner>(); });
    rt().loadScene("Spawn", LoadMode::Additive);
    frames(2);
    Ref<SceneObject> made;
    spawner->made = &made;
    trace().clear();
    rt().unloadSceneAsync("Spawn");
    frames(2);
    ASSERT_TRUE(made);
    // Unlike in a single load, there is a scene that stays. The new object is placed in it, lives
    // on and gets its start in the next frame.
    EXPECT_EQ(made->scene(), rt().activeScene());
    EXPECT_EQ(rt().activeScene()->name(), "Hub");
    EXPECT_EQ(trace(), (std::vector<std::string>{"orphan.awake", "orphan.enable", "orphan.start"}));
}

TEST_F(Scenes, LoadingALoadedSceneAddsACopyAndUnloadRemovesTheOldest) {
    rt().loadScene("Moment", LoadMode::Additive);
    rt().loadScene("Moment", LoadMode::Additive);
    frames(1);
    EXPECT_EQ(rt().sceneCount(), 3);
    // Hub is at index 0 and the copies follow in load order, so index 1 is the older one. The
    // pointer is later compared but never followed, since its scene is gone by then.
    Scene* first = rt().sceneAt(1);
    rt().unloadSceneAsync("Moment");
    frames(1);
    EXPECT_EQ(rt().sceneCount(), 2);
    EXPECT_NE(rt().sceneAt(1), first);
}

TEST_F(Scenes, ASceneThatLoadsItselfIsCutAfterSixtyFourRequests) {
    scene("Loop", [](Scene& s) {
        auto* p = probe::addProbe(s.createObject("L"), "loop");
        // Each copy asks for the next while it wakes, so the requests would feed each other
        // without end inside one frame. After the cut the leftover request is dropped, and the
        // second frame adds no further error.
        p->onAwake = [](Probe& self) { self.runtime().loadScene("Loop", LoadMode::Additive); };
    });
    rt().loadScene("Loop", LoadMode::Additive);
    frames(1);
    EXPECT_EQ(countLogContaining("64 scene requests", log::Level::Error), 1);
    frames(1);  // the chain does not come back
    EXPECT_EQ(countLogContaining("64 scene requests", log::Level::Error), 1);
}

}  // namespace
