/*
 * Runs the main scene's manager in a small scene built in code and checks how it reacts to the
 * menu button, stored preferences, popped bubbles and scene changes. buildMain wires the manager
 * to its objects, and the fixture registers that scene together with a point scene, so trips
 * between the two can be followed. Preferences carry state across scene loads and restarts: the
 * mock-up's placement, the chosen point and the mark for coming back. They are read as a scene
 * starts, so tests that need stored values write them first.
 */
#include "bubbles/Bubble.hpp"
#include "engine/input.hpp"
#include "showcase.hpp"
#include "showcase/ManagerPirvel.hpp"
#include "showcase/ManagerPirvelMoment.hpp"

using namespace showcase_test;

namespace {

// Choices for buildMain. With interactionsActive set, the scene begins with the 3D interactions
// already showing.
struct MainOptions {
    bool interactionsActive = false;
};

void buildMain(Scene& s, MainOptions o = {}) {
    SceneObject* fadeObj = s.createObject("Fade");
    Animator* fade = animatorWith(fadeObj, {"fadeIn", "fadeOut"});
    fadeObj->addComponent<ChangeScene>()->animatorFade = fade;
    SceneObject* mockup = s.createObject("Mockup");
    // The authored position 5 and scale 2 match no expected result in the placement test, so a
    // mock-up that was left untouched is noticed.
    mockup->transform().setPosition(Vec3(5.0f));
    mockup->transform().setLocalScale(Vec3(2.0f));
    SceneObject* canvas = s.createObject("Canvas", nullptr, true);
    canvas->setActive(false);
    SceneObject* scanner = s.createObject("Scanner");
    scanner->setActive(false);
    SceneObject* interactions = s.createObject("Interactions3D");
    Animator* interactionsAnimator = animatorWith(interactions, {"hide"});
    interactions->setActive(o.interactionsActive);
    SceneObject* back = s.createObject("GoBack");
    back->setActive(false);

    auto* m = s.createObject("Manager")->addComponent<ManagerPirvel>();
    m->changeScene = fadeObj->getComponent<ChangeScene>();
    m->interactions3D = interactionsAnimator;
    m->buttonScanner = scanner;
    m->transformMockup = &mockup->transform();
    m->uiCanvasConfiguration = canvas;
    m->goBackBubbleTouch = back;
}

// The manager gets three points and nothing else, enough for indices 0 to 2 to be valid.
void buildPoint(Scene& s) {
    auto* m = s.createObject("PointManager")->addComponent<ManagerPirvelMoment1>();
    for (int i = 0; i < 3; ++i) m->pointsReference.push_back(&s.createObject("Point" + std::to_string(i))->transform());
}

class MainScene : public ShowcaseTest {
protected:
    // Registration order matters: Main becomes scene 0 and Point scene 1, and a test below loads
    // Point by that number.
    void build(MainOptions o = {}) {
        scene("Main", [o](Scene& s) { buildMain(s, o); });
        scene("Point", buildPoint);
    }
    void startMain(MainOptions o = {}) {
        build(o);
        start("Main");
        frames(1);
    }
    // Looked up afresh on each call, because a scene reload replaces the manager and a kept
    // pointer would be stale.
    ManagerPirvel* manager() { return component<ManagerPirvel>("Manager"); }
    bool active(const char* path) { return object(path)->activeSelf(); }
    // Press and release each get a frame of their own, so the next call starts from a released
    // button and counts as a new press.
    void pressMenu() {
        auto& input = rt().service<Input>();
        input.queueButton(ControllerButton::Menu, true);
        frames(1);
        input.queueButton(ControllerButton::Menu, false);
        frames(1);
    }
};

TEST_F(MainScene, MenuAlternatesCanvasAndScannerOverThreePresses) {
    startMain();
    EXPECT_TRUE(active("Scanner"));  // first visit: the scanner button is offered
    EXPECT_FALSE(active("Canvas"));
    struct View {
        bool canvas, scanner;
    };
    // The expected views after presses one, two and three. The scene starts on the scanner, so the
    // canvas comes first and the two swap each time.
    const View views[] = {{true, false}, {false, true}, {true, false}};
    int press = 0;
    for (View v : views) {
        SCOPED_TRACE(++press);
        pressMenu();
        EXPECT_EQ(active("Canvas"), v.canvas);
        EXPECT_EQ(active("Scanner"), v.scanner);
        EXPECT_EQ(manager()->buttonsVisible(), v.canvas);
        EXPECT_EQ(countLog("Menu button pressed", log::Level::Info), press);
    }
}

// The presses are still received and logged, but they change neither the views nor the
// configuration state.
TEST_F(MainScene, MenuShowsNothingWhileTheInteractionsAreShown) {
    startMain({.interactionsActive = true});
    EXPECT_FALSE(active("Scanner"));
    pressMenu();
    pressMenu();
    EXPECT_FALSE(active("Canvas"));
    EXPECT_FALSE(active("Scanner"));
    EXPECT_FALSE(manager()->configurationOn());
    EXPECT_EQ(countLog("Menu button pressed"), 2);
}

TEST_F(MainScene, AfterTheScannerIsPressedTheMenuTogglesOnlyTheCanvas) {
    startMain();
    // Stands for pressing the scanner button. It hides the scanner, and closing the canvas no
    // longer brings it back.
    manager()->SetBool();
    EXPECT_FALSE(active("Scanner"));
    for (bool canvas : {true, false, true}) {
        pressMenu();
        EXPECT_EQ(active("Canvas"), canvas);
        EXPECT_FALSE(active("Scanner"));
    }
}

TEST_F(MainScene, ShowingTheInteractionsClosesTheCanvas) {
    startMain();
    pressMenu();
    ASSERT_TRUE(active("Canvas"));
    manager()->interactions3DShow();
    EXPECT_TRUE(active("Interactions3D"));
    EXPECT_FALSE(active("Canvas"));
    EXPECT_FALSE(manager()->buttonsVisible());
    pressMenu();  // the interactions now keep the canvas closed
    EXPECT_FALSE(active("Canvas"));
}

// With nothing stored, the mock-up goes to the origin at scale 1 and nothing is logged. Once a
// value is stored, the missing ones count as 0: posYValue 1.5 alone gives position (0, 1.5, 0) and
// also scale 0, since scaleValue is absent.
TEST_F(MainScene, TheMockupComesBackFromTheStore) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> stored;
        Vec3 position;
        float scale;
        const char* positionLog;
        const char* scaleLog;
    };
    const Case cases[] = {
        {"empty store", {}, Vec3(0.0f), 1.0f, nullptr, nullptr},
        {"only posYValue", {{"posYValue", 1.5f}}, Vec3(0.0f, 1.5f, 0.0f), 0.0f, "Loaded Position: (0.00, 1.50, 0.00)",
         "Loaded Scale: (0.00, 0.00, 0.00)"},
        {"full",
         {{"posXValue", -2.0f}, {"posYValue", 0.25f}, {"posZValue", -1.5f}, {"scaleValue", 2.5f}},
         Vec3(-2.0f, 0.25f, -1.5f),
         2.5f,
         "Loaded Position: (-2.00, 0.25, -1.50)",
         "Loaded Scale: (2.50, 2.50, 2.50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Written before startMain, because the manager reads the store when it starts.
        for (auto [key, value] : c.stored) prefs().setFloat(key, value);
        startMain();
        Transform& mockup = object("Mockup")->transform();
        EXPECT_TRUE(near(mockup.position(), c.position));
        EXPECT_TRUE(near(mockup.localScale(), Vec3(c.scale)));
        if (c.positionLog) {
            // Comparing the whole list also fixes the order, position before scale, and rules out
            // other info lines.
            EXPECT_EQ(logTexts(log::Level::Info), (std::vector<std::string>{c.positionLog, c.scaleLog}));
        } else {
            EXPECT_EQ(countLogContaining("Loaded"), 0);
        }
        EXPECT_TRUE(active("Scanner"));
    }
}

// The event is shared rather than owned by the manager, so a disabled manager must stop listening
// and an enabled one must listen again. The animator is put back to Idle in between, so that each
// raise is judged alone.
TEST_F(MainScene, PoppedBubblesHideTheInteractionsOnlyWhileEnabled) {
    startMain({.interactionsActive = true});
    auto* animator = object("Interactions3D")->getComponent<Animator>();
    ASSERT_TRUE(playing(animator, "Idle"));
    Bubble::OnValidateAnswer->raise(nullptr);
    EXPECT_TRUE(playing(animator, "hide"));
    animator->play("Idle");
    manager()->setEnabled(false);
    Bubble::OnValidateAnswer->raise(nullptr);
    EXPECT_TRUE(playing(animator, "Idle"));
    manager()->setEnabled(true);
    Bubble::OnValidateAnswer->raise(nullptr);
    EXPECT_TRUE(playing(animator, "hide"));
}

TEST_F(MainScene, ShowFadeGoesToThePointSceneWithTheChosenPoint) {
    startMain();
    const double called = rt().time();
    manager()->ShowFade(2);
    EXPECT_TRUE(playing(component<Animator>("Fade"), "fadeOut"));
    EXPECT_EQ(prefs().getInt("pointSelected", -1), 2);
    // The scene may change only five seconds after the call. Half a frame is taken off the limit
    // so that rounding in the summed frame times cannot add or drop a pass.
    while (rt().time() < called + 5.0 - kFrame / 2) {
        ASSERT_EQ(rt().activeScene()->name(), "Main") << rt().time();
        frames(1);
    }
    ASSERT_EQ(rt().activeScene()->name(), "Point");
    EXPECT_EQ(component<ManagerPirvelMoment1>("PointManager")->selectedPoint, 2);
    // Reading the chosen point does not use it up: a second load of the scene finds the same
    // value.
    rt().loadScene(1);  // the point scene again: it reads the point once more
    frames(1);
    EXPECT_EQ(component<ManagerPirvelMoment1>("PointManager")->selectedPoint, 2);
}

// The coming-back mark outlives the application; ResetSavedPreferences forgets it (and the
// point) but keeps the mock-up's placement.
TEST_F(MainScene, ComingBackSurvivesARestartUntilThePreferencesAreReset) {
    const auto file = dir / "prefs.json";
    ASSERT_TRUE(prefs().open(file));
    prefs().setFloat("posYValue", 0.5f);
    prefs().setInt("pointSelected", 1);
    build();
    start("Point");
    frames(1);
    component<ManagerPirvelMoment1>("PointManager")->ResetGame();
    // The first frame carries out the scene change and the second lets the new manager start, so
    // the views are checked only after both.
    frames(1);
    ASSERT_EQ(rt().activeScene()->name(), "Main");
    frames(1);
    EXPECT_TRUE(active("Interactions3D"));
    EXPECT_TRUE(active("GoBack"));
    EXPECT_FALSE(active("Scanner"));  // the toggle did not run

    restart();  // the store writes at shutdown; a new run reads it back
    ASSERT_TRUE(prefs().open(file));
    EXPECT_EQ(prefs().getInt("Goback"), 1);
    startMain();
    EXPECT_TRUE(active("Interactions3D"));
    EXPECT_TRUE(active("GoBack"));
    EXPECT_FALSE(active("Scanner"));
    EXPECT_LOG("Loaded Position: (0.00, 0.50, 0.00)");

    manager()->ResetSavedPreferences();
    EXPECT_FALSE(prefs().has("Goback"));
    EXPECT_FALSE(prefs().has("pointSelected"));
    EXPECT_TRUE(prefs().has("posYValue"));
    // The first start already logged the same position line. Without clearing, the check below
    // would pass even if the reloaded scene never read the store.
    clearLog();
    frames(2);  // reloaded at once, then started
    EXPECT_FALSE(active("Interactions3D"));
    EXPECT_FALSE(active("GoBack"));
    EXPECT_TRUE(active("Scanner"));
    EXPECT_LOG("Loaded Position: (0.00, 0.50, 0.00)");
}

// Only the canvas is assigned, so each call here meets a missing reference. These are skipped with
// a debug line, not an error.
TEST_F(MainScene, MissingReferencesAreSkippedAndTheMenuStillWorks) {
    scene("Bare", [](Scene& s) {
        SceneObject* canvas = s.createObject("Canvas");
        canvas->setActive(false);
        s.createObject("Manager")->addComponent<ManagerPirvel>()->uiCanvasConfiguration = canvas;
    });
    start("Bare");
    frames(1);
    pressMenu();
    EXPECT_TRUE(active("Canvas"));
    manager()->SetBool();
    manager()->interactions3DShow();
    manager()->ShowFade(3);
    Bubble::OnValidateAnswer->raise(nullptr);
    frames(2);
    EXPECT_FALSE(prefs().has("pointSelected"));  // no scene change, nothing stored
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
    EXPECT_GT(countLogContaining("ManagerPirvel: no", log::Level::Debug), 0);
}

}  // namespace
