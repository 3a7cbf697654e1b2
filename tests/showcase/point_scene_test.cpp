/*
 * Checks what the point scene does with the stored point index: it places the player, shows that
 * point's content and plays its animator state, and reports an index that has no point. It also
 * covers loading and unloading moment scenes, the notices sent with them and the ways back to the
 * main scene. The builders give every point a different pose, so a wrong index shows up as a wrong
 * position. A second fixture does the same for a panel, which takes its scale from the point too.
 */
#include "showcase.hpp"
#include "showcase/ManagerPirvelMoment.hpp"

using namespace showcase_test;

namespace {

// Records the moment notifications.
class MomentListener : public Behaviour {
    ENGINE_COMPONENT(MomentListener, Behaviour)
public:
    // Moment numbers in the order they were announced, repeats included.
    std::vector<int> heard;
    void onMoment(int moment) { heard.push_back(moment); }

protected:
    void onEnabled() override { ManagerPirvelMoment1::OnMomentChange->add(this, &MomentListener::onMoment); }
    // The event belongs to the class and outlives the scene, so the listener must be removed
    // before its object goes away.
    void onDisabled() override { ManagerPirvelMoment1::OnMomentChange->remove(this, &MomentListener::onMoment); }
};
void MomentListener::describe(TypeBuilder<MomentListener>&) {}

// Sizes of the manager's lists, set separately so that a test can make one shorter than another,
// and whether a player exists.
struct PointOptions {
    bool player = true;
    int points = 3;
    int moments = 3;
    int animators = 3;
};

// For example, index 0 gives (1, 0, 0) and index 2 gives (3, 0, -4). None is the origin, so a rig
// that was not moved cannot pass.
Vec3 poseOf(int i) { return Vec3(static_cast<float>(i) + 1.0f, 0.0f, -2.0f * static_cast<float>(i)); }
Quat turnOf(int i) { return math::fromEuler(Vec3(0.0f, 30.0f * static_cast<float>(i), 0.0f)); }

void buildPoint(Scene& s, PointOptions o) {
    if (o.player) s.createObject("Rig")->setTag("Player");
    auto* m = s.createObject("PointManager")->addComponent<ManagerPirvelMoment1>();
    for (int i = 0; i < o.points; ++i) {
        Transform& t = s.createObject("Point" + std::to_string(i))->transform();
        t.setPosition(poseOf(i));
        t.setRotation(turnOf(i));
        m->pointsReference.push_back(&t);
    }
    for (int i = 0; i < o.moments; ++i) {
        SceneObject* content = s.createObject("Moment" + std::to_string(i));
        // Starts hidden, so content found active later was switched on by the manager.
        content->setActive(false);
        m->moments.push_back(content);
    }
    for (int i = 0; i < o.animators; ++i)
        m->animators.push_back(animatorWith(s.createObject("Animator" + std::to_string(i)), {"R", "L"}));
    s.createObject("Listener")->addComponent<MomentListener>();
}

class PointScene : public ShowcaseTest {
protected:
    // An empty stored value leaves the preference unset, which is a different case from storing 0.
    // It has to be written before the scene starts.
    void startPoint(std::optional<int> stored, PointOptions o = {}) {
        if (stored) prefs().setInt("pointSelected", *stored);
        scene("Main", [](Scene& s) { s.createObject("MainThing"); });
        scene("Point", [o](Scene& s) { buildPoint(s, o); });
        // The builder creates no objects and only counts how often the scene is built, which shows
        // repeated loads.
        scene("RM-PirvelMoment3", [this](Scene&) { ++momentBuilds; });
        start("Point");
        frames(1);
    }
    ManagerPirvelMoment1* manager() { return component<ManagerPirvelMoment1>("PointManager"); }
    // One character per animator, with a dash when neither state is playing, so three results join
    // into a string such as "--L".
    std::string stateOf(int animator) {
        auto* a = component<Animator>("Animator" + std::to_string(animator));
        for (const char* s : {"R", "L"})
            if (playing(a, s)) return s;
        return "-";
    }
    int momentBuilds = 0;
};

TEST_F(PointScene, PlacesThePlayerAndShowsThePointsContent) {
    struct Case {
        std::optional<int> stored;
        int point;
        const char* states;  // of animators 0, 1, 2
    };
    // An unset preference behaves like point 0. Point 0 plays R on animator 0, point 2 plays L on
    // animator 2, and point 1 plays neither state.
    for (const Case& c : {Case{{}, 0, "R--"}, Case{0, 0, "R--"}, Case{1, 1, "---"}, Case{2, 2, "--L"}}) {
        SCOPED_TRACE(c.point);
        restart();
        startPoint(c.stored);
        EXPECT_EQ(manager()->selectedPoint, c.point);
        Transform& rig = object("Rig")->transform();
        EXPECT_TRUE(near(rig.position(), poseOf(c.point)));
        EXPECT_TRUE(near(math::toEuler(rig.rotation()), math::toEuler(turnOf(c.point)), 1e-3f));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(object("Moment" + std::to_string(i))->activeSelf(), i == c.point) << i;
        EXPECT_EQ(stateOf(0) + stateOf(1) + stateOf(2), c.states);
        EXPECT_TRUE(logTexts(log::Level::Error).empty());
    }
}

TEST_F(PointScene, AMissingPlayerIsReportedAndThePointStillShows) {
    startPoint(2, {.player = false});
    EXPECT_LOG("No se encontró el player");
    EXPECT_TRUE(object("Moment2")->activeSelf());
    EXPECT_EQ(stateOf(2), "L");
}

// The error depends on the list of points, while moments are bounded by their own length. Stored 2
// with one moment is a valid point with nothing to show, so it goes unreported. Stored 0 with no
// points is reported, yet Moment0 is still shown.
TEST_F(PointScene, APointWithoutEntriesIsReportedAndNothingIsReadOutOfRange) {
    struct Case {
        int stored;
        PointOptions o;
        bool reported;
    };
    for (const Case& c : {Case{3, {}, true}, Case{-1, {}, true}, Case{1000000, {}, true},
                          Case{2, {.moments = 1, .animators = 1}, false}, Case{0, {.points = 0, .animators = 0}, true}}) {
        SCOPED_TRACE(c.stored);
        restart();
        startPoint(c.stored, c.o);
        EXPECT_EQ(countLog("El punto seleccionadono existe", log::Level::Error), c.reported ? 1 : 0);
        for (int i = 0; i < c.o.moments; ++i)
            EXPECT_EQ(object("Moment" + std::to_string(i))->activeSelf(), i == c.stored && c.stored < c.o.moments);
    }
}

// The scene name is built from the number, so 3 means RM-PirvelMoment3. A scene that is already
// loaded is not built again, but listeners hear about every request.
TEST_F(PointScene, AMomentSceneIsLoadedOnceButAnnouncedEveryTime) {
    startPoint(1);
    manager()->LoadMoment(3);
    runFor(0.5);
    ASSERT_TRUE(rt().isLoaded("RM-PirvelMoment3"));
    manager()->LoadMoment(3);
    runFor(0.5);
    EXPECT_EQ(momentBuilds, 1);
    EXPECT_EQ(component<MomentListener>("Listener")->heard, (std::vector<int>{3, 3}));

    manager()->UnloadMoment(3);  // the scene LoadMoment loaded
    runFor(0.5);
    EXPECT_FALSE(rt().isLoaded("RM-PirvelMoment3"));
    manager()->UnloadMoment(3);  // nothing loaded under that name: nothing happens
    manager()->LoadMoment(9);    // no such scene: the engine reports it, the notice still goes out
    runFor(0.5);
    EXPECT_EQ(component<MomentListener>("Listener")->heard, (std::vector<int>{3, 3, 9}));
    EXPECT_EQ(countLog("No se encontró el player"), 0);
}

// Only a finished load counts as loaded. One frame after the first call the scene is still on its
// way, so the second call builds another copy.
TEST_F(PointScene, ASecondLoadWhileTheFirstRunsStartsAnother) {
    startPoint(1);
    manager()->LoadMoment(3);
    frames(1);
    manager()->LoadMoment(3);
    runFor(0.5);
    EXPECT_EQ(momentBuilds, 2);
}

TEST_F(PointScene, ResetGameMarksTheReturnAndGoesToTheMainScene) {
    startPoint(2);
    manager()->ResetGame();
    EXPECT_EQ(prefs().getInt("Goback"), 1);
    frames(1);
    EXPECT_EQ(rt().activeScene()->name(), "Main");
    // A count of one shows that Main replaced the point scene instead of being added to it.
    EXPECT_EQ(rt().sceneCount(), 1);
}

// ---- panel placer ------------------------------------------------------------------------------

class PanelPlacer : public ShowcaseTest {
protected:
    // Two points are available, so stored indices 0 and 1 are valid and 2 is the first one out of
    // range.
    void startPanel(int stored, bool panel = true) {
        prefs().setInt("pointSelected", stored);
        scene("Main", [](Scene& s) { s.createObject("MainThing"); });
        scene("Moment", [panel](Scene& s) {
            if (panel) s.createObject("Panel")->setTag("UIGame");
            auto* m = s.createObject("Placer")->addComponent<ManagerPirvelMoment2>();
            for (int i = 0; i < 2; ++i) {
                Transform& t = s.createObject("PanelPoint" + std::to_string(i))->transform();
                t.setPosition(poseOf(i));
                t.setRotation(turnOf(i));
                // Gives 0.5 and 1.5, both different from the panel's own scale of 1, so a copied
                // scale can be told from an untouched one.
                t.setLocalScale(Vec3(0.5f + static_cast<float>(i)));
                m->positionPanelReferences.push_back(&t);
            }
        });
        start("Moment");
        frames(1);
    }
};

TEST_F(PanelPlacer, CopiesThePosePlusTheScale) {
    startPanel(1);
    Transform& panel = object("Panel")->transform();
    EXPECT_TRUE(near(panel.position(), poseOf(1)));
    EXPECT_TRUE(near(math::toEuler(panel.rotation()), math::toEuler(turnOf(1)), 1e-3f));
    EXPECT_TRUE(near(panel.localScale(), Vec3(1.5f)));
    EXPECT_EQ(component<ManagerPirvelMoment2>("Placer")->selectedPoint, 1);
}

TEST_F(PanelPlacer, ReportsAMissingPointOrPanel) {
    startPanel(2);
    EXPECT_LOG("El punto seleccionadono existe");
    // The panel keeps its own scale, so nothing was copied from a neighbouring point.
    EXPECT_TRUE(near(object("Panel")->transform().localScale(), Vec3(1.0f)));
    restart();
    startPanel(0, false);
    // A missing panel is reported with the same text that the point scene uses for a missing
    // player.
    EXPECT_LOG("No se encontró el player");
}

// Unlike ResetGame, this way back leaves Goback unset, so the main scene will not treat it as a
// return. The loop checks each frame before the half second is up, with half a frame of tolerance.
TEST_F(PanelPlacer, GoesToTheMainSceneHalfASecondLaterWithoutTheReturnMark) {
    startPanel(0);
    const double called = rt().time();
    component<ManagerPirvelMoment2>("Placer")->goToMainScene();
    while (rt().time() < called + 0.5 - kFrame / 2) {
        ASSERT_EQ(rt().activeScene()->name(), "Moment");
        frames(1);
    }
    EXPECT_EQ(rt().activeScene()->name(), "Main");
    EXPECT_FALSE(prefs().has("Goback"));
}

}  // namespace
