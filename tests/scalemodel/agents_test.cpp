// Wandering agents: on the navigation mesh, and inside a rectangle of the parent's space.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.hpp"
#include "engine/navigation.hpp"
#include "fixture.hpp"
#include "scalemodel/AgenteAleatorio.hpp"
#include "scalemodel/MovimientoAleatorioLocal.hpp"

using namespace engine;

namespace {

// Checks two kinds of random wandering by stepping a running engine frame by frame at 1/64 s.
// Wandering puts an agent on a flat mesh, whose rectangle is built here from two opposite corners
// at height 0, and watches its destination change on arrival or when time runs out. LocalWandering
// places an object under a parent away from the world's origin and follows its local position.
// Goals are random, so the tests check bounds, timing and heading instead of exact routes.
NavMeshPolygon rect(float x0, float z0, float x1, float z1) {
    return {{Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1)}, 0};
}

class Wandering : public support::EngineTest {
protected:
    // A 40 x 40 floor with an agent in its middle.
    NavAgent* agentOnFloor(float speed, float range, float interval, bool withAgent = true) {
        // Stays null, and is returned so, when withAgent is false.
        NavAgent* found = nullptr;
        startWith([&](Scene& s) {
            s.createObject("Floor")->addComponent<NavMeshSurface>()->polygons = {rect(-20, -20, 20, 20)};
            SceneObject* o = s.createObject("Visitante");
            if (withAgent) {
                found = o->addComponent<NavAgent>();
                found->speed = speed;
            }
            auto* w = o->addComponent<AgenteAleatorio>();
            w->rangoMovimiento = range;
            w->tiempoEntreMovimientos = interval;
        });
        return found;
    }
    // Frames until the agent's destination changes (at most `limit`).
    int framesToNextPoint(NavAgent& a, int limit) {
        // A pick is noticed only through a changed destination; if none changes within the limit,
        // the result is -1.
        const Vec3 d = a.destination();
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (a.destination() != d) return i;
        }
        return -1;
    }
};

TEST_F(Wandering, AnAgentThatArrivesGetsItsNextPointAtOnce) {
    // With 100 s between picks, a new point within the first seconds can come only from arriving.
    NavAgent* a = agentOnFloor(6.0f, 1.0f, 100.0f);
    frames(1);
    const Vec3 first = a->destination();
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::samplePosition(first, hit, 1e-4f)) << "the point lies on the mesh";
    EXPECT_LE(glm::distance(first, Vec3(0.0f)), 2.0f + 1e-4f);
    // Walking until it is within 0.5, then the very next frame a new point.
    int framesOn = 0;
    // Written as a negated "less than" so that a NaN distance keeps the loop going until the cap
    // of 640 frames, 10 s, where the assertion below fails.
    while (!(a->remainingDistance() < AgenteAleatorio::kArrivalDistance) && framesOn < 640) {
        frames(1);
        ++framesOn;
    }
    ASSERT_LT(framesOn, 640);
    frames(1);
    EXPECT_NE(a->destination(), first);
    EXPECT_LT(rt().time(), 3.0) << "well before the forced pick";
}

TEST_F(Wandering, AnAgentStillOnItsWayGetsANewPointWhenTheTimeIsUp) {
    // At 0.01 units per second the agent covers 0.03 in 3 s, so the countdown and not the walk
    // brings on the next point.
    NavAgent* a = agentOnFloor(0.01f, 10.0f, 3.0f);
    frames(1);  // start (frame 1): the first point, the countdown at 3 s
    // The countdown loses 1/64 s per frame from frame 1 on: 192 frames reach 0.
    EXPECT_EQ(framesToNextPoint(*a, 400), 191);
    EXPECT_DOUBLE_EQ(rt().time(), 3.0);
    // A full 3 x 64 = 192 frames this time; the first count was one less because the starting
    // frame had already used up one step.
    EXPECT_EQ(framesToNextPoint(*a, 400), 192) << "the countdown restarts at every pick";
}

TEST_F(Wandering, NoTimeBetweenMovesGivesANewPointEveryFrame) {
    NavAgent* a = agentOnFloor(3.5f, 10.0f, 0.0f);
    frames(1);
    int changes = 0;
    // The comparison adds 1 for each frame that brought a new destination, so 20 means not one was
    // missed.
    for (int i = 0; i < 20; ++i) changes += framesToNextPoint(*a, 1) == 1;
    EXPECT_EQ(changes, 20);
}

TEST_F(Wandering, WithoutANavigationAgentNothingHappens) {
    // The returned pointer is null here, so the object is looked up by name below.
    agentOnFloor(0.0f, 10.0f, 0.0f, false);
    runFor(2.0);
    SceneObject* o = rt().find("Visitante");
    EXPECT_EQ(o->transform().position(), Vec3(0.0f));
    // One line in 2 s, 128 frames: the notice is not repeated every frame.
    EXPECT_EQ(countLog("AgenteAleatorio: no navigation agent on this object; it stays idle", log::Level::Debug), 1);
}

TEST_F(Wandering, AgentsStayOnTheMeshForTenMinutes) {
    NavAgent* a = agentOnFloor(3.5f, 10.0f, 3.0f);
    float travelled = 0.0f;
    Vec3 last = a->transform().position();
    // 64 x 600 = 38,400 frames, checked one by one, since a brief step off the mesh would not show
    // at the end.
    for (int i = 0; i < 64 * 600; ++i) {
        frames(1);
        const Vec3 p = a->transform().position();
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::samplePosition(p, hit, 1e-3f)) << text::vec(p) << " at " << rt().time();
        travelled += glm::distance(p, last);
        last = p;
    }
    // An average of 1 unit per second, well under the speed of 3.5, leaves room for turns and
    // short hops but not for a stuck agent.
    EXPECT_GT(travelled, 600.0f) << "it kept moving";
}

// ---- wandering inside a rectangle ------------------------------------------------------------------

class LocalWandering : public support::EngineTest {
protected:
    MovimientoAleatorioLocal* wanderer(Vec3 local, float rangoX, float rangoZ, Vec3 parentEuler = Vec3(0.0f)) {
        MovimientoAleatorioLocal* w = nullptr;
        startWith([&](Scene& s) {
            SceneObject* area = s.createObject("Zona");
            // Far from the world's origin, so that mixing up local and world coordinates would
            // break the bounds at once.
            area->transform().setPosition(Vec3(100, 2, 100));
            area->transform().setEulerAngles(parentEuler);
            SceneObject* o = s.createObject("Pez", area);
            o->transform().setLocalPosition(local);
            w = o->addComponent<MovimientoAleatorioLocal>();
            w->rangoX = rangoX;
            w->rangoZ = rangoZ;
        });
        return w;
    }
};

TEST_F(LocalWandering, GlidesBetweenGoalsInsideTheRectangleRestingASecondAtEach) {
    MovimientoAleatorioLocal* w = wanderer(Vec3(0, 0.5f, 0), 3.0f, 1.0f);
    Transform& t = w->transform();
    std::vector<double> stops, starts;
    Vec3 last = t.localPosition();
    // Starting as "moving" makes the first recorded event a stop, so stops[i] and starts[i] belong
    // to the same rest.
    bool moving = true;
    for (int i = 0; i < 64 * 60; ++i) {
        frames(1);
        const Vec3 p = t.localPosition();
        ASSERT_LE(std::abs(p.x), 3.0f + 1e-5f);
        ASSERT_LE(std::abs(p.z), 1.0f + 1e-5f);
        ASSERT_FLOAT_EQ(p.y, 0.5f) << "never changes its height";
        // One frame at 2 units per second is 2/64 = 0.03125, so a larger step would be a jump.
        ASSERT_LE(glm::distance(p, last), 2.0f / 64.0f + 1e-5f);
        const bool now = p != last;
        if (moving && !now) stops.push_back(rt().time());
        if (!moving && now) starts.push_back(rt().time());
        moving = now;
        last = p;
    }
    ASSERT_GE(stops.size(), 5u);
    // Leaves out the last stop, whose rest may still be going on when the minute ends.
    for (std::size_t i = 0; i + 1 < stops.size() && i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - stops[i], 1.0, 1.0 / 64 + 1e-9) << "rest " << i;
}

TEST_F(LocalWandering, OutsideItsRectangleItWalksInAndFacesTheWayItGoes) {
    // rangoZ 0: every goal lies on the parent's X axis, to the wanderer's +X.
    MovimientoAleatorioLocal* w = wanderer(Vec3(-40, 0, 0), 5.0f, 0.0f);
    // 5 s at 2 units per second is 10 units, from -40 to -30; the nearest possible goal, at -5, is
    // still far off.
    runFor(5.0);
    Transform& t = w->transform();
    EXPECT_NEAR(t.localPosition().x, -30.0f, 1e-3f);
    EXPECT_GT(t.forward().x, 0.9999f);
    // From -30 even the farthest goal, at +5, is 35 units away, and 30 s allow 60.
    runFor(30.0);
    EXPECT_LE(std::abs(t.localPosition().x), 5.0f + 1e-5f);
    EXPECT_FLOAT_EQ(t.localPosition().z, 0.0f);
}

TEST_F(LocalWandering, NoWidthAlongXKeepsItOnTheParentsZAxis) {
    MovimientoAleatorioLocal* w = wanderer(Vec3(2, 0, 1), 0.0f, 5.0f);
    runFor(3.0);
    Transform& t = w->transform();
    // Goals have x = 0; arrival counts within 0.1 of them, so the line is reached within that.
    for (int i = 0; i < 64 * 30; ++i) {
        frames(1);
        // Skips the way in from x = 2: the farthest first goal is about 6.3 units off, a little
        // over 3 s of walking.
        if (i > 64 * 5) {
            ASSERT_NEAR(t.localPosition().x, 0.0f, 0.1f);
        }
    }
}

TEST_F(LocalWandering, UnderARotatedParentItStillFacesTheWayItMoves) {
    MovimientoAleatorioLocal* w = wanderer(Vec3(-40, 0, 0), 5.0f, 0.0f, Vec3(0, 90, 0));
    runFor(5.0);
    Transform& t = w->transform();
    // The parent is turned, so its X axis is no longer the world's; the expected heading is its
    // local +X carried into world space.
    const Vec3 worldHeading = t.parent()->transformDirection(Vec3(1, 0, 0));
    EXPECT_GT(glm::dot(t.forward(), worldHeading), 0.9999f);
}

TEST_F(LocalWandering, AnArrivalDistanceOfZeroStillCountsTheGoalAsReached) {
    // The approach lands exactly on the goal, so a designer's 0 means "on the spot".
    MovimientoAleatorioLocal* w = wanderer(Vec3(0, 0, 0), 3.0f, 1.0f);
    w->distanciaMinima = 0.0f;
    // Time enough to reach the first goal, as no two points of the 6 x 2 rectangle are more than
    // about 6.3 units apart.
    runFor(10.0);
    const Vec3 before = w->transform().localPosition();
    runFor(20.0);
    EXPECT_NE(w->transform().localPosition(), before) << "it rested and went on to a new goal";
}

TEST_F(LocalWandering, DegenerateNumbersNeverGiveNonFiniteOrRunawayPositions) {
    for (float v : {NAN, INFINITY, -2.0f}) {
        // Each value gets a fresh runtime, and the old one is destroyed before its successor is
        // created, so the two never overlap.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        MovimientoAleatorioLocal* w = wanderer(Vec3(1, 0, 1), v, v);
        w->velocidadMovimiento = v;
        w->velocidadRotacion = v;
        runFor(10.0);
        const Vec3 p = w->transform().localPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << v;
        // The start (1, 0, 1) has length 1.41, so the limit of 2 leaves little room to drift. A
        // NaN in any coordinate, y included, fails the comparison too.
        EXPECT_LE(glm::length(p), 2.0f) << v;
    }
}

}  // namespace
