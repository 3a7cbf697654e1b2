/*
 * Exercises typed access to component fields by name, using a hinge limit as the target and a
 * light as an unrelated component. A handle is looked up from a type, a name, an access level and
 * a value type, and a mismatch in one of them gives a handle that tests false. Reads return an
 * optional and writes a bool, so misuse is reported by the result.
 */
#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/reflection.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

class Reflection : public support::EngineTest {};

TEST_F(Reflection, AHandleReadsAndWritesAFieldByNameAccessAndType) {
    HingeRotationLimit* hinge = nullptr;
    Light* light = nullptr;
    startWith([&](Scene& s) {
        hinge = s.createObject("Bisagra")->addComponent<HingeRotationLimit>();
        light = s.createObject("Luz")->addComponent<Light>();
    });
    auto lastAngle = FieldHandle<float>::nonPublic(hinge->type(), "lastAngle");
    ASSERT_TRUE(lastAngle);
    EXPECT_FALSE(lastAngle.info()->isPublic);
    hinge->transform().setLocalEulerAngles(Vec3(30, 0, 0));
    // The component stores the angle itself while the frame runs, so the private field follows the
    // 30 degree turn only after this call.
    frames(1);
    EXPECT_NEAR(lastAngle.get(*hinge).value(), 30.0f, 1e-3f);
    EXPECT_TRUE(lastAngle.set(*hinge, 7.0f));
    EXPECT_EQ(lastAngle.get(*hinge), 7.0f);

    // A component of another kind is never read through the handle.
    EXPECT_FALSE(lastAngle.get(*light).has_value());
    EXPECT_FALSE(lastAngle.set(*light, 1.0f));

    struct Miss {
        const char* what;
        FieldHandle<float> handle;
    };
    const Miss misses[] = {
        {"a public field asked for as private", FieldHandle<float>::nonPublic(hinge->type(), "lowerLimit")},
        {"a private field asked for as public", FieldHandle<float>::find(hinge->type(), "lastAngle", FieldAccess::Public)},
        {"an unknown name", FieldHandle<float>::nonPublic(hinge->type(), "currentAngle")},
    };
    for (const Miss& m : misses) {
        EXPECT_FALSE(m.handle) << m.what;
        // Reading through a failed handle must give an empty optional, not crash.
        EXPECT_FALSE(m.handle.get(*hinge).has_value()) << m.what;
    }
    EXPECT_FALSE(FieldHandle<int>::nonPublic(hinge->type(), "lastAngle")) << "another value type";
    EXPECT_TRUE(FieldHandle<float>::find(hinge->type(), "lowerLimit", FieldAccess::Public));
}

}  // namespace
