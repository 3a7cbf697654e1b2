/*
 * Plays the shell session from entering the first moment scene to leaving the second, and compares
 * the log with the expected order and times. The remaining tests cover the scripts that drive such
 * sessions, at two levels. Text that is malformed is refused by the parser, which names the line;
 * text that parses but names something the scene lacks, or gives an unusable argument, stops the
 * driver when the action runs.
 */
#include "session.hpp"
#include "shell/SceneAsynLoader.hpp"

namespace {

class ShellSession : public support::SessionTest {};

TEST_F(ShellSession, EntersSwitchesAndLeavesWithTheLeadInsVisible) {
    play("shell");
    playToEnd();
    // Each inOrder call searches the log from its beginning, so this list and the longer one below
    // are checked separately; how their messages interleave is not tested.
    EXPECT_TRUE(inOrder({"Progreso de carga: 0%", "Progreso de carga: 90%", "La escena está completamente cargada.",
                         "Descargando escena 'ShellMomentA'... 0%", "Escena 'ShellMomentA' descargada.",
                         "Cargando escena 'ShellMomentB'... 0%", "Escena 'ShellMomentB' completamente cargada.",
                         "Progreso de descarga: 0%", "La escena está completamente descargada."}));
    EXPECT_DOUBLE_EQ(timeOf("Progreso de carga: 0%"), 8.0);  // called at 5.0, lead-in 3 s
    EXPECT_DOUBLE_EQ(timeOf("Descargando escena 'ShellMomentA'... 0%"), 15.0);  // Space at 12.0
    // The fade, the arrow, the window's seconds and the button sounds around the same road.
    EXPECT_TRUE(inOrder({"Vista oscura", "Vista normal", "Vista oscura", "La escena está completamente cargada.",
                         "Flecha visible", "Vista normal", "Ventana de selección abierta", "Elige en: 10",
                         "Sonido de botón: boton_encima", "Sonido de botón: boton_encima", "Sonido de botón: boton_click",
                         "Ventana de selección cerrada", "Flecha oculta", "Escena 'ShellMomentB' completamente cargada.",
                         "Flecha visible", "Sonido de botón: boton_click", "La escena está completamente descargada.",
                         "Flecha oculta", "Vista normal"}));
    // Measured from one message to the other, so the pause between unloading and loading is
    // checked whatever time the unloading itself took.
    EXPECT_NEAR(timeOf("Cargando escena 'ShellMomentB'... 0%") - timeOf("Escena 'ShellMomentA' descargada."), 3.0,
                1e-9);
    EXPECT_FALSE(rt().isLoaded("ShellMomentA"));
    EXPECT_FALSE(rt().isLoaded("ShellMomentB"));
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
}

// A plain TEST is enough, as parsing needs neither a runtime nor a scene.
TEST(Script, LinesAreCheckedAndErrorsNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* fragment;
    };
    for (Case c : {Case{"at 1 call A B.C\nat 2\n", 2, "expected"}, Case{"# c\n\nat -1 call A B.C\n", 3, "bad time"},
                   Case{"at 1 dance A\n", 1, "unknown action"}, Case{"at 1 move A 1 2\n", 1, "too few"},
                   Case{"after 1 call A B.C\n", 1, "expected"}}) {
        session::ScriptError err;
        EXPECT_FALSE(session::parseScript(c.text, err).has_value()) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_NE(err.message.find(c.fragment), std::string::npos) << err.message;
    }
    session::ScriptError err;
    // The later action is written first, so the result shows sorting by time and not the order of
    // the text.
    auto ok = session::parseScript("at 2 call A B.C some text\nat 1 move A 1 2 3\n", err);
    ASSERT_TRUE(ok.has_value());
    ASSERT_EQ(ok->actions.size(), 2u);
    EXPECT_EQ(ok->actions[0].kind, "move");  // sorted by time
    // The words after the operation stay together as one string, with the space between them.
    EXPECT_EQ(ok->actions[1].rest, "some text");
}

class ScriptRun : public support::EngineTest {};

TEST_F(ScriptRun, UnknownObjectOperationOrArgumentStopsTheSession) {
    // One object with one component is enough for the cases to fail one step further each time:
    // object, component, operation, then argument.
    scene("S", [](engine::Scene& s) { s.createObject("Loader")->addComponent<SceneAsynLoader>(); });
    start("S");
    struct Case {
        const char* line;
        const char* fragment;
    };
    for (Case c : {Case{"at 0 call Nobody SceneAsynLoader.LoadSceneIndex 0", "no object"},
                   Case{"at 0 call Loader Timer.Play", "no component"},
                   Case{"at 0 call Loader SceneAsynLoader.Nope", "no operation"},
                   Case{"at 0 call Loader SceneAsynLoader.LoadSceneIndex zero", "bad argument"}}) {
        session::ScriptError err;
        auto script = session::parseScript(c.line, err);
        ASSERT_TRUE(script);
        auto& driver = rt().service<session::ScriptDriver>();
        // The same driver is loaded again after it has stopped. The expected fragments differ
        // between cases, so a failure left from the previous case would not pass for the new one.
        driver.load(*script);
        frames(1);
        // Fatal, because the checks below dereference the failure.
        ASSERT_TRUE(driver.failure().has_value()) << c.line;
        EXPECT_EQ(driver.failure()->line, 1);
        EXPECT_NE(driver.failure()->message.find(c.fragment), std::string::npos) << driver.failure()->message;
    }
}

}  // namespace
