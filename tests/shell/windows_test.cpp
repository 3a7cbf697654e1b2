/*
 * Drives the window animation component and the scene-switching components through a running
 * engine, stepping time by frames or seconds and then checking scale, activation, sounds, log
 * lines and loaded scenes. The Windows fixture builds one window per test and reads its state
 * back. The Selector fixture starts a hub with a loader and a selector, whose scene indices point
 * into the loader's list of names. Both keep raw pointers into the started scene, so the tests
 * load further scenes additively to keep that scene alive. Between them, one plain test checks the
 * type registry without starting an engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui.hpp"
#include "fixture.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

using namespace engine;

namespace {

// Holds a single window whose settings are filled in by the scene builder, before the first frame
// runs. Each test must call boot before it touches window or windowObject, which are null until
// then.
class Windows : public support::EngineTest {
protected:
    SettingsWindowsAnimation* window = nullptr;
    SceneObject* windowObject = nullptr;
    Asset<AudioClip> openClip = std::make_shared<AudioClip>("open", 0.5f);
    Asset<AudioClip> closeClip = std::make_shared<AudioClip>("close", 0.5f);

    void boot(bool active, bool playOnAwake = false) {
        // The two flags are captured by copy, so the builder does not depend on boot's parameters
        // still being alive when it runs.
        startWith([=, this](Scene& s) {
            windowObject = s.createObject("Window");
            // A scale other than one tells the authored scale apart from the default: a window
            // that grew only to 1 would fail the checks for 2.
            windowObject->transform().setLocalScale({2, 2, 2});
            windowObject->setActive(active);
            window = windowObject->addComponent<SettingsWindowsAnimation>();
            window->playOnAwake = playOnAwake;
            window->openSound = openClip;
            window->closeSound = closeClip;
        });
    }
    float scale() const { return windowObject->transform().localScale().x; }
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        // A window that has not woken has no audio source, and the list is then empty, so a
        // missing source and a silent one look the same to the caller.
        if (auto* src = windowObject->getComponent<AudioSource>())
            for (auto& r : src->history()) out.push_back(r.clip);
        return out;
    }
};

TEST_F(Windows, AWindowOpenedWhileNeverActiveGrowsFromZeroToItsAuthoredScale) {
    boot(false);
    window->Open();  // not woken yet: no audio source, so no sound
    EXPECT_TRUE(windowObject->activeSelf());
    // Open has already recorded the authored scale here, before a frame has run. Later the scale
    // itself is zero, so this field is the only place the target can come from.
    EXPECT_EQ(window->startScale, Vec3(2, 2, 2));
    frames(1);  // start set the scale to zero before the tween read its start value
    // Growth is linear over 0.8 seconds from 0 to 2, so one frame gives 2 * kFrame / 0.8. A tween
    // that took 2 as its start value would already read 2 here.
    EXPECT_FLOAT_EQ(scale(), 2.0f * static_cast<float>(kFrame) / 0.8f);
    runFor(0.8 - kFrame);
    EXPECT_FLOAT_EQ(scale(), 2.0f);
    EXPECT_TRUE(played().empty());
}

// The second Open comes 0.5 seconds into the close and the check 0.6 seconds later, 1.1 seconds
// after Close. The reopening plays its sound, but it does not cancel the deactivation that the
// running close carries out when it ends.
TEST_F(Windows, OpenDuringACloseStillEndsDeactivated) {
    boot(true);
    window->Open();
    runFor(1.0);
    EXPECT_EQ(played(), (std::vector<std::string>{"open"}));
    window->Close();
    runFor(0.5);
    window->Open();
    runFor(0.6);
    EXPECT_FALSE(windowObject->activeSelf());
    EXPECT_EQ(played(), (std::vector<std::string>{"open", "close", "open"}));
}

// Two waits follow the call: the sound plays at once, the scale stays put for one second, and the
// shrink takes the second one.
TEST_F(Windows, CloseWithoutOpeningAnotherSoundsAtOnceShrinksAfterASecondGoneAfterTwo) {
    boot(true);
    window->Open();
    runFor(1.0);
    window->CloseWindowWithoutOpeningAnother();
    EXPECT_EQ(played().back(), "close");
    runFor(1.0);
    EXPECT_FLOAT_EQ(scale(), 2.0f);
    frames(8);
    EXPECT_GT(scale(), 2.0f);  // the in-back curve grows slightly first
    // The waits add up to 1.0 + 8 * kFrame + (1.0 - 9 * kFrame), which is 2.0 - kFrame. The window
    // must still be active there, and the next frame, at two seconds, takes it away.
    runFor(1.0 - 8 * kFrame - kFrame);
    EXPECT_TRUE(windowObject->activeSelf());
    frames(1);
    EXPECT_FALSE(windowObject->activeSelf());
}

// With playOnAwake set, the window opens by itself on start, and a later Open leaves the
// activation to someone else. Compare the first test, where the flag is off and Open activates the
// object.
TEST_F(Windows, PlayOnAwakeOpensWithoutActivating) {
    boot(true, true);
    frames(1);
    runFor(1.0);
    EXPECT_FLOAT_EQ(scale(), 2.0f);
    window->Close();
    runFor(1.0);
    EXPECT_FALSE(windowObject->activeSelf());
    window->Open();  // the grow tween runs on the inactive object
    runFor(1.0);
    EXPECT_FALSE(windowObject->activeSelf());
    EXPECT_FLOAT_EQ(scale(), 2.0f);
}

// Each variant is given one second, enough for the close to finish. The target is shown and the
// window hidden by then, whether the target has its own animation component (popup) or is a plain
// object (other).
TEST_F(Windows, CloseVariantsHandOverOnCompletion) {
    SceneObject* popup = nullptr;
    SceneObject* other = nullptr;
    boot(true);
    popup = rt().createObject("Popup");
    popup->transform().setLocalScale({1, 1, 1});
    popup->setActive(false);
    popup->addComponent<SettingsWindowsAnimation>();
    other = rt().createObject("Other");
    other->setActive(false);
    frames(1);

    window->Close(popup);
    runFor(1.0);
    EXPECT_FALSE(windowObject->activeSelf());
    EXPECT_TRUE(popup->activeSelf());

    // The previous close left the window inactive, so it is switched on by hand. Without this, the
    // next check for an inactive window would pass without proving anything.
    windowObject->setActive(true);
    window->CloseAndOpenWindow(other);
    runFor(1.0);
    EXPECT_TRUE(other->activeSelf());
    EXPECT_FALSE(windowObject->activeSelf());

    windowObject->setActive(true);
    window->CloseAndOpenWindow(nullptr);  // still hides itself
    runFor(1.0);
    EXPECT_FALSE(windowObject->activeSelf());
}

// B sits two levels down, under an object that is itself inactive, so the search must cover the
// whole subtree and must not skip inactive objects.
TEST_F(Windows, SetInteractuableButtonsReachesInactiveChildren) {
    boot(true);
    auto* a = rt().createObject("A", windowObject)->addComponent<Button>();
    auto* hidden = rt().createObject("Hidden", windowObject);
    auto* b = rt().createObject("B", hidden)->addComponent<Button>();
    hidden->setActive(false);
    window->SetInteractuableButtons(false);
    EXPECT_FALSE(a->interactable);
    EXPECT_FALSE(b->interactable);
}

// Scene data and designer bindings address these by name, so names, order and access matter.
TEST(ShellRegistry, FieldsInDeclarationOrderAndOperationsByName) {
    // One expected registration. Names in privateFields must also appear in fields, because they
    // only say which of those are not public. Operations are paired with an argument kind, which
    // is how the two Close overloads are told apart.
    struct Case {
        const TypeInfo& type;
        std::vector<std::string> fields;
        std::vector<std::string> privateFields;
        std::vector<std::pair<std::string, ArgKind>> operations;
    };
    const Case cases[] = {
        {SceneAsynLoader::staticType(),
         {"sceneNames", "OnStartLoadScene", "OnLoadScene", "OnStartUnloadScene", "OnUnloadScene",
          "OnStartLoadSceneChange", "OnUnloadSceneChange"},
         {},
         {{"LoadSceneIndex", ArgKind::Int}, {"UnloadSceneIndex", ArgKind::Int}}},
        {UnLoadAndLoadNextScene::staticType(),
         {"currentSceneName", "nextSceneName", "windowsAnimation"},
         {},
         {{"OpenInterfaceSelect", ArgKind::None}, {"LoadScenes", ArgKind::None}, {"ExitMomentCustom", ArgKind::None}}},
        {CustomNextScene::staticType(),
         {"currentSceneNameCustom", "nextSceneNameCustom"},
         {},
         {{"OpenSelection", ArgKind::None}}},
        {MainSceneLoader::staticType(),
         {"mainSceneName"},
         {},
         {{"LoadSceneMain", ArgKind::String}, {"UnLoadSceneMain", ArgKind::String}}},
        {SettingsWindowsAnimation::staticType(),
         {"playOnAwake", "startScale", "openSound", "closeSound", "audioSource"},
         {"startScale", "audioSource"},
         {{"Open", ArgKind::None},
          {"Close", ArgKind::None},
          {"Close", ArgKind::Object},
          {"CloseAndOpenWindow", ArgKind::Object},
          {"CloseWindowWithoutOpeningAnother", ArgKind::None},
          {"OpenPopup", ArgKind::Object},
          {"SetInteractuableButtons", ArgKind::Bool}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.name);
        std::vector<std::string> names;
        for (const FieldInfo* f : c.type.allFields()) {
            names.push_back(f->name);
            const bool hidden =
                std::find(c.privateFields.begin(), c.privateFields.end(), f->name) != c.privateFields.end();
            // The flag is checked in both directions: a private field that became public fails,
            // and so does a public one that became private.
            EXPECT_EQ(f->isPublic, !hidden) << f->name;
        }
        // Comparing whole lists catches a missing, extra or reordered field. The operations below
        // are only looked up, so an additional one would not fail the test.
        EXPECT_EQ(names, c.fields);
        for (const auto& [op, kind] : c.operations) EXPECT_NE(c.type.findOperation(op, kind), nullptr) << op;
    }
}

// Starts in Hub, with five loadable scenes behind the loader. The index is the position in
// sceneNames, so 0 is A, 1 is B, 3 is D and 4 is E.
class Selector : public support::EngineTest {
protected:
    SceneAsynLoader* loader = nullptr;
    UnLoadAndLoadNextScene* selector = nullptr;
    void SetUp() override {
        scene("Hub", [this](Scene& s) {
            loader = s.createObject("Loader")->addComponent<SceneAsynLoader>();
            loader->sceneNames = {"A", "B", "C", "D", "E"};
            selector = s.createObject("Selector")->addComponent<UnLoadAndLoadNextScene>();
        });
        // The names must be registered as scenes too, since the loader's list holds nothing but
        // strings.
        for (const char* n : {"A", "B", "C", "D", "E"}) scene(n, [](Scene& s) { s.createObject("Thing"); });
        start("Hub");
    }
};

// No SelectScenes call is made, so both indices are still 0 and A is unloaded and then loaded
// again. A is loaded at the end even if nothing happens, so the two log lines are the real
// evidence.
TEST_F(Selector, LoadScenesWithDefaultsUnloadsAndReloadsIndexZero) {
    rt().loadScene("A", LoadMode::Additive);
    frames(1);
    selector->LoadScenes();
    runFor(8.0);
    EXPECT_TRUE(logged("Escena 'A' descargada."));
    EXPECT_TRUE(logged("Escena 'A' completamente cargada."));
    EXPECT_TRUE(rt().isLoaded("A"));
}

TEST_F(Selector, LoadScenesUnloadsTheCurrentAndLoadsTheNext) {
    rt().loadScene("B", LoadMode::Additive);
    frames(1);
    selector->SelectScenes(1, 3);
    selector->LoadScenes();
    runFor(8.0);
    EXPECT_TRUE(logged("Escena 'B' descargada."));
    EXPECT_TRUE(logged("Escena 'D' completamente cargada."));
    EXPECT_FALSE(rt().isLoaded("B"));
    EXPECT_TRUE(rt().isLoaded("D"));
}

TEST_F(Selector, ExitUnloadsTheCurrentSceneAndLoadsNothing) {
    rt().loadScene("D", LoadMode::Additive);
    frames(1);
    // The next index, 4, is set to a real scene on purpose: the check that E is not loaded shows
    // that leaving ignores it.
    selector->SelectScenes(3, 4);
    selector->ExitMomentCustom();
    runFor(5.0);
    EXPECT_FALSE(rt().isLoaded("D"));
    EXPECT_FALSE(rt().isLoaded("E"));
    EXPECT_TRUE(logged("La escena está completamente descargada."));
}

TEST_F(Selector, MissingWindowOrLoaderIsALoggedSkip) {
    selector->OpenInterfaceSelect();
    EXPECT_EQ(countLogContaining("selection window is missing", log::Level::Debug), 1);  // silent skips
    // From here on loader points to a destroyed component and must not be used. The frame lets the
    // removal take effect before the selector looks for a loader.
    rt().destroy(&loader->sceneObject());
    frames(1);
    selector->LoadScenes();
    selector->ExitMomentCustom();
    EXPECT_EQ(countLogContaining("no scene loader", log::Level::Debug), 2);
    EXPECT_TRUE(logTexts(log::Level::Warning).empty());
}

// The pair is set before the first frame because it is handed to the selector when the component
// starts.
TEST_F(Selector, CustomNextSceneHandsItsPairAtStartAndMainSceneLoaderLoadsOnEachEnable) {
    auto* obj = rt().createObject("Custom");
    auto* custom = obj->addComponent<CustomNextScene>();
    custom->currentSceneNameCustom = 2;
    custom->nextSceneNameCustom = 3;
    frames(1);
    EXPECT_EQ(selector->currentSceneName, 2);
    EXPECT_EQ(selector->nextSceneName, 3);

    auto* mainObj = rt().createObject("Main");
    // Switching the object off first means mainSceneName can be set before the component is
    // enabled for the first time.
    mainObj->setActive(false);
    auto* main = mainObj->addComponent<MainSceneLoader>();
    main->mainSceneName = "B";
    mainObj->setActive(true);
    mainObj->setActive(false);
    mainObj->setActive(true);
    frames(1);
    int copies = 0;
    for (Scene* s : rt().loadedScenes()) copies += s->name() == "B";
    // The object was enabled twice, and each enable loads another copy of B without checking for
    // one already there.
    EXPECT_EQ(copies, 2);
}

}  // namespace
