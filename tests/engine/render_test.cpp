/*
 * Covers the rendering components and the data they share: materials, meshes, textures, cameras,
 * lines and volume profiles. Most tests build a small scene through startWith, keep raw pointers
 * to the components made there, and then check results against values worked out by hand. A
 * recurring theme is shared versus own assets: asking a renderer or filter for its own material or
 * mesh makes a copy and installs it, while the shared accessors hand back whatever is currently
 * installed. Camera tests go through startCamera, which fixes the view so that projections come
 * out as round numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

constexpr float kEps = 1e-4f;

// Compares each component separately, so a failure names the axis that is off.
void expectNear(const Vec3& got, const Vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

Asset<Material> colored(const std::string& name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    return m;
}

class RenderTest : public support::EngineTest {};

// ---- materials -----------------------------------------------------------------------------------

TEST_F(RenderTest, OwnMaterialCopiesAreMadeOnceAndLeaveTheSharedOnesAlone) {
    auto red = colored("Red", {1, 0, 0, 1});
    auto blue = colored("Blue", {0, 0, 1, 1});
    Renderer *a = nullptr, *b = nullptr;
    startWith([&](Scene& s) {
        a = s.createObject("A")->addComponent<Renderer>();
        b = s.createObject("B")->addComponent<Renderer>();
        a->setSharedMaterials({red, blue});
        b->setSharedMaterial(red);
    });

    // This getter has a side effect: it replaces the renderer's first slot with a private copy.
    // Code that only wants to look should use sharedMaterial.
    Asset<Material> own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, red);
    EXPECT_EQ(own->color(), (Color{1, 0, 0, 1}));
    own->setColor({0, 1, 0, 1});
    own->enableKeyword("_EMISSION");
    EXPECT_EQ(red->color(), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(red->isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(a->material(), own);        // the same copy on later requests
    EXPECT_EQ(a->sharedMaterial(), own);  // and it is what the renderer now draws with
    EXPECT_EQ(b->sharedMaterial(), red);

    // The first slot already holds its own copy and is kept; only the second, still the shared
    // blue, is copied now.
    std::vector<Asset<Material>> list = a->materials();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], own);
    EXPECT_NE(list[1], blue);
    EXPECT_EQ(list[1]->color(), blue->color());
    EXPECT_EQ(a->materials(), list);

    // A list given back keeps its own copies and copies what is new.
    list[1] = blue;
    a->setMaterials(list);
    std::vector<Asset<Material>> again = a->materials();
    EXPECT_EQ(again[0], own);
    EXPECT_NE(again[1], blue);

    // With no material assigned there is nothing to copy, so the getters return null and an empty
    // list instead of creating a default.
    Renderer* empty = rt().createObject("Empty")->addComponent<Renderer>();
    EXPECT_EQ(empty->material(), nullptr);
    EXPECT_TRUE(empty->materials().empty());
}

TEST_F(RenderTest, PropertyBlocksOverrideWithoutTouchingTheMaterial) {
    Renderer* r = nullptr;
    startWith([&](Scene& s) {
        r = s.createObject("R")->addComponent<Renderer>();
        r->setSharedMaterial(colored("White", {1, 1, 1, 1}));
    });
    MaterialPropertyBlock block;
    r->getPropertyBlock(block);
    EXPECT_FALSE(r->hasPropertyBlock());
    // Reading a block from a renderer that has none neither attaches one nor falls back on the
    // material, so an unset colour is all zeros.
    EXPECT_EQ(block.getColor("_Color"), (Color{0, 0, 0, 0}));  // not the material's white
    block.setColor("_Color", {0.5f, 0.25f, 0, 1});
    block.setFloat("_Glow", 2.0f);
    r->setPropertyBlock(block);

    MaterialPropertyBlock read;
    r->getPropertyBlock(read);
    EXPECT_TRUE(r->hasPropertyBlock());
    EXPECT_EQ(read.getColor("_Color"), (Color{0.5f, 0.25f, 0, 1}));
    EXPECT_FLOAT_EQ(read.getFloat("_Glow"), 2.0f);
    EXPECT_FLOAT_EQ(read.getFloat("_Other"), 0.0f);
    // The override lives on the renderer alone; other users of the same material keep seeing
    // white.
    EXPECT_EQ(r->sharedMaterial()->color(), (Color{1, 1, 1, 1}));
}

// ---- meshes and bounds ---------------------------------------------------------------------------

Asset<Mesh> quad() {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};  // clockwise seen from -Z
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    return m;
}

TEST_F(RenderTest, MeshNormalsFollowTheWindingAndBoundsTheVertices) {
    Asset<Mesh> m = quad();
    m->triangles.insert(m->triangles.end(), {0, 1, 9});  // a bad index is skipped
    m->vertices.push_back({5, 5, 5});                     // a vertex no triangle uses
    m->recalculateNormals();
    ASSERT_EQ(m->normals.size(), 5u);
    // For the first triangle the edges from vertex 0 are (0, 1, 0) and (1, 1, 0), and their cross
    // product is (0, 0, -1), towards the viewer at -Z.
    for (int i = 0; i < 4; ++i) expectNear(m->normals[static_cast<std::size_t>(i)], {0, 0, -1});
    // With no triangle to contribute, the normal stays zero; normalising a zero sum would risk
    // NaN.
    expectNear(m->normals[4], {0, 0, 0});
    m->recalculateBounds();
    // Bounds take in each vertex, used or not, so the stray one at (5, 5, 5) stretches the box
    // from the origin to there.
    expectNear(m->bounds.center, {2.5f, 2.5f, 2.5f});
    expectNear(m->bounds.size(), {5, 5, 5});
}

TEST_F(RenderTest, FilterCopiesItsMeshOnFirstRequestOnly) {
    Asset<Mesh> shared = quad();
    MeshFilter *a = nullptr, *b = nullptr;
    startWith([&](Scene& s) {
        a = s.createObject("A")->addComponent<MeshFilter>();
        b = s.createObject("B")->addComponent<MeshFilter>();
        a->setSharedMesh(shared);
        b->setSharedMesh(shared);
    });
    // As with materials, the first request swaps a private copy into this filter, so edits to it
    // reach neither the shared mesh nor the other filter.
    Asset<Mesh> own = a->mesh();
    EXPECT_NE(own, shared);
    own->vertices[0] = {0, 0, 3};
    EXPECT_EQ(shared->vertices[0], Vec3(0, 0, 0));
    EXPECT_EQ(a->mesh(), own);
    EXPECT_EQ(a->sharedMesh(), own);
    EXPECT_EQ(b->sharedMesh(), shared);
}

TEST_F(RenderTest, RendererBoundsAreTheWorldBoxOfTheMeshBounds) {
    Renderer* r = nullptr;
    SceneObject* o = nullptr;
    startWith([&](Scene& s) {
        o = s.createObject("Box");
        auto m = std::make_shared<Mesh>();
        // The bounds are set by hand on a mesh without vertices, so the result can only come from
        // this box and the transform.
        m->bounds = Bounds(Vec3(0, 0, 1), Vec3(2, 2, 2));
        o->addComponent<MeshFilter>()->setSharedMesh(m);
        r = o->addComponent<Renderer>();
    });
    o->transform().setPosition({1, 2, 3});
    o->transform().setLocalScale({2, 1, 1});
    o->transform().setEulerAngles({0, 90, 0});
    Bounds b = r->bounds();
    // The local box (-1..1, -1..1, 0..2) is stretched along x, then turned so that x runs along -z.
    expectNear(b.center, {2, 2, 3});
    // The scaled size (4, 2, 2) swaps x and z in the quarter turn, giving (2, 2, 4). The centre
    // (0, 0, 1) turns to (1, 0, 0) and moves by (1, 2, 3) to (2, 2, 3).
    expectNear(b.size(), {2, 2, 4});
}

// ---- textures ------------------------------------------------------------------------------------

struct WrapCase {
    TextureWrapMode mode;
    int x, y;
    int expectX, expectY;
};

TEST_F(RenderTest, TexturePixelsOutsideTheTextureFollowTheWrapMode) {
    // The texture is 4 wide and 2 high. Repeat takes x = -5 to 3 and y = -3 to 1; a plain C++
    // remainder would give -1 for both, so negative coordinates need an extra wrap.
    const std::vector<WrapCase> cases = {
        {TextureWrapMode::Clamp, 2, 1, 2, 1},   {TextureWrapMode::Clamp, -1, 0, 0, 0},
        {TextureWrapMode::Clamp, 9, -4, 3, 0},  {TextureWrapMode::Clamp, 4, 2, 3, 1},
        {TextureWrapMode::Repeat, -1, 0, 3, 0}, {TextureWrapMode::Repeat, 4, 3, 0, 1},
        {TextureWrapMode::Repeat, -5, -3, 3, 1}, {TextureWrapMode::Repeat, 9, 4, 1, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // A fresh texture for each case, because the write at the end of the loop changes a texel.
        Texture2D tex(4, 2, false);
        tex.wrapMode = c.mode;
        // Each texel stores its own coordinates as red and green bytes, so a read reveals which
        // texel was hit.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) tex.setPixel(x, y, {x / 255.0f, y / 255.0f, 0, 1});
        Color got = tex.getPixel(c.x, c.y);
        EXPECT_EQ(Texture2D::toByte(got.r), c.expectX);
        EXPECT_EQ(Texture2D::toByte(got.g), c.expectY);
        // Writing goes to the same wrapped texel.
        tex.setPixel(c.x, c.y, {0, 0, 1, 1});
        EXPECT_FLOAT_EQ(tex.getPixel(c.expectX, c.expectY).b, 1.0f);
    }
}

TEST_F(RenderTest, TextureChannelsAreEightBitsRoundedToNearest) {
    struct Case {
        float in;
        int byte;
    };
    Texture2D tex(1, 1);
    // Values are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128,
    // 0.998 gives 254.49 and becomes 254, and 0.999 gives 254.745 and becomes 255.
    for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 128}, Case{0.2f, 51}, Case{0.998f, 254}, Case{0.999f, 255},
                          Case{1.2f, 255}, Case{-0.1f, 0}, Case{0.6f / 255.0f, 1}, Case{0.4f / 255.0f, 0}}) {
        SCOPED_TRACE(c.in);
        tex.setPixel(0, 0, {c.in, c.in, c.in, c.in});
        EXPECT_EQ(tex.getPixels32().at(0)[0], c.byte);
        // Reads return the stored byte over 255, not the value written: 0.5 comes back as 128 /
        // 255, about 0.502.
        EXPECT_FLOAT_EQ(tex.getPixel(0, 0).g, c.byte / 255.0f);
    }
}

TEST_F(RenderTest, TextureBulkCopyChecksItsSizeAndApplyIsCounted) {
    Texture2D src(2, 2);
    src.setPixel(1, 0, {1, 0, 0, 1});
    src.setPixel(0, 1, {0, 0.5f, 0, 1});
    Texture2D dst(2, 2, TextureFormat::RGBA32, true);
    // A 2 × 2 texture with mipmaps has two levels, 2 × 2 and 1 × 1.
    EXPECT_EQ(dst.mipmapCount(), 2);
    EXPECT_TRUE(dst.setPixels(src.getPixels()));
    EXPECT_EQ(dst.getPixels32(), src.getPixels32());
    EXPECT_FALSE(dst.setPixels(std::vector<Color>(3)));
    EXPECT_EQ(countLogContaining("setPixels needs 4 colours, got 3", log::Level::Error), 1);
    // A list of the wrong length is refused as a whole, so the earlier contents survive.
    EXPECT_EQ(dst.getPixels32(), src.getPixels32());
    // Writing pixels does not count as applying them; only explicit apply calls raise the counter.
    EXPECT_EQ(dst.applyCount(), 0);
    dst.apply();
    dst.apply();
    EXPECT_EQ(dst.applyCount(), 2);
    auto mat = std::make_shared<Material>();
    auto tex = std::make_shared<Texture2D>(2, 2);
    mat->setTexture("DirtTexture", tex);
    EXPECT_EQ(mat->getTexture("DirtTexture"), tex);
    EXPECT_EQ(mat->getTexture("Other"), nullptr);
}

// ---- cameras -------------------------------------------------------------------------------------

class CameraTest : public RenderTest {
protected:
    // Null until startCamera has run, so each camera test calls that first.
    Camera* cam = nullptr;
    // At the origin looking along +Z; 90 degrees vertical, 200 × 100 pixels (aspect 2).
    void startCamera(Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
        // The pose is captured by value, so the callback holds its own copies and does not depend
        // on these parameters staying alive.
        startWith([&, position, euler](Scene& s) {
            SceneObject* o = s.createObject("Cam");
            o->transform().setPosition(position);
            o->transform().setEulerAngles(euler);
            cam = o->addComponent<Camera>();
            cam->fieldOfView = 90.0f;
            cam->pixelWidth = 200;
            cam->pixelHeight = 100;
            cam->nearClipPlane = 0.5f;
            cam->farClipPlane = 100.0f;
        });
    }
};

struct ProjectCase {
    const char* name;
    Vec3 world;
    Vec3 viewport;
};

TEST_F(CameraTest, WorldPointsProjectWithSignedDepthAndMirrorBehindTheCamera) {
    startCamera();
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    // At 90 degrees the half height equals the depth, and aspect 2 doubles the half width. At
    // depth 5 these are 5 and 10, so (5, 2.5, 5) maps to 0.5 + 5 / 20 = 0.75 and 0.5 + 2.5 / 10 =
    // 0.75. At depth -5 the division flips both offsets, giving 0.25.
    const std::vector<ProjectCase> cases = {
        {"centre", {0, 0, 5}, {0.5f, 0.5f, 5}},
        {"right edge", {10, 0, 5}, {1, 0.5f, 5}},
        {"top left corner", {-10, 5, 5}, {0, 1, 5}},
        {"in front", {5, 2.5f, 5}, {0.75f, 0.75f, 5}},
        {"behind, mirrored", {5, 2.5f, -5}, {0.25f, 0.25f, -5}},
        {"far outside", {30, -10, 5}, {2, -0.5f, 5}},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(cam->worldToViewportPoint(c.world), c.viewport);
        // Screen coordinates are the viewport ones times 200 and 100, with the depth left
        // unscaled. The looser tolerance allows for float error growing with that scale.
        expectNear(cam->worldToScreenPoint(c.world), {c.viewport.x * 200, c.viewport.y * 100, c.viewport.z}, 1e-2f);
    }
    // An explicit aspect takes the place of the 200 / 100 pixel ratio: the half width at depth 5
    // drops to 5, which puts x = 5 on the right edge.
    cam->setAspect(1.0f);
    expectNear(cam->worldToViewportPoint({5, 0, 5}), {1, 0.5f, 5});
}

TEST_F(CameraTest, ProjectionFollowsTheCameraPose) {
    startCamera({0, 0, -10}, {0, 90, 0});  // looking along +X
    expectNear(cam->worldToViewportPoint({5, 0, -10}), {0.5f, 0.5f, 5});
    // The point is 5 ahead and 5 to the right, so x is 0.5 + 5 / 20 = 0.75.
    expectNear(cam->worldToViewportPoint({5, 0, -15}), {0.75f, 0.5f, 5});  // -Z is on the camera's right
    expectNear(cam->worldToViewportPoint({-5, 0, -10}), {0.5f, 0.5f, -5});
}

TEST_F(CameraTest, ScreenRaysStartOnTheNearPlaneAndPassThroughTheProjectedPoint) {
    // An offset, tilted and turned camera, so that a swapped axis or a missing translation cannot
    // cancel out.
    startCamera({1, 2, 3}, {10, 30, 0});
    for (Vec3 p : {Vec3(1, 2, 13), Vec3(4, 0, 9), Vec3(-2, 5, 12)}) {
        Vec3 screen = cam->worldToScreenPoint(p);
        Ray ray = cam->screenPointToRay(screen);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, kEps);
        Vec3 toPoint = p - ray.origin;
        // The dot product is the distance along the ray only because the direction has unit
        // length. ray.point(along) is then the closest point on the line, so matching p proves
        // that the ray passes through it.
        float along = glm::dot(toPoint, ray.direction);
        expectNear(ray.point(along), p, 1e-3f);
        // In camera space the origin's z is its depth, which must equal the near distance of 0.5
        // rather than 0, the camera's own position.
        Vec3 local = cam->transform().inverseTransformPoint(ray.origin);
        EXPECT_NEAR(local.z, cam->nearClipPlane, kEps);
    }
    // Pixel (100, 50) is the middle of the 200 × 100 view.
    Ray centre = cam->screenPointToRay({100, 50, 0});
    expectNear(centre.direction, cam->transform().forward());
}

struct BoxCase {
    const char* name;
    Vec3 center;
    Vec3 size;
    bool visible;
};

TEST_F(CameraTest, FrustumBoxTestKeepsBoxesInsideOrCrossingThePlanes) {
    startCamera();
    cam->setAspect(1.0f);  // half width = depth
    auto planes = cam->frustumPlanes();
    for (const Plane& p : planes) EXPECT_GT(p.signedDistance({0, 0, 10}), 0.0f);  // normals point inwards
    // At depth 10 the right side lies at x = 10. The crossing box spans 9.9 to 10.9 and is kept,
    // while the one starting at 11.5 is not. The last box has all its corners outside the view yet
    // must count as visible, so testing corners alone would not do.
    const std::vector<BoxCase> cases = {
        {"inside", {0, 0, 10}, {1, 1, 1}, true},
        {"beyond the right side", {12, 0, 10}, {1, 1, 1}, false},
        {"crossing the right side", {10.4f, 0, 10}, {1, 1, 1}, true},
        {"above", {0, 12, 10}, {1, 1, 1}, false},
        {"behind", {0, 0, -5}, {1, 1, 1}, false},
        {"crossing the near plane", {0, 0, 0}, {2, 2, 2}, true},
        {"before the near plane", {0, 0, 0.2f}, {0.2f, 0.2f, 0.2f}, false},
        {"beyond the far plane", {0, 0, 150}, {10, 10, 10}, false},
        {"around the whole view", {0, 0, 50}, {500, 500, 500}, true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testPlanesAABB(planes, Bounds(c.center, c.size)), c.visible);
    }
    // The planes move with the camera.
    cam->transform().setEulerAngles({0, 180, 0});
    // The planes are computed from the pose at the time of the call, so they must be fetched again
    // after the camera turns; the array taken earlier still describes the old view.
    EXPECT_FALSE(testPlanesAABB(calculateFrustumPlanes(*cam), Bounds({0, 0, 10}, {1, 1, 1})));
    EXPECT_TRUE(testPlanesAABB(calculateFrustumPlanes(*cam), Bounds({0, 0, -10}, {1, 1, 1})));
}

TEST_F(RenderTest, MainCameraIsTheFirstEnabledActiveOneMarkedAsMain) {
    Camera *plain = nullptr, *tagged = nullptr, *flagged = nullptr;
    startWith([&](Scene& s) {
        plain = s.createObject("Plain")->addComponent<Camera>();
        SceneObject* t = s.createObject("Tagged");
        t->setTag("MainCamera");
        tagged = t->addComponent<Camera>();
        flagged = s.createObject("Flagged")->addComponent<Camera>();
        flagged->isMain = true;
    });
    // The plain camera was created first but has neither the tag nor the flag. Of the two that
    // qualify, the earlier one wins.
    EXPECT_EQ(Camera::main(), tagged);
    tagged->setEnabled(false);
    EXPECT_EQ(Camera::main(), flagged);
    // Enabled again before its object is deactivated, so that the next check depends on the
    // inactive object alone.
    tagged->setEnabled(true);
    tagged->sceneObject().setActive(false);
    EXPECT_EQ(Camera::main(), flagged);
    flagged->isMain = false;
    // The plain camera is still enabled and active, yet it is not used as a fallback.
    EXPECT_EQ(Camera::main(), nullptr);
    (void)plain;
}

TEST_F(RenderTest, LinePositionsAreCheckedAndBoundTheirBox) {
    LineRenderer* line = nullptr;
    startWith([&](Scene& s) { line = s.createObject("Line")->addComponent<LineRenderer>(); });
    line->setPositionCount(2);
    line->setPosition(0, {0, 1, 0});
    line->setPosition(1, {4, 3, -2});
    // With two positions the valid indices are 0 and 1. This write is logged as an error and
    // dropped; it does not grow the line.
    line->setPosition(2, {9, 9, 9});
    EXPECT_EQ(countLogContaining("Line position index 2 is out of range (2 positions)", log::Level::Error), 1);
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->getPosition(1), Vec3(4, 3, -2));
    // An out-of-range read gives the zero vector, which a caller cannot tell from a real point at
    // the origin.
    EXPECT_EQ(line->getPosition(5), Vec3(0.0f));
    Bounds b = line->bounds();
    // The box takes the smallest and largest value per axis: x 0..4, y 1..3, z -2..0. The rejected
    // (9, 9, 9) must not show up in it.
    expectNear(b.min(), {0, 1, -2});
    expectNear(b.max(), {4, 3, 0});
}

TEST_F(RenderTest, VolumeProfileOverridesAreFoundByKind) {
    Volume* v = nullptr;
    startWith([&](Scene& s) { v = s.createObject("Global Volume")->addComponent<Volume>(); });
    // A lookup never creates an override; null means that the profile has none of that kind.
    EXPECT_EQ(v->profile.tryGet<ColorAdjustments>(), nullptr);
    ColorAdjustments* ca = v->profile.add<ColorAdjustments>();
    ca->postExposure = -3.0f;
    // Adding a kind that is already there returns the existing override, so the exposure set above
    // is not reset to its default.
    EXPECT_EQ(v->profile.add<ColorAdjustments>(), ca);
    ASSERT_NE(v->profile.tryGet<ColorAdjustments>(), nullptr);
    EXPECT_FLOAT_EQ(v->profile.tryGet<ColorAdjustments>()->postExposure, -3.0f);
}

}  // namespace
