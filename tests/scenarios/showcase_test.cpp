/*
 * Runs the showcase session against a preferences file in a temporary folder, to check what
 * survives from one runtime to the next. A run opens the file, plays the session to its end and
 * saves position, scale and the chosen point; restart then ends that runtime, which writes what is
 * unsaved, and builds a fresh one. The second run must come up in the returning state from the
 * file alone. Another test starts from a damaged file and expects it to be moved aside while the
 * session goes on as a first visit.
 */
#include <nlohmann/json.hpp>

#include "engine/prefs.hpp"
#include "session.hpp"
#include "temp_folder.hpp"

namespace {

class ShowcaseSession : public support::SessionTest {
protected:
    // The runtime writes its unsaved preferences as it ends, while the folder is still there.
    ~ShowcaseSession() override { rt_.reset(); }
    // The file is opened before the scene is set up and started, so objects that read saved values
    // as they start can find them.
    void playWith(const std::filesystem::path& prefs) {
        ASSERT_TRUE(engine::preferences(rt()).open(prefs));
        play("showcase");
        playToEnd();
    }
    // The order matters: the old runtime must be gone before the file is read or opened again, and
    // the log is cleared after that, so the second run's counts and order checks see only its own
    // messages.
    void restart() {
        rt_.reset();
        engine::log::clear();
        engine::RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<engine::Runtime>(config);
    }
    // The runtime belongs to the base class, whose members are destroyed after these; without the
    // reset in the destructor the folder would go first. Keep dir above file, as members are
    // initialised in the order they are declared and file is built from dir.
    support::TempFolder dir;
    std::filesystem::path file = dir / "prefs.json";
};

// The second run finds the mock-up where the first left it and opens in its coming-back state.
TEST_F(ShowcaseSession, ASecondRunStartsWhereTheFirstLeftOff) {
    playWith(file);
    EXPECT_TRUE(inOrder({"Vista: botón del escáner visible", "Menu button pressed", "Vista: lienzo de configuración abierto",
                         "Position Values - posX: -1.5, posY: 0, posZ: -1", "Posición guardada: (-1.50, 0.00, -1.00)",
                         "Escala guardada: (2.00, 2.00, 2.00)", "Vista: lienzo de configuración cerrado",
                         "Vista: interacciones 3D visibles", "Vista: las interacciones 3D se esconden", "explotar burbuja",
                         "Passthrough activado: False", "Passthrough activado: True", "Vista: fundido a negro",
                         "Vista: el usuario en (2.00, 0.00, 3.00)", "Vista: el panel del momento en (2.00, 1.50, 4.00)",
                         "Loaded Position: (-1.50, 0.00, -1.00)", "Vista: burbuja de regreso visible"}));
    // The scanner button sounds under the pointer; the point scene's arrow shows the way back.
    EXPECT_TRUE(inOrder({"Vista: botón del escáner visible", "Vista: sonido de botón boton_encima",
                         "Vista: el usuario en (2.00, 0.00, 3.00)", "Vista: flecha visible"}));
    EXPECT_EQ(countLog("Loaded Position: (-1.50, 0.00, -1.00)"), 1);  // only on the way back
    // The tolerance of 0.05 s allows about three frames of 1/64 s.
    EXPECT_NEAR(timeOf("Vista: el usuario en (2.00, 0.00, 3.00)") - timeOf("Vista: fundido a negro"), 5.0, 0.05);
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_EQ(rt().activeScene()->name(), "PirvelMain");

    restart();  // the first run's end writes what is still unsaved
    // Read straight from disk, so this tests what was written and not values held in memory.
    // Comparing parsed documents ignores key order and spacing, but an extra or missing key fails.
    auto doc = nlohmann::json::parse(support::readFile(file));
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"Goback": 1, "pointSelected": 2, "posXValue": -1.5, "posYValue": 0.0,
                                             "posZValue": -1.0, "scaleValue": 2.0})"));

    playWith(file);
    EXPECT_TRUE(inOrder({"Loaded Position: (-1.50, 0.00, -1.00)", "Loaded Scale: (2.00, 2.00, 2.00)",
                         "Vista: interacciones 3D visibles", "Vista: burbuja de regreso visible", "Menu button pressed"}));
    EXPECT_EQ(countLog("Vista: lienzo de configuración abierto"), 0);  // the interactions keep it closed
    EXPECT_EQ(countLog("Vista: botón del escáner visible"), 0);
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
}

TEST_F(ShowcaseSession, AGarbledPreferencesFileIsSetAsideAndTheRunGoesOn) {
    // The text breaks off before the second value. Its first pair is readable, yet the whole file
    // is to be set aside, not half loaded.
    support::writeFile(file, "{\"posYValue\": 1.0, \"posXValue\": ");
    playWith(file);
    // Comparing the whole list also proves there is no second error. playWith asserts that open
    // succeeded, so a damaged file must not count as a failure to open.
    EXPECT_EQ(logTexts(engine::log::Level::Error),
              std::vector<std::string>{"Preferences file '" + file.string() +
                                       "' cannot be read (it is not valid JSON): kept aside as '" + file.string() +
                                       ".corrupt'; starting empty"});
    EXPECT_EQ(support::readFile(file.string() + ".corrupt"), "{\"posYValue\": 1.0, \"posXValue\": ");
    EXPECT_LOG("Vista: botón del escáner visible");  // a first visit
    EXPECT_LOG("Vista: el usuario en (2.00, 0.00, 3.00)");
    // The damaged file held no value for this key, so it must come from the run itself: saving
    // still works after the file was set aside.
    EXPECT_EQ(engine::preferences(rt()).getFloat("posXValue"), -1.5f);
}

}  // namespace
