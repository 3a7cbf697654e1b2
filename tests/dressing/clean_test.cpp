/*
 * Checks painting on a dirt mask with the mouse. While the button is held, the pointer is cast
 * through the camera onto a surface, the hit's texture coordinate picks a texel, and the brush is
 * multiplied into the green channel of a working copy of the mask. The fixture builds a camera, a
 * surface and an 8 x 8 mask, queues mouse input, and finds painted texels by comparing the working
 * copy with the untouched base. Queued input takes effect only when a frame runs, so each pointer
 * move or button change is followed by frames before results are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dressing/Clean.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// Width and height of the mask in texels. It is small enough for each test to list the exact
// texels it expects.
constexpr int kMask = 8;

Asset<Texture2D> filled(int w, int h, Color c, TextureWrapMode wrap = TextureWrapMode::Repeat) {
    auto t = std::make_shared<Texture2D>(w, h);
    t->wrapMode = wrap;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) t->setPixel(x, y, c);
    return t;
}

// A 1 x 1 quad at z = 0 facing a camera at z = -2, its texture coordinates running from (0, 0)
// at the bottom left to (1, 1) at the top right.
Asset<Mesh> quad(Vec2 uvScale = Vec2(1.0f)) {
    auto m = std::make_shared<Mesh>();
    // Vertices and texture coordinates share one order: bottom left, top left, top right, bottom
    // right. Changing one list alone would twist the mapping that pointAt() relies on.
    m->vertices = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    m->uv = {Vec2(0, 0) * uvScale, Vec2(0, 1) * uvScale, Vec2(1, 1) * uvScale, Vec2(1, 0) * uvScale};
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->recalculateBounds();
    return m;
}

class Dirt : public support::EngineTest {
protected:
    Clean* clean = nullptr;
    Camera* camera = nullptr;
    Asset<Texture2D> base;
    Asset<Texture2D> brush;
    Asset<Material> surface = std::make_shared<Material>("Sucio");
    // Green is full, so the green left after painting equals the product of the brush values. The
    // other channels differ from the 0, 0 and 1 that painting writes, so a texel counts as painted
    // even when a full brush leaves its green unchanged.
    const Color dirty{0.2f, 1.0f, 0.4f, 0.6f};

    // Tests fill this by position, as in `{Repeat, 0.0f, 1, false}`, so reordering the fields
    // would silently change what they set up.
    struct Options {
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        float brushGreen = 0.0f;
        int brushSize = 2;
        bool meshSurface = true;
        Vec2 uvScale{1.0f};
    };

    void boot(Options o) {
        base = filled(kMask, kMask, dirty, o.wrap);
        brush = filled(o.brushSize, o.brushSize, Color{1.0f, o.brushGreen, 1.0f, 1.0f});
        startWith([this, o](Scene& s) {
            auto* camObj = s.createObject("Camara");
            camObj->transform().setPosition(Vec3(0.0f, 0.0f, -2.0f));
            camera = camObj->addComponent<Camera>();
            auto* wall = s.createObject("Superficie");
            // Only the mesh collider provides texture coordinates at a hit; the box stands for a
            // surface without them.
            if (o.meshSurface) wall->addComponent<MeshCollider>()->sharedMesh = quad(o.uvScale);
            else wall->addComponent<BoxCollider>()->size = Vec3(1.0f, 1.0f, 0.1f);
            clean = s.createObject("Limpieza")->addComponent<Clean>();
            clean->_camera = Ref<Camera>(camera);
            clean->_dirtMaskBase = base;
            clean->_brush = brush;
            clean->_material = surface;
        });
        // One frame lets the component start, so the working mask exists before a test asks for
        // it.
        frames(1);
    }
    // The mouse over a texture coordinate of the quad.
    void pointAt(Vec2 uv) {
        // The quad is centred on the origin, so subtracting 0.5 turns a coordinate into a point on
        // it: (0.5, 0.5) is its middle. With a uvScale other than 1, `uv` is the fraction across
        // the quad, not the coordinate that is hit.
        Vec3 screen = camera->worldToScreenPoint(Vec3(uv.x - 0.5f, uv.y - 0.5f, 0.0f));
        Input::current().queueMousePosition(Vec2(screen.x, screen.y));
    }
    void hold(bool down) { Input::current().queueMouseButton(0, down); }
    // The texel's centre.
    static Vec2 texel(int x, int y) {
        // Aiming at the centre keeps small projection errors from landing on a neighbour: texel
        // (3, 5) is at (0.4375, 0.6875).
        return Vec2((static_cast<float>(x) + 0.5f) / kMask, (static_cast<float>(y) + 0.5f) / kMask);
    }
    Texture2D& mask() { return *clean->workingMask(); }
    std::vector<Vec2> cleaned() {
        std::vector<Vec2> out;
        // Rows are the outer loop, so texels come out row by row with x rising. The expected lists
        // have to be written in that order.
        for (int y = 0; y < kMask; ++y)
            for (int x = 0; x < kMask; ++x)
                if (mask().getPixels32()[static_cast<std::size_t>(y * kMask + x)] != base->getPixels32()[static_cast<std::size_t>(y * kMask + x)])
                    out.emplace_back(x, y);
        return out;
    }
};

TEST_F(Dirt, StartMakesAWorkingCopyForTheMaterial) {
    boot({});
    ASSERT_TRUE(clean->workingMask());
    EXPECT_NE(clean->workingMask(), base);
    EXPECT_EQ(mask().width(), kMask);
    EXPECT_EQ(mask().height(), kMask);
    EXPECT_GT(mask().mipmapCount(), 1);
    EXPECT_EQ(mask().getPixels32(), base->getPixels32());
    EXPECT_EQ(mask().applyCount(), 1);
    // The material must show the working copy, or painting would change a texture that nobody
    // sees.
    EXPECT_EQ(surface->getTexture("DirtTexture"), clean->workingMask());
}

TEST_F(Dirt, HoldingTheButtonPaintsTheBrushFromTheHitTexel) {
    struct Case {
        const char* name;
        float brushGreen;
        int frames;
        float green;  // expected green of the footprint
    };
    const std::vector<Case> table = {
        {"a clean brush cleans in one frame", 0.0f, 1, 0.0f},
        {"a full brush keeps the dirt", 1.0f, 3, 1.0f},
        {"each frame multiplies by the brush", 0.5f, 1, 0.5f},
        {"three frames", 0.5f, 3, 0.125f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        boot({TextureWrapMode::Repeat, c.brushGreen});
        pointAt(texel(3, 5));
        frames(1);
        EXPECT_EQ(mask().applyCount(), 1) << "the pointer alone paints nothing";
        hold(true);
        frames(c.frames);
        hold(false);
        frames(2);
        // The first upload is the one made at start. The two frames after the release add none.
        EXPECT_EQ(mask().applyCount(), 1 + c.frames) << "one upload per painted frame";
        // The hit texel is the brush's lowest corner, not its middle: a brush of 2 at (3, 5)
        // covers columns 3 and 4 and rows 5 and 6.
        for (auto [x, y] : {std::pair{3, 5}, {4, 5}, {3, 6}, {4, 6}}) {
            Color p = mask().getPixel(x, y);
            // Channels are stored in 8 bits, so repeated halving picks up rounding, which the
            // tolerance allows for.
            EXPECT_NEAR(p.g, c.green, 1.5f / 255.0f) << x << "," << y;
            EXPECT_EQ(p.r, 0.0f);
            EXPECT_EQ(p.b, 0.0f);
            EXPECT_EQ(p.a, 1.0f);
        }
        EXPECT_EQ(cleaned().size(), 4u) << "only the footprint";
        // The designer's mask is never changed.
        EXPECT_EQ(base->getPixel(3, 5).g, 1.0f);
    }
}

TEST_F(Dirt, AStrokeFollowsThePointer) {
    boot({TextureWrapMode::Repeat, 0.0f, 1});
    hold(true);
    for (int x = 1; x <= 5; ++x) {
        pointAt(texel(x, 2));
        frames(1);
    }
    hold(false);
    // Queued together with the release, so the pointer reaches (6, 6) with the button already up
    // and must leave no mark there.
    pointAt(texel(6, 6));
    frames(2);
    std::vector<Vec2> expected;
    for (int x = 1; x <= 5; ++x) expected.emplace_back(x, 2);
    EXPECT_EQ(cleaned(), expected);
}

TEST_F(Dirt, PastTheEdgeTheMaskWrapsOrClamps) {
    // Brush of 3 at texel (6, 7): columns 6, 7, 8 and rows 7, 8, 9.
    struct Case {
        TextureWrapMode wrap;
        std::vector<Vec2> cleaned;
        float cornerGreen;  // the corner texel (7, 7) after one frame of a half brush
    };
    // Repeating takes column 8 to 0 and rows 8 and 9 to 0 and 1, so nine different texels get one
    // write each. Clamping folds columns to 6, 7, 7 and all rows to 7. Texel (7, 7) is then
    // written 2 x 3 = 6 times, each write multiplying the result of the one before, which gives
    // 0.5^6, about 0.016.
    const std::vector<Case> table = {
        {TextureWrapMode::Repeat, {{0, 0}, {6, 0}, {7, 0}, {0, 1}, {6, 1}, {7, 1}, {0, 7}, {6, 7}, {7, 7}}, 0.5f},
        {TextureWrapMode::Clamp, {{6, 7}, {7, 7}}, 0.5f * 0.5f * 0.5f * 0.5f * 0.5f * 0.5f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        boot({c.wrap, 0.5f, 3});
        EXPECT_EQ(mask().wrapMode, c.wrap);
        pointAt(texel(6, 7));
        hold(true);
        frames(1);
        hold(false);
        frames(1);
        EXPECT_EQ(cleaned(), c.cleaned);
        // Clamped, the corner texel takes the six writes that fall past it.
        EXPECT_NEAR(mask().getPixel(7, 7).g, c.cornerGreen, 3.0f / 255.0f);
    }
}

TEST_F(Dirt, WithoutTextureCoordinatesItPaintsTheCorner) {
    boot({TextureWrapMode::Repeat, 0.0f, 1, false});
    pointAt(texel(5, 5));
    hold(true);
    frames(1);
    // A hit without texture coordinates reads as (0, 0), so the paint lands on the first texel
    // wherever the pointer is.
    EXPECT_EQ(cleaned(), std::vector<Vec2>{Vec2(0, 0)});
}

TEST_F(Dirt, OffTheSurfaceNothingIsPainted) {
    boot({});
    Input::current().queueMousePosition(Vec2(5.0f, 5.0f));
    hold(true);
    frames(3);
    EXPECT_TRUE(cleaned().empty());
    EXPECT_EQ(mask().applyCount(), 1);
}

TEST_F(Dirt, FarTextureCoordinatesAreNotPainted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scaled like this, the texel position is far beyond the range of an int, or is not a number.
    // Converting it would be undefined, so the step has to give up before the conversion.
    for (Vec2 scale : {Vec2(1e20f, 1.0f), Vec2(1.0f, -1e12f), Vec2(nan, 1.0f)}) {
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        boot({TextureWrapMode::Repeat, 0.0f, 2, true, scale});
        pointAt(texel(3, 3));
        hold(true);
        frames(2);
        EXPECT_TRUE(cleaned().empty()) << scale.x << "," << scale.y;
    }
    // A large but reachable coordinate wraps.
    rt_.reset();
    RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<Runtime>(config);
    // The middle of the quad is now at u = 500, or texel 4000, which wraps to a column of the
    // mask. Only the number of painted texels is checked, since a tiny rounding error can move the
    // hit to the neighbouring column.
    boot({TextureWrapMode::Repeat, 0.0f, 1, true, Vec2(1000.0f, 1.0f)});
    pointAt(Vec2(0.5f, 0.5f));
    hold(true);
    frames(1);
    EXPECT_EQ(cleaned().size(), 1u);
}

TEST_F(Dirt, MissingPiecesSkipThePainting) {
    boot({});
    clean->_camera = {};
    pointAt(texel(1, 1));
    hold(true);
    frames(2);
    // The camera comes back before the brush is removed, so each missing piece is tried on its own
    // while the button stays down.
    clean->_camera = Ref<Camera>(camera);
    clean->_brush = nullptr;
    frames(2);
    EXPECT_TRUE(cleaned().empty());
    EXPECT_TRUE(logTexts(log::Level::Error).empty());

    // No mask at all: start makes no copy and painting is skipped.
    rt_.reset();
    RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<Runtime>(config);
    // A fresh scene with neither mask, brush nor camera: start has nothing to copy, and holding
    // the button must neither fail nor log an error.
    startWith([this](Scene& s) {
        clean = s.createObject("Limpieza")->addComponent<Clean>();
        clean->_material = surface;
    });
    Input::current().queueMouseButton(0, true);
    frames(3);
    EXPECT_FALSE(clean->workingMask());
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

}  // namespace
