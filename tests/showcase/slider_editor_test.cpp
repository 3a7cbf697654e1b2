/*
 * Runs TransformManager in a small scene with four sliders, four labels and one object to move,
 * and follows a value from slider to pose to preferences and back. Moving a slider applies the
 * pose first and then stores it; at start the stored values, or the middle of each range, set the
 * sliders. The X slider has the opposite sign to the position and to the stored value. Preferences
 * are read at start, so a test that needs stored values has to set them or open their file before
 * startEditor().
 */
#include "engine/ui.hpp"
#include "showcase.hpp"
#include "showcase/TransformManager.hpp"

using namespace showcase_test;

namespace {

// The index is the axis number used throughout: 0 is scale, 1 to 3 are X, Y and Z. The names also
// build the object paths, so axis 1 is "Canvas/XSlider" and "Canvas/XText".
const char* kAxes[] = {"Scale", "X", "Y", "Z"};

void buildEditor(Scene& s) {
    SceneObject* mockup = s.createObject("Mockup");
    SceneObject* canvas = s.createObject("Canvas", nullptr, true);
    canvas->addComponent<Canvas>();
    auto* m = s.createObject("Editor")->addComponent<TransformManager>();
    // Both arrays follow the order of kAxes; a different order would wire a slider to the wrong
    // field while the paths still looked right.
    Ref<Slider>* sliders[] = {&m->scaleSlider, &m->posXSlider, &m->posYSlider, &m->posZSlider};
    Ref<Text>* labels[] = {&m->scaleText, &m->posXText, &m->posYText, &m->posZText};
    for (int i = 0; i < 4; ++i) {
        *sliders[i] = s.createObject(std::string(kAxes[i]) + "Slider", canvas, true)->addComponent<Slider>();
        *labels[i] = s.createObject(std::string(kAxes[i]) + "Text", canvas, true)->addComponent<Text>();
    }
    m->objectToTransform = &mockup->transform();
}

class SliderEditor : public ShowcaseTest {
protected:
    // The one frame lets the component do its start work, so tests see sliders and labels already
    // filled in.
    void startEditor() {
        startWith(buildEditor);
        frames(1);
    }
    Slider* slider(int axis) { return component<Slider>(std::string("Canvas/") + kAxes[axis] + "Slider"); }
    std::string label(int axis) { return component<Text>(std::string("Canvas/") + kAxes[axis] + "Text")->text; }
    // Slider positions in kAxes order, not pose values: X has the opposite sign on the mockup.
    std::vector<float> values() {
        std::vector<float> out;
        for (int i = 0; i < 4; ++i) out.push_back(slider(i)->value());
        return out;
    }
    Transform& mockup() { return object("Mockup")->transform(); }
};

TEST_F(SliderEditor, AnEmptyStoreStartsMidRangeAndStoresNothing) {
    startEditor();
    // Each slider starts at the middle of its range: (0.5 + 3) / 2 = 1.75 for scale, 0 for X and
    // Y, and (-3 + 1) / 2 = -1 for Z.
    EXPECT_EQ(values(), (std::vector<float>{1.75f, 0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(label(0) + " " + label(1) + " " + label(2) + " " + label(3), "1.75 0.00 0.00 -1.00");
    EXPECT_TRUE(near(mockup().position(), Vec3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(near(mockup().localScale(), Vec3(1.75f)));
    EXPECT_EQ(prefs().size(), 0u);
    // One apply at start, before the sliders are listened to.
    EXPECT_EQ(logTexts(log::Level::Info),
              (std::vector<std::string>{"Position Values - posX: 0, posY: 0, posZ: -1", "Object Position - (0.00, 0.00, -1.00)"}));
    const float ranges[4][2] = {{0.5f, 3.0f}, {-3.0f, 3.0f}, {-3.0f, 3.0f}, {-3.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slider(i)->minValue(), ranges[i][0]) << kAxes[i];
        EXPECT_EQ(slider(i)->maxValue(), ranges[i][1]) << kAxes[i];
    }
}

TEST_F(SliderEditor, XIsNegatedStoredAtOnceAndComesBackAfterARestart) {
    const auto file = dir / "prefs.json";
    ASSERT_TRUE(prefs().open(file));
    startEditor();
    clearLog();
    // Slider 2 gives position -2, and the store keeps the position's sign. The one change also
    // writes the other values, which is why posZValue and scaleValue are present below.
    slider(1)->setValue(2.0f);
    EXPECT_EQ(mockup().position().x, -2.0f);
    EXPECT_EQ(label(1), "2.00");
    EXPECT_EQ(prefs().getFloat("posXValue"), -2.0f);
    EXPECT_EQ(prefs().getFloat("posZValue"), -1.0f);
    EXPECT_EQ(prefs().getFloat("scaleValue"), 1.75f);
    EXPECT_FALSE(prefs().unsaved());  // written to disk with the change
    EXPECT_NE(support::readFile(file).find("\"posXValue\": -2.0"), std::string::npos);
    // The order shows the sequence: the two apply lines come first, then the three lines of the
    // save.
    EXPECT_EQ(logTexts(log::Level::Info),
              (std::vector<std::string>{"Position Values - posX: -2, posY: 0, posZ: -1", "Object Position - (-2.00, 0.00, -1.00)",
                                        "TransformMockup guardado:", "Posición guardada: (-2.00, 0.00, -1.00)",
                                        "Escala guardada: (1.75, 1.75, 1.75)"}));

    // The new runtime knows nothing until the file is opened again. The stored -2 is negated on
    // the way back, so the slider returns to 2 and the position to -2.
    restart();
    ASSERT_TRUE(prefs().open(file));
    startEditor();
    EXPECT_EQ(values(), (std::vector<float>{1.75f, 2.0f, 0.0f, -1.0f}));
    EXPECT_EQ(label(1), "2.00");
    EXPECT_TRUE(near(mockup().position(), Vec3(-2.0f, 0.0f, -1.0f)));
}

TEST_F(SliderEditor, StoredValuesAreClampedBySliders) {
    struct Case {
        const char* key;
        float stored;
        std::vector<float> sliders;
        Vec3 position;
        float scale;
    };
    // Each case stores one value outside its slider's range, and the pose follows the clamped
    // slider. For X the sign turns before the clamp: stored 5 asks for slider -5, which stops at
    // -3 and gives position 3.
    const Case cases[] = {
        {"scaleValue", 0.4f, {0.5f, 0.0f, 0.0f, -1.0f}, Vec3(0.0f, 0.0f, -1.0f), 0.5f},
        {"posZValue", 2.0f, {1.75f, 0.0f, 0.0f, 1.0f}, Vec3(0.0f, 0.0f, 1.0f), 1.75f},
        {"posXValue", 5.0f, {1.75f, -3.0f, 0.0f, -1.0f}, Vec3(3.0f, 0.0f, -1.0f), 1.75f},
        {"posYValue", -7.0f, {1.75f, 0.0f, -3.0f, -1.0f}, Vec3(0.0f, -3.0f, -1.0f), 1.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case needs an empty store, or the value from the case before would still be in
        // effect. No file is opened, so nothing carries over.
        restart();
        prefs().setFloat(c.key, c.stored);
        startEditor();
        EXPECT_EQ(values(), c.sliders);
        EXPECT_TRUE(near(mockup().position(), c.position));
        EXPECT_TRUE(near(mockup().localScale(), Vec3(c.scale)));
        EXPECT_EQ(prefs().getFloat(c.key), c.stored);  // nothing stored until a slider moves
    }
}

TEST_F(SliderEditor, EachChangeAppliesThenStoresAndLoadPutsItBack) {
    startEditor();
    slider(0)->setValue(2.5f);
    EXPECT_TRUE(near(mockup().localScale(), Vec3(2.5f)));
    EXPECT_EQ(prefs().getFloat("scaleValue"), 2.5f);
    slider(3)->setValue(0.5f);
    slider(2)->setValue(1.25f);
    const Vec3 placed = mockup().position();
    EXPECT_TRUE(near(placed, Vec3(0.0f, 1.25f, 0.5f)));
    // Moving the object directly bypasses the sliders, so the store still holds the earlier pose
    // for the load to bring back.
    mockup().setPosition(Vec3(9.0f));
    clearLog();
    component<TransformManager>("Editor")->LoadTransformMockup();
    EXPECT_TRUE(near(mockup().position(), placed));
    EXPECT_TRUE(near(mockup().localScale(), Vec3(2.5f)));
    EXPECT_EQ(logTexts(log::Level::Info),
              (std::vector<std::string>{"Loaded Position: (0.00, 1.25, 0.50)", "Loaded Scale: (2.50, 2.50, 2.50)"}));
    EXPECT_EQ(values(), (std::vector<float>{2.5f, 0.0f, 1.25f, 0.5f}));  // the sliders stay
}

TEST_F(SliderEditor, AGoneEditorLeavesItsSlidersQuiet) {
    startEditor();
    // The slider sits under Canvas, not under Editor, so this pointer stays usable after the
    // editor is destroyed.
    Slider* x = slider(1);
    rt().destroy(object("Editor"));
    frames(1);
    clearLog();
    x->setValue(1.0f);
    EXPECT_TRUE(logTexts(log::Level::Info).empty());
    EXPECT_FALSE(prefs().has("posXValue"));
}

TEST_F(SliderEditor, MissingPiecesSkipTheApply) {
    // Only the X slider is wired; the target, the labels and the other sliders stay unset. Neither
    // a slider change nor a direct save may store a partial pose, and the only trace is at Debug
    // level.
    startWith([](Scene& s) {
        auto* m = s.createObject("Editor")->addComponent<TransformManager>();
        m->posXSlider = s.createObject("X")->addComponent<Slider>();
    });
    frames(1);
    component<Slider>("X")->setValue(1.0f);
    component<TransformManager>("Editor")->SaveTransformMockup();
    EXPECT_EQ(prefs().size(), 0u);
    EXPECT_TRUE(logTexts(log::Level::Info).empty());
    EXPECT_GT(countLogContaining("TransformManager:", log::Level::Debug), 0);
}

}  // namespace
