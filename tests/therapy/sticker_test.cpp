#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "therapy/MeshSticker.hpp"
#include "therapy/StickerProjector.hpp"
#include "therapy_support.hpp"

using namespace engine;

namespace {

constexpr float kOffset = 0.001f;

void expectNear(const Vec3& got, const Vec3& want, const char* what, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

class Sticker : public therapytest::TherapyTest {
protected:
    MeshSticker* sticker = nullptr;
    Asset<Mesh> flat;
    SceneObject* surface = nullptr;

    // A flat sticker in its own XY plane: a square of four vertices near the middle, one vertex
    // far to the side with nothing beneath it, and one that starts inside the surface.
    static Asset<Mesh> stickerMesh() {
        auto m = std::make_shared<Mesh>();
        m->name = "Parche";
        m->vertices = {{-0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}, {3, 0, 0}, {0, 0, 0.3f}};
        m->triangles = {0, 1, 2, 0, 2, 3};
        m->recalculateNormals();
        m->recalculateBounds();
        return m;
    }
    // A round surface: a sphere of radius 1 whose near side lies at z = 0.2 in front of the sticker.
    void boot(const std::function<void(Transform&)>& place = {}) {
        fresh([&](Scene& s) {
            surface = s.createObject("Brazo");
            surface->addComponent<SphereCollider>()->radius = 1.0f;
            surface->transform().setPosition(Vec3(0, 0, 1.2f));
            SceneObject* o = s.createObject("Parche");
            flat = stickerMesh();
            sticker = o->addComponent<MeshSticker>();
            o->getComponent<MeshFilter>()->setSharedMesh(flat);
            if (place) place(o->transform());
        });
        frames(1);
    }
    const std::vector<Vec3>& vertices() const { return sticker->getComponent<MeshFilter>()->sharedMesh()->vertices; }
    // Where the round surface lies beneath a point of the sticker's plane (along +z), lifted.
    static Vec3 onSphere(float x, float y, const Vec3& centre = Vec3(0, 0, 1.2f)) {
        Vec3 hit(x, y, centre.z - std::sqrt(1.0f - x * x - y * y));
        return hit + glm::normalize(hit - centre) * kOffset;
    }
};

TEST_F(Sticker, VerticesArePulledOntoTheSurfaceBeneathAndTheRestStay) {
    boot();
    const auto& v = vertices();
    ASSERT_EQ(v.size(), 6u);
    expectNear(v[0], onSphere(-0.2f, -0.2f), "corner");
    expectNear(v[2], onSphere(0.2f, 0.2f), "opposite corner");
    expectNear(v[4], Vec3(3, 0, 0), "nothing beneath: unchanged");
    expectNear(v[5], onSphere(0.0f, 0.0f), "inside the surface: pulled out onto it");
    // The filter's own copy was changed; the shared mesh is as it was.
    EXPECT_NE(sticker->getComponent<MeshFilter>()->sharedMesh(), flat);
    expectNear(flat->vertices[0], Vec3(-0.2f, -0.2f, 0), "shared mesh");
    const Mesh& own = *sticker->getComponent<MeshFilter>()->sharedMesh();
    EXPECT_NEAR(own.bounds.max().z, onSphere(0.2f, 0.2f).z, 1e-4f) << "bounds recomputed";
    EXPECT_LT(own.normals[0].z, -0.9f) << "normals recomputed for the bent square";
}

TEST_F(Sticker, ApplyingAgainAfterTheSurfaceMovedReprojectsOnlyTheVerticesThatHit) {
    boot();
    const Vec3 before4 = vertices()[4];
    surface->transform().setPosition(Vec3(0.0f, 0.0f, 1.5f));  // near side now at z = 0.5
    sticker->ApplySticker();
    const auto& v = vertices();
    expectNear(v[0], onSphere(-0.2f, -0.2f, Vec3(0, 0, 1.5f)), "re-projected from the start vertex");
    expectNear(v[4], before4, "still nothing beneath");
    surface->transform().setPosition(Vec3(0.0f, 0.0f, 4.0f));  // out of reach
    sticker->ApplySticker();
    expectNear(vertices()[0], onSphere(-0.2f, -0.2f, Vec3(0, 0, 1.5f)), "keeps the previous projection");
}

TEST_F(Sticker, ATurnedAndScaledStickerProjectsThroughItsFullTransform) {
    // Turned a quarter about y, its forward is world +x; scaled by 2 and moved so that its
    // vertex (0.2, 0.2, 0) lies at world (-1, 0.4, 1.2 - 0.4).
    boot([](Transform& t) {
        t.setPosition(Vec3(-1.0f, 0.0f, 1.2f));
        t.setRotation(math::fromEuler(Vec3(0, 90, 0)));
        t.setLocalScale(Vec3(2.0f));
    });
    const Transform& t = sticker->transform();
    const Vec3 world = t.transformPoint(vertices()[2]);
    // The sphere seen from the sticker's side: along +x from x = -1 at (y, z) = (0.4, 0.8).
    const float y = 0.4f, dz = 0.8f - 1.2f;
    Vec3 hit(-std::sqrt(1.0f - y * y - dz * dz), y, 0.8f);
    expectNear(world, hit + glm::normalize(hit - Vec3(0, 0, 1.2f)) * kOffset, "vertex 2 in world space");
    // The rays are rayDistance long whatever the scale: the far vertex at 6 world units stays.
    expectNear(vertices()[4], Vec3(3, 0, 0), "far vertex");
}

TEST_F(Sticker, OnlyTheMaskedLayersAreHit) {
    boot();
    surface->transform().setPosition(Vec3(0.0f, 0.0f, 1.5f));
    surface->setLayer(8);
    sticker->layerMask = ~(1 << 8);
    sticker->ApplySticker();
    expectNear(vertices()[0], onSphere(-0.2f, -0.2f), "layer 8 is not hit: the projection stays");
    sticker->layerMask = 1 << 8;
    sticker->ApplySticker();
    expectNear(vertices()[0], onSphere(-0.2f, -0.2f, Vec3(0, 0, 1.5f)), "layer 8 is hit");
}

TEST_F(Sticker, WithoutAMeshItDoesNothing) {
    fresh([&](Scene& s) { sticker = s.createObject("Parche")->addComponent<MeshSticker>(); });
    frames(1);
    sticker->ApplySticker();
    EXPECT_EQ(sticker->getComponent<MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Sticker, AZeroDirectionHitsNothing) {
    boot();
    sticker->rayDirection = Vec3(0.0f);
    surface->transform().setPosition(Vec3(0.0f, 0.0f, 1.5f));
    sticker->ApplySticker();
    expectNear(vertices()[0], onSphere(-0.2f, -0.2f), "kept");
}

class Projector : public therapytest::TherapyTest {};

TEST_F(Projector, WritesTheSpherePositionRadiusAndStrengthOnTheSharedMaterial) {
    StickerProjector* projector = nullptr;
    Transform* sphere = nullptr;
    auto material = std::make_shared<Material>("Deformar");
    Renderer* a = nullptr;
    Renderer* b = nullptr;
    startWith([&](Scene& s) {
        sphere = &s.createObject("Esfera")->transform();
        sphere->setPosition(Vec3(1, 2, 3));
        a = s.createObject("ParcheA")->addComponent<Renderer>();
        b = s.createObject("ParcheB")->addComponent<Renderer>();
        a->setSharedMaterial(material);
        b->setSharedMaterial(material);
        projector = s.createObject("Proyector")->addComponent<StickerProjector>();
        projector->targetSphere = sphere;
        projector->stickerMaterial = material;
        projector->stickRadius = 0.25f;
        projector->deformStrength = 3.0f;
    });
    frames(1);
    EXPECT_EQ(material->getVector(StickerProjector::kTargetPosition), Vec4(1, 2, 3, 0));
    EXPECT_EQ(material->getFloat(StickerProjector::kStickRadius), 0.25f);
    EXPECT_EQ(material->getFloat(StickerProjector::kDeformStrength), 3.0f);
    sphere->setPosition(Vec3(-1, 0, 0));
    frames(1);
    EXPECT_EQ(a->sharedMaterial()->getVector("_TargetPosition"), Vec4(-1, 0, 0, 0));
    EXPECT_EQ(b->sharedMaterial()->getVector("_TargetPosition"), Vec4(-1, 0, 0, 0));

    // Without a sphere (or a material) nothing is written and nothing is said.
    projector->targetSphere = nullptr;
    sphere->setPosition(Vec3(5, 5, 5));
    auto other = std::make_shared<Material>("Otro");
    frames(1);
    projector->stickerMaterial = nullptr;
    projector->targetSphere = sphere;
    frames(1);
    EXPECT_EQ(material->getVector("_TargetPosition"), Vec4(-1, 0, 0, 0));
    EXPECT_FALSE(other->hasVector("_TargetPosition"));
    EXPECT_TRUE(logTexts(log::Level::Warning).empty());
}

}  // namespace

namespace {

// Degenerate numbers from scene data never hang the projection nor leave NaN in the mesh where
// the ray could not be cast.
TEST_F(Sticker, DegenerateRayNumbersLeaveTheVerticesWhereTheyWere) {
    struct Case {
        const char* what;
        float distance;
        engine::Vec3 direction;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{"NaN length", nan, {0, 0, 1}}, Case{"infinite length", inf, {0, 0, 1}},
                          Case{"negative length", -2.0f, {0, 0, 1}}, Case{"NaN direction", 2.0f, {nan, 0, 1}},
                          Case{"huge direction", 2.0f, {0, 0, 1e30f}}, Case{"NaN offset", 2.0f, {0, 0, 1}}}) {
        SCOPED_TRACE(c.what);
        boot();
        const std::vector<Vec3> before = vertices();
        sticker->rayDistance = c.distance;
        sticker->rayDirection = c.direction;
        if (std::string(c.what) == "NaN offset") sticker->offset = nan;
        surface->transform().setPosition(Vec3(0.0f, 0.0f, 1.5f));
        sticker->ApplySticker();
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Vec3& v = vertices()[i];
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
        }
        if (std::isinf(c.distance)) {
            EXPECT_EQ(vertices(), before) << "no ray could be cast";
        }
    }
}

}  // namespace
