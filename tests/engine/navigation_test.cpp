// The navigation mesh, its sampling and paths, and agents walking on it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.hpp"
#include "engine/navigation.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// Builds a flat rectangle at height y with its corners listed in order round the edge, so the
// outline does not cross itself.
NavMeshPolygon rect(float x0, float z0, float x1, float z1, float y = 0.0f, int area = 0) {
    return {{Vec3(x0, y, z0), Vec3(x1, y, z0), Vec3(x1, y, z1), Vec3(x0, y, z1)}, area};
}

// An L: a corridor along +X, then one along +Z, meeting in the corner square [8, 10] x [0, 2].
std::vector<NavMeshPolygon> lShape() {
    // Neighbouring pieces share a whole edge: x = 8 for z from 0 to 2, then z = 2 for x from 8 to
    // 10. The inside corner that paths bend round is (8, 0, 2).
    return {rect(0, 0, 8, 2), rect(8, 0, 10, 2), rect(8, 2, 10, 10)};
}

// On the walkable area: within a hair of a polygon, seen from anywhere.
bool walkable(const Vec3& p) {
    NavMeshHit hit;
    // The small radius absorbs rounding in the position. Sampling refuses a NaN position, so such
    // an agent counts as off the mesh.
    return NavMesh::samplePosition(p, hit, 1e-3f);
}

// This fixture has the same name as the engine's service, so the tests have to write
// engine::Navigation to reach the service.
class Navigation : public support::EngineTest {
protected:
    NavMeshSurface* surface(Scene& s, std::vector<NavMeshPolygon> polygons) {
        auto* surf = s.createObject("Floor")->addComponent<NavMeshSurface>();
        surf->polygons = std::move(polygons);
        // The polygons are filled in after the component was added, so the mesh is rebuilt to take
        // them up.
        surf->rebuild();
        return surf;
    }
    NavAgent* agent(Scene& s, Vec3 at) {
        SceneObject* o = s.createObject("Agent");
        // The position is set before the agent component exists, so the agent begins at this point
        // and not at the object's default place.
        o->transform().setPosition(at);
        return o->addComponent<NavAgent>();
    }
};

TEST_F(Navigation, SamplingFindsTheNearestPointWithinTheDistanceAndAreas) {
    startWith([&](Scene& s) {
        surface(s, {rect(0, 0, 4, 4), rect(10, 0, 14, 4, 0.0f, 3)});
    });
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::samplePosition(Vec3(2, 1, 2), hit, 1.5f));
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);
    EXPECT_EQ(hit.position, Vec3(2, 0, 2));
    ASSERT_TRUE(NavMesh::samplePosition(Vec3(6, 0, 2), hit, 2.5f));
    EXPECT_EQ(hit.position, Vec3(4, 0, 2)) << "off the side: the nearest edge point";
    EXPECT_FALSE(NavMesh::samplePosition(Vec3(6, 0, 2), hit, 1.9f));
    // A failed query also resets the flag that the earlier success left in the same hit.
    EXPECT_FALSE(hit.hit);
    // From x = 9 the area 3 polygon is 1 away and the area 0 polygon 5 away, so the nearer one
    // must win.
    ASSERT_TRUE(NavMesh::samplePosition(Vec3(9, 0, 2), hit, 5.0f));
    EXPECT_EQ(hit.area, 3);
    EXPECT_FALSE(NavMesh::samplePosition(Vec3(9, 0, 2), hit, 4.9f, 1 << 0 | 1 << 1)) << "area 3 left out, area 0 too far";
    EXPECT_FALSE(NavMesh::samplePosition(Vec3(NAN, 0, 0), hit, 100.0f));
    EXPECT_FALSE(NavMesh::samplePosition(Vec3(2, 0, 2), hit, NAN));
}

TEST_F(Navigation, SlopedPolygonsGiveTheirHeight) {
    startWith([&](Scene& s) {
        // Rises 1 over 4 along +X.
        surface(s, {{{Vec3(0, 0, 0), Vec3(4, 1, 0), Vec3(4, 1, 4), Vec3(0, 0, 4)}, 0}});
    });
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::samplePosition(Vec3(2, 5, 2), hit, 10.0f));
    // The slope is y = x / 4, with (-1, 4, 0) as its normal, and (2, 0.5, 2) lies on it. A dot
    // product of 0 accepts any point of that plane, so the test does not fix which one is
    // returned.
    EXPECT_NEAR(glm::dot(hit.position - Vec3(2, 0.5f, 2), Vec3(-1, 4, 0)), 0.0f, 1e-4f) << "on the slope's plane";
    EXPECT_TRUE(walkable(hit.position));
}

TEST_F(Navigation, PolygonsThatCannotBeWalkedAreRefusedWithAnError) {
    struct Case {
        const char* why;
        NavMeshPolygon polygon;
    };
    // The order matters, as a row's place in the table is the polygon number in the expected
    // message. In the second row the corner (1, 0, 1) dents the outline inwards, and the third row
    // is an upright triangle that looks like a line from above.
    const std::vector<Case> table = {
        {"fewer than 3 corners", {{Vec3(0, 0, 0), Vec3(1, 0, 0)}, 0}},
        {"not convex", {{Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 4)}, 0}},
        {"no area seen from above", {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0)}, 0}},
        {"a corner that is not a finite number", {{Vec3(0, 0, 0), Vec3(NAN, 0, 0), Vec3(1, 0, 1)}, 0}},
        {"area 40 outside 0 to 31", rect(0, 0, 1, 1, 0.0f, 40)},
    };
    startWith([&](Scene& s) {
        std::vector<NavMeshPolygon> all;
        for (const Case& c : table) all.push_back(c.polygon);
        // The one good polygon goes last so that the refused ones keep the numbers 0 to 4. It also
        // shows that bad neighbours do not spoil the rest.
        all.push_back(rect(5, 5, 6, 6));
        surface(s, all);
    });
    EXPECT_EQ(rt().service<engine::Navigation>().polygonCount(), 1);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_LOG("Navigation polygon " + std::to_string(i) + " of 'Floor' refused: " + table[i].why);
}

TEST_F(Navigation, PathsTurnAtTheInsideCornerAndStayOnTheMesh) {
    startWith([&](Scene& s) { surface(s, lShape()); });
    auto path = rt().service<engine::Navigation>().findPath(Vec3(1, 0, 1), Vec3(9, 0, 9));
    // This stops the test on a wrong size, since the checks below index into the path.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0], Vec3(1, 0, 1));
    EXPECT_EQ(path[1], Vec3(8, 0, 2)) << "pulled tight round the corner";
    EXPECT_EQ(path[2], Vec3(9, 0, 9));
    // Within one polygon, or with a clear line, the path is straight.
    EXPECT_EQ(rt().service<engine::Navigation>().findPath(Vec3(9, 0, 1), Vec3(9, 0, 9)).size(), 2u);
    // A target off the mesh: the path ends at the nearest mesh point.
    path = rt().service<engine::Navigation>().findPath(Vec3(1, 0, 1), Vec3(20, 0, 9));
    EXPECT_EQ(path.back(), Vec3(10, 0, 9));
    // A target on a part that cannot be reached: the path ends at the nearest reachable point.
    rt().find("Floor")->getComponent<NavMeshSurface>()->polygons.push_back(rect(20, 0, 24, 4));
    rt().find("Floor")->getComponent<NavMeshSurface>()->rebuild();
    path = rt().service<engine::Navigation>().findPath(Vec3(1, 0, 1), Vec3(22, 0, 1));
    EXPECT_EQ(path.back(), Vec3(10, 0, 1));
    // A start off the mesh has no path.
    EXPECT_TRUE(rt().service<engine::Navigation>().findPath(Vec3(-5, 0, -5), Vec3(1, 0, 1)).empty());
}

TEST_F(Navigation, AnAgentsPathIsPendingUntilStepEightThenItWalksThereAndStops) {
    NavAgent* a = nullptr;
    startWith([&](Scene& s) {
        surface(s, lShape());
        a = agent(s, Vec3(1, 0, 1));
        a->speed = 2.0f;
    });
    EXPECT_TRUE(std::isinf(a->remainingDistance())) << "no path yet";
    EXPECT_FALSE(a->hasPath());
    ASSERT_TRUE(a->setDestination(Vec3(9, 0, 9)));
    EXPECT_TRUE(a->pathPending());
    frames(1);
    EXPECT_FALSE(a->pathPending());
    // The two legs are (1, 1) to (8, 2) and (8, 2) to (9, 9) in x and z, each the square root of
    // 50, so about 14.14 in total.
    const float full = std::sqrt(49.0f + 1.0f) + std::sqrt(1.0f + 49.0f);
    // The agent may already have moved in this frame, so the distance walked is added back. The
    // straight distance from the start serves for that as long as the agent is on its first leg.
    EXPECT_NEAR(a->remainingDistance() + glm::distance(a->transform().position(), Vec3(1, 0, 1)), full, 1e-3f);
    bool turned = false;
    // At 64 frames a second this is 12 seconds. Walking 14.14 at speed 2 takes about 7.1, which
    // leaves time for speeding up and slowing down.
    for (int i = 0; i < 64 * 12; ++i) {
        frames(1);
        ASSERT_TRUE(walkable(a->transform().position())) << text::vec(a->transform().position());
        EXPECT_LE(glm::length(a->velocity()), 2.0f + 1e-3f);
        // A z above 2.5 lies beyond the first corridor, so the agent must have gone round the
        // corner.
        if (a->transform().position().z > 2.5f) turned = true;
    }
    EXPECT_TRUE(turned);
    EXPECT_NEAR(glm::distance(a->transform().position(), Vec3(9, 0, 9)), 0.0f, 1e-4f);
    EXPECT_NEAR(a->remainingDistance(), 0.0f, 1e-4f);
    EXPECT_EQ(a->velocity(), Vec3(0.0f));
    EXPECT_GT(glm::dot(a->transform().forward(), glm::normalize(Vec3(1, 0, 7))), 0.9999f) << "faces the way it last went";
}

TEST_F(Navigation, StoppingDistanceEndsTheWalkShortOfThePoint) {
    NavAgent* a = nullptr;
    startWith([&](Scene& s) {
        surface(s, {rect(0, 0, 20, 2)});
        a = agent(s, Vec3(1, 0, 1));
        a->stoppingDistance = 1.5f;
    });
    a->setDestination(Vec3(15, 0, 1));
    runFor(10.0);
    // The destination is x = 15, and 1.5 short of it is 13.5. The remaining distance still counts
    // to the destination, so it ends at 1.5 and not at 0.
    EXPECT_NEAR(a->transform().position().x, 13.5f, 1e-3f);
    EXPECT_NEAR(a->remainingDistance(), 1.5f, 1e-3f);
}

TEST_F(Navigation, AgentsOffTheMeshRefuseDestinationsWithOneError) {
    NavAgent* a = nullptr;
    startWith([&](Scene& s) {
        surface(s, {rect(0, 0, 4, 4)});
        a = agent(s, Vec3(30, 0, 30));
    });
    EXPECT_FALSE(a->isOnNavMesh());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(a->setDestination(Vec3(1, 0, 1)));
    // Five refused calls leave a single message, so a script that asks again and again does not
    // flood the log.
    EXPECT_EQ(countLogContaining("is not an active agent placed on the navigation mesh"), 1);
    EXPECT_FALSE(a->setDestination(Vec3(INFINITY, 0, 0)));
    frames(10);
    EXPECT_EQ(a->transform().position(), Vec3(30, 0, 30)) << "left where it is";
    // Brought near the mesh, it is put onto it and walks.
    a->transform().setPosition(Vec3(5, 0.5f, 2));
    EXPECT_TRUE(a->setDestination(Vec3(1, 0, 1)));
    runFor(5.0);
    EXPECT_NEAR(glm::distance(a->transform().position(), Vec3(1, 0, 1)), 0.0f, 1e-4f);
}

TEST_F(Navigation, AMeshThatGoesAwayStopsItsAgents) {
    NavAgent* a = nullptr;
    NavMeshSurface* floor = nullptr;
    startWith([&](Scene& s) {
        floor = surface(s, {rect(0, 0, 40, 2)});
        a = agent(s, Vec3(1, 0, 1));
    });
    a->setDestination(Vec3(39, 0, 1));
    runFor(1.0);
    floor->sceneObject().setActive(false);
    // Read straight after the floor went away, so even a single further step would show up as a
    // difference.
    const Vec3 stopped = a->transform().position();
    runFor(1.0);
    EXPECT_EQ(a->transform().position(), stopped);
    EXPECT_EQ(rt().service<engine::Navigation>().polygonCount(), 0);
    // No destination is set again: the agent keeps the old one and sets off once there is a mesh.
    floor->sceneObject().setActive(true);
    runFor(20.0);
    EXPECT_NEAR(a->transform().position().x, 39.0f, 1e-3f) << "the path is found again on the new mesh";
}

TEST_F(Navigation, DegenerateAgentNumbersNeverLeaveTheMesh) {
    std::vector<NavAgent*> agents;
    startWith([&](Scene& s) {
        surface(s, lShape());
        for (float v : {0.0f, -3.0f, NAN, INFINITY, 1e30f}) {
            NavAgent* a = agent(s, Vec3(1, 0, 1));
            a->speed = v;
            // The zero case keeps a normal acceleration, so it tests a zero speed by itself; the
            // other values go into all four settings.
            a->acceleration = v == 0.0f ? 8.0f : v;
            a->angularSpeed = v;
            a->stoppingDistance = v;
            agents.push_back(a);
        }
    });
    for (NavAgent* a : agents) a->setDestination(Vec3(9, 0, 9));
    for (int i = 0; i < 64 * 5; ++i) {
        frames(1);
        // Nobody has to arrive. The check runs after each frame, so a single step off the mesh is
        // caught even if the agent would come back.
        for (NavAgent* a : agents) ASSERT_TRUE(walkable(a->transform().position())) << text::vec(a->transform().position());
    }
}

}  // namespace
