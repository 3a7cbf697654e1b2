/*
 * Tests the managers of moments 2, 3, 6 and 7 and the branch selector against a real hub, with
 * scenes loaded additively beside it. Each moment scene is a builder that creates its manager and
 * stores the pointer in the fixture, so a test boots the hub, enters a scene and then calls the
 * manager directly or by operation name. Effects are read from the shared hub objects: player rig,
 * document, characters, selector and loaded scenes. Loads and unloads take effect after a lead-in
 * of about three seconds, so the tests look both before and after it.
 */
#include <gtest/gtest.h>


#include "dressing/m2/M2CaredonAP2.hpp"
#include "dressing/m3/MomentCaredonManager.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "dressing/m6/M6AP2StepSelector.hpp"
#include "dressing/m6/M6CaredonAP2.hpp"
#include "dressing/m7/M7CaredonContinue.hpp"
#include "hub.hpp"

using namespace engine;

namespace {

// Scene list positions: the fixed exits are 1 (moment 2), 2 (moment 3) and 7 (branch scene).
const std::vector<std::string> kNames = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};
// Positions and headings differ between the moments, so a manager using the wrong start point
// cannot pass by chance.
const Vec3 kM2Start(1, 0, 2), kM3Start(-3, 0, 1), kM6Start(0, 0, -5);

// The pointers are filled in when their scene is built: null before its first load, stale after
// restart until the scene is entered again, and replaced on every re-entry. A test that needs an
// earlier instance must keep its own copy.
class Moments : public hubtest::HubTest {
protected:
    M2CaredonAP2* m2 = nullptr;
    MomentCaredonManager* m3 = nullptr;
    M6CaredonAP2* m6 = nullptr;
    M6AP2StepManager* record = nullptr;
    M6AP2StepSelector* branch = nullptr;
    M7CaredonContinue* m7 = nullptr;

    // Registers the moment scenes first and starts the hub last. Only the hub runs after this; a
    // moment's manager exists once enter has loaded its scene.
    void boot() {
        scene("M2", [this](Scene& s) {
            m2 = s.createObject("M2Manager")->addComponent<M2CaredonAP2>();
            m2->startPositionPlayer = Ref<Transform>(startPoint(s, "M2Start", kM2Start, 90.0f));
        });
        scene("M3", [this](Scene& s) {
            m3 = s.createObject("M3Manager")->addComponent<MomentCaredonManager>();
            m3->startPositionPlayer = Ref<Transform>(startPoint(s, "M3Start", kM3Start, 180.0f));
        });
        scene("M6", [this](Scene& s) {
            m6 = s.createObject("M6Manager")->addComponent<M6CaredonAP2>();
            m6->startPositionPlayer = Ref<Transform>(startPoint(s, "M6Start", kM6Start, 270.0f));
            record = s.createObject("BranchRecord")->addComponent<M6AP2StepManager>();
        });
        scene("M7", [this](Scene& s) {
            m7 = s.createObject("M7Manager")->addComponent<M7CaredonContinue>();
            // These are positions in kNames: 6 is M7 itself, 3 is M4 for the first branch and 4 is
            // M5 for the second.
            m7->currentSceneNameCustom = 6;
            m7->nextSceneNameCustomM6_1 = 3;
            m7->nextSceneNameCustomM6_2 = 4;
        });
        scene("M8", [this](Scene& s) {
            branch = s.createObject("Branch")->addComponent<M6AP2StepSelector>();
            branch->M6_1 = Ref<SceneObject>(s.createObject("Content1", &branch->sceneObject()));
            branch->M6_2 = Ref<SceneObject>(s.createObject("Content2", &branch->sceneObject()));
        });
        // Scenes without a manager still need content, since the loader cases use them as targets
        // to load or unload.
        for (const char* plain : {"M1", "M4", "M5"}) scene(plain, [plain](Scene& s) { s.createObject(std::string(plain) + "Root"); });
        bootHub(kNames);
    }
};

// Each case gets a new runtime, because the rig and the document live in the hub and would carry
// the last moment's changes along. The document is checked as visible before entering, so the
// hidden state after M2 comes from its manager's start.
TEST_F(Moments, EachManagerPlacesThePlayerAtStartAndOnlyMoment2HidesTheDocument) {
    struct Case {
        const char* scene;
        Vec3 start;
        float heading;
        bool docAfter;
    };
    for (Case c : {Case{"M2", kM2Start, 90.0f, false}, Case{"M3", kM3Start, 180.0f, true},
                   Case{"M6", kM6Start, 270.0f, true}}) {
        restart();
        boot();
        ASSERT_TRUE(doc()->activeSelf());
        enter(c.scene);
        EXPECT_EQ(rig().position(), c.start) << c.scene;
        EXPECT_NEAR(rig().eulerAngles().y, c.heading, 1e-3f) << c.scene;
        EXPECT_EQ(doc()->activeSelf(), c.docAfter) << c.scene;
    }
}

TEST_F(Moments, StartMomentRaisesItsListThenShowsTheDocumentExceptInMoment2) {
    struct Case {
        const char* scene;
        bool withListener;
        bool docAfter;
    };
    // The second M3 row has no listener: an empty start list must not keep the document from being
    // shown.
    for (Case c : {Case{"M2", true, false}, Case{"M3", true, true}, Case{"M3", false, true}, Case{"M6", true, true}}) {
        restart();
        boot();
        enter(c.scene);
        // Hidden by hand so that showing it is visible as a change in each scene, not only in M2.
        doc()->setActive(false);
        std::vector<bool> seen;  // the document's state when the list is raised
        // Comparing with a std::string compares the text; two const char pointers would be
        // compared by address. The list is picked after enter, when the manager pointer is set.
        EventList<>* list = c.scene == std::string("M2") ? &m2->OnStartMoment
                            : c.scene == std::string("M3") ? &m3->OnStartMoment
                                                            : &m6->OnStartMoment;
        if (c.withListener) list->addListener([&] { seen.push_back(doc()->activeSelf()); });
        // The casts give the pointers one common type, which the conditional operator needs.
        Component* manager = c.scene == std::string("M2")   ? static_cast<Component*>(m2)
                             : c.scene == std::string("M3") ? static_cast<Component*>(m3)
                                                             : static_cast<Component*>(m6);
        call(*manager, "StartMoment");
        // A single false shows two things: the list was raised once, and that happened before the
        // document was shown.
        EXPECT_EQ(seen, c.withListener ? std::vector<bool>{false} : std::vector<bool>{}) << c.scene;
        EXPECT_EQ(doc()->activeSelf(), c.docAfter) << c.scene;
    }
}

TEST_F(Moments, EnterAndExitOperationsGoThroughTheLoaderWithTheRightIndex) {
    struct Case {
        const char* scene;  // holds the manager
        const char* op;
        std::optional<int> arg;
        const char* target;  // the scene loaded or unloaded after the lead-in
        bool load;
        bool docShown;  // right after the call, the document having been hidden
    };
    // Numeric arguments are positions in kNames, so 4 is M5 and 5 is M6. Exits without an argument
    // unload the manager's own scene. The last column separates M2, whose calls show the document,
    // from the others, which leave it hidden.
    const std::vector<Case> cases = {
        {"M2", "ExitMoment", {}, "M2", false, true},         {"M2", "EnterMomentCustom", 4, "M5", true, true},
        {"M3", "ExitMoment", {}, "M3", false, false},        {"M3", "ExitMomentCustom", 4, "M5", false, false},
        {"M3", "EnterMomentCustom", 5, "M6", true, false},   {"M6", "ExitMoment", 0, "M1", false, false},
        {"M8", "ExitMoment", {}, "M8", false, false},        {"M8", "EnterMomentCustom", 2, "M3", true, false},
    };
    for (const Case& c : cases) {
        restart();
        boot();
        // An unload needs something to unload: for M6 leaving index 0, M1 has to be entered first.
        // When the target is the manager's own scene, the next line loads it.
        if (!c.load && std::string(c.target) != c.scene) enter(c.target);
        enter(c.scene);
        doc()->setActive(false);
        Component* manager = std::string(c.scene) == "M2"   ? static_cast<Component*>(m2)
                             : std::string(c.scene) == "M3" ? static_cast<Component*>(m3)
                             : std::string(c.scene) == "M6" ? static_cast<Component*>(m6)
                                                             : static_cast<Component*>(branch);
        // Operations are looked up by name and argument kind together, so a row without a number
        // must pass an empty Arg, not a zero.
        call(*manager, c.op, c.arg ? Arg::of(*c.arg) : Arg{});
        EXPECT_EQ(doc()->activeSelf(), c.docShown) << c.scene << "." << c.op;
        // Immediately after the call nothing has been loaded or unloaded yet; the result flips
        // only after the lead-in, with a few frames added for the operation to finish.
        EXPECT_EQ(rt().isLoaded(c.target), !c.load) << c.scene << "." << c.op;
        runFor(3.0 + 8 * kFrame);
        EXPECT_EQ(rt().isLoaded(c.target), c.load) << c.scene << "." << c.op;
        EXPECT_TRUE(logTexts(log::Level::Error).empty()) << c.scene << "." << c.op;
    }
}

TEST_F(Moments, AnIndexOutsideTheListOnlyWritesTheLoadersErrorAndStillShowsTheDocument) {
    boot();
    enter("M2");
    int before = rt().sceneCount();
    // With eight names the valid indexes end at 7, so 8 is the first one outside. M2's start had
    // hidden the document, so finding it visible proves this call showed it.
    m2->EnterMomentCustom(8);
    EXPECT_TRUE(doc()->activeSelf());
    // Runs past the three-second lead-in, so a load that was wrongly scheduled would show up in
    // the scene count.
    runFor(4.0);
    EXPECT_EQ(logTexts(log::Level::Error), (std::vector<std::string>{"Índice de escena fuera de rango."}));
    EXPECT_EQ(rt().sceneCount(), before);
}

// Both managers are loaded together and act on the same roster and document, so a call through one
// changes what the other left behind.
TEST_F(Moments, FurtherOperationsReachTheHubByName) {
    boot();
    enter("M2");
    enter("M3");
    auto* item = rt().activeScene()->createObject("Item");
    item->setActive(false);
    call(*m2, "SelectCharacter", Arg::of(1));
    EXPECT_EQ(humans(), (std::vector<bool>{false, true, false}));
    call(*m3, "SelectCharacter", Arg::of(2));
    EXPECT_EQ(humans(), (std::vector<bool>{false, false, true}));
    call(*m3, "DesactHuman");
    EXPECT_EQ(humans(), (std::vector<bool>{false, false, false}));
    call(*m2, "DocDesact", Arg::of(true));
    EXPECT_TRUE(doc()->activeSelf());
    call(*m3, "DocDesact", Arg::of(false));
    EXPECT_FALSE(doc()->activeSelf());
    call(*m2, "ActivateItem", Arg::of(item));
    EXPECT_TRUE(item->activeSelf());
    call(*m3, "AutoDestroy", Arg::of(item));
    // The object's absence is checked after a frame has passed.
    frames(1);
    EXPECT_EQ(rt().findByPath("Item"), nullptr);
    m2->ActivateItem(nullptr);
    m3->AutoDestroy(nullptr);  // missing objects: skipped
}

// The scene has managers but no hub. Each hub action reports its own skip, and independent work
// still happens: the item is activated between two skipped calls.
TEST_F(Moments, WithoutTheHubEachActionIsSkippedSilentlyAndTheRestGoesOn) {
    SceneObject* item = nullptr;
    scene("Alone", [&](Scene& s) {
        m2 = s.createObject("M2Manager")->addComponent<M2CaredonAP2>();
        m7 = s.createObject("M7Manager")->addComponent<M7CaredonContinue>();
        branch = s.createObject("Branch")->addComponent<M6AP2StepSelector>();
        item = s.createObject("Item");
        item->setActive(false);
    });
    start("Alone");
    frames(1);
    m2->ExitMoment();
    m2->ActivateItem(item);
    m7->OpenSelection();
    EXPECT_TRUE(item->activeSelf());
    EXPECT_TRUE(logTexts(log::Level::Warning).empty());  // no quoted message: debug, shown with --verbose
    std::vector<std::string> skips;
    // The filter keeps the skip messages and drops unrelated debug entries, so the comparison
    // below depends just on the actions and their order.
    for (const std::string& t : logTexts(log::Level::Debug, true))
        if (t.find(" skipped, there is no ") != std::string::npos) skips.push_back(t);
    // The start messages come first, in the order the components were created, then those of the
    // calls. With no branch record, OpenSelection takes the path that leaves the moment, so it
    // reports the unload and not a selection window.
    EXPECT_EQ(skips,
              (std::vector<std::string>{"M2CaredonAP2.start: placing the player skipped, there is no player rig",
                                        "M2CaredonAP2.start: hiding the document skipped, there is no document holder",
                                        "M6AP2StepSelector.start: choosing the character skipped, there is no character roster",
                                        "ExitMoment: the scene unload skipped, there is no scene loader",
                                        "ExitMoment: showing the document skipped, there is no document holder",
                                        "OpenSelection: the scene unload skipped, there is no scene loader"}));
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

// ---- the branch choice -------------------------------------------------------------------------

TEST_F(Moments, TheChoiceDecidesTheBranchContentAndWhatMoment7HandsOver) {
    struct Case {
        const char* name;
        bool loadMoment6;
        std::vector<const char*> choices;
        bool m6_1, m6_2;
        std::pair<int, int> handed;  // the selector's pair after moment 7 starts (preset 9, 9)
    };
    // Without a choice, both contents stay off and the selector keeps its preset. Choosing M6_1
    // hands over 6 and 3, choosing M6_2 hands over 6 and 4. The last row shows that the two flags
    // exclude each other: the second choice clears the first.
    const std::vector<Case> cases = {
        {"never loaded", false, {}, false, false, {9, 9}},
        {"no choice", true, {}, false, false, {9, 9}},
        {"M6_1", true, {"SelectM6_1"}, true, false, {6, 3}},
        {"M6_2", true, {"SelectM6_2"}, false, true, {6, 4}},
        {"M6_1 then M6_2", true, {"SelectM6_1", "SelectM6_2"}, false, true, {6, 4}},
    };
    for (const Case& c : cases) {
        restart();
        boot();
        if (c.loadMoment6) {
            enter("M6");
            for (const char* choice : c.choices) call(*record, choice);
            EXPECT_EQ(record->M6_1, c.m6_1) << c.name;
            EXPECT_EQ(record->M6_2, c.m6_2) << c.name;
        }
        // The branch scene reads the record at its start, so the choice has to be made before it
        // is entered. Its start also selects character 2, whatever the choice.
        enter("M8");
        EXPECT_EQ(branch->M6_1->activeSelf(), c.m6_1) << c.name;
        EXPECT_EQ(branch->M6_2->activeSelf(), c.m6_2) << c.name;
        EXPECT_EQ(humans(), (std::vector<bool>{false, false, true})) << c.name;

        // The pair 9, 9 matches no configured value, so an unchanged pair shows that moment 7
        // handed nothing over.
        selector()->SelectScenes(9, 9);
        enter("M7");
        EXPECT_EQ(std::make_pair(selector()->currentSceneName, selector()->nextSceneName), c.handed) << c.name;

        // OpenSelection has two outcomes: with a choice the selection window opens and M7 stays
        // loaded; without one the window stays closed and M7 is unloaded after the lead-in.
        m7->OpenSelection();
        bool chosen = c.m6_1 || c.m6_2;
        frames(1);
        EXPECT_EQ(selector()->windowsAnimation->sceneObject().activeSelf(), chosen) << c.name;
        runFor(3.0 + 4 * kFrame);
        EXPECT_EQ(rt().isLoaded("M7"), chosen) << c.name;  // no branch: moment 7 leaves at once
    }
}

TEST_F(Moments, TheBranchRecordOutlivesMoment6AndALaterCopyClearsNothing) {
    boot();
    enter("M6");
    // Kept apart from record, which the scene builder overwrites with the new copy when M6 is
    // entered again.
    M6AP2StepManager* first = record;
    first->SelectM6_2();
    // Index 5 is M6, the scene that created the record; the record has to survive its unloading.
    loader()->UnloadSceneIndex(5);
    runFor(3.0 + 4 * kFrame);
    ASSERT_FALSE(rt().isLoaded("M6"));
    ASSERT_EQ(M6AP2StepManager::Instance->get(), first);
    EXPECT_TRUE(first->M6_2);

    enter("M6");  // re-entry brings a copy that removes itself
    frames(1);
    EXPECT_EQ(M6AP2StepManager::Instance->get(), first);
    EXPECT_EQ(rt().findObjectsOfType<M6AP2StepManager>(true).size(), 1u);
    // The copy starts with no choice made, so checking both flags shows that its arrival neither
    // replaced nor reset the earlier choice.
    EXPECT_FALSE(first->M6_1);
    EXPECT_TRUE(first->M6_2);
}

}  // namespace
