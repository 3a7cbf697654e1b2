/*
 * Exercises scene objects and their components in a running runtime: parenting, lookups, tags,
 * cloning, prefabs, the type registry and references. Each test starts a scene through startWith,
 * acts on the runtime, then checks the returned objects or the trace that Probe components write.
 * That trace is shared by the whole process, so the fixture's constructor empties it, and a test
 * that watches a single operation clears it again just before.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

class Objects : public support::EngineTest {
protected:
    Objects() { trace().clear(); }
};

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Objects, SetParentKeepsOrResetsTheWorldPose) {
    SceneObject *p = nullptr, *c = nullptr;
    startWith([&](Scene& s) {
        p = s.createObject("P");
        c = s.createObject("C");
    });
    p->transform().setPosition({1, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale({2, 2, 2});
    c->transform().setPosition({1, 0, 2});
    // With true the world pose is kept and the local one is worked out. The child lies 2 along
    // world +Z from the parent; a parent turned 90 degrees about Y sees that as 2 along its own
    // -X, and its scale of 2 halves it to -1.
    c->transform().setParent(&p->transform(), true);
    expectNear(c->transform().position(), {1, 0, 2});
    expectNear(c->transform().localPosition(), {-1, 0, 0});
    expectNear(c->transform().lossyScale(), {1, 1, 1});
    // With false the local pose is kept instead, so the local (-1, 0, 0) becomes the world
    // position once there is no parent.
    c->transform().setParent(nullptr, false);
    expectNear(c->transform().position(), {-1, 0, 0});
    EXPECT_EQ(c->scene(), p->scene());
    expectNear(p->transform().forward(), {1, 0, 0});
    expectNear(p->transform().inverseTransformPoint(p->transform().transformPoint({3, 4, 5})), {3, 4, 5});
}

TEST_F(Objects, LookupsCoverScenesInLoadOrderThenPersistent) {
    scene("Second", [](Scene& s) { probe::addProbe(s.createObject("Shared"), "second"); });
    startWith([&](Scene& s) {
        auto* keep = s.createObject("Keeper");
        probe::addProbe(keep, "persistent");
        keep->runtime().markPersistent(*keep);
        auto* off = s.createObject("Shared");
        off->setActive(false);
        probe::addProbe(off, "inactive");
    });
    rt().loadScene("Second", LoadMode::Additive);
    frames(1);
    // The first scene has a "Shared" too, but it is inactive and find() passes over it.
    EXPECT_EQ(rt().find("Shared")->getComponent<Probe>()->label, "second");
    EXPECT_EQ(rt().findObjectOfType<Probe>()->label, "second");
    // Counting inactive objects, the first loaded scene wins again.
    EXPECT_EQ(rt().findObjectOfType<Probe>(true)->label, "inactive");
    auto all = rt().findObjectsOfType<Probe>(true);
    ASSERT_EQ(all.size(), 3u);
    // Keeper was created first, yet it comes last because marking it persistent puts it behind the
    // objects of the loaded scenes.
    EXPECT_EQ(all[2]->label, "persistent");
    EXPECT_TRUE(rt().find("Keeper")->persistent());
}

TEST_F(Objects, UndeclaredTagIsRefused) {
    SceneObject* o = nullptr;
    startWith([&](Scene& s) { o = s.createObject("O"); });
    o->setTag("Player");
    o->setTag("Nonsense");
    // A refused tag leaves the earlier one in place.
    EXPECT_EQ(o->tag(), "Player");
    EXPECT_TRUE(logged("Tag: Nonsense is not defined."));
    EXPECT_EQ(rt().findWithTag("Player"), o);
}

TEST_F(Objects, InstantiateCopiesFieldsRemapsInnerReferencesAndWakesBeforeReturning) {
    SceneObject *tmpl = nullptr, *outside = nullptr;
    startWith([&](Scene& s) {
        outside = s.createObject("Outside");
        tmpl = s.createObject("Tmpl");
        auto* child = s.createObject("Child", tmpl);
        auto* root = probe::addProbe(tmpl, "root");
        auto* inner = probe::addProbe(child, "inner");
        // Two references stay inside the tree and must lead to the copies; the third leads out of
        // it and must still reach the original.
        root->target = Ref<SceneObject>(child);
        root->peer = Ref<Probe>(inner);
        inner->target = Ref<SceneObject>(outside);
        root->counter = 7;
    });
    trace().clear();
    SceneObject* copy = rt().instantiate(*tmpl, Vec3(5, 0, 0));
    ASSERT_NE(copy, nullptr);
    // Depth first: the root is awake and enabled before its child is touched.
    EXPECT_EQ(trace(), (std::vector<std::string>{"root.awake", "root.enable", "inner.awake", "inner.enable"}));
    auto* root = copy->getComponent<Probe>();
    SceneObject* childCopy = copy->findChild("Child");
    ASSERT_NE(childCopy, nullptr);
    EXPECT_EQ(root->counter, 7);
    EXPECT_EQ(root->target.get(), childCopy);
    EXPECT_EQ(root->peer.get(), childCopy->getComponent<Probe>());
    EXPECT_EQ(childCopy->getComponent<Probe>()->target.get(), outside);  // outside the tree: kept
    expectNear(copy->transform().position(), {5, 0, 0});

    tmpl->setActive(false);
    // Cleared after the deactivation, so that only calls made for the copy could appear.
    trace().clear();
    SceneObject* asleep = rt().instantiate(*tmpl);
    EXPECT_FALSE(asleep->activeSelf());
    EXPECT_TRUE(trace().empty());
}

TEST_F(Objects, PrefabsAreNeverWokenNorFound) {
    startWith([](Scene&) {});
    SceneObject* prefab = rt().createPrefab("Bubble");
    probe::addProbe(prefab, "prefab");
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(rt().find("Bubble"), nullptr);
    SceneObject* copy = rt().instantiate(*prefab);
    // A prefab is in no scene that find() searches, but its copy lands in the active scene.
    EXPECT_EQ(copy->scene(), rt().activeScene());
    EXPECT_EQ(trace(), (std::vector<std::string>{"prefab.awake", "prefab.enable"}));
}

TEST_F(Objects, RegistryCallsByNameAndReadsFields) {
    Probe* p = nullptr;
    startWith([&](Scene& s) { p = probe::addProbe(s.createObject("O"), "o"); });
    const OperationInfo* add = p->type().findOperation("Add", ArgKind::Int);
    ASSERT_NE(add, nullptr);
    add->call(*p, Arg::of(4));
    EXPECT_EQ(p->counter, 4);
    auto fields = p->type().allFields();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0]->name, "label");
    const FieldInfo* f = p->type().findField("counter");
    ASSERT_NE(f, nullptr);
    // The type has to be settled before the cast below, since address() gives an untyped pointer.
    ASSERT_EQ(f->type, std::type_index(typeid(int)));
    EXPECT_EQ(*static_cast<int*>(f->address(*p)), 4);
    EXPECT_EQ(findType("Probe"), &Probe::staticType());
}

TEST_F(Objects, RefsAreNullOnceDestroyedAndInAnotherRuntime) {
    Probe* p = nullptr;
    startWith([&](Scene& s) { p = probe::addProbe(s.createObject("O"), "o"); });
    Ref<Probe> ref(p);
    EXPECT_TRUE(ref);
    // Ends the whole runtime while the reference lives on; it must then read as null, and going
    // through it must throw instead of reaching freed memory.
    rt_.reset();
    EXPECT_FALSE(ref);
    EXPECT_THROW(ref->Count(), MissingReference);
}

}  // namespace
