/*
 * Follows the scene loader's load, unload and switch requests through their events, log lines and
 * the set of loaded scenes. The fixture starts a hub scene holding the loader, registers two small
 * scenes for it to work on and records its event lists by name. A valid request raises its start
 * event at once, waits three seconds of game time, and then logs progress until the engine's
 * operation is done. Tests step to exact frames to check this order. Refused indexes, scenes the
 * engine cannot start, overlapping requests and a duplicate loader are covered as well.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "shell/SceneAsynLoader.hpp"

using namespace engine;

namespace {

class Loader : public support::EngineTest {
protected:
    SceneAsynLoader* loader = nullptr;
    std::vector<std::string> events;

    void boot(std::vector<std::string> names, SceneSettings m2 = {}) {
        scene("Hub", [this, names](Scene& s) {
            // Runs on every load of Hub, so loading it a second time points loader at the newest
            // component, which need not be the one that survives.
            loader = s.createObject("Loader")->addComponent<SceneAsynLoader>();
            loader->sceneNames = names;
        });
        scene("M1", [](Scene& s) { s.createObject("M1Root"); });
        scene("M2", [](Scene& s) { s.createObject("M2Root"); }, m2);
        start("Hub");
        // Listeners can be attached only after start, because the loader does not exist until Hub
        // has been built.
        auto record = [this](EventList<>& list, const char* name) {
            list.addListener([this, name] { events.push_back(name); });
        };
        record(loader->OnStartLoadScene, "OnStartLoadScene");
        record(loader->OnLoadScene, "OnLoadScene");
        record(loader->OnStartUnloadScene, "OnStartUnloadScene");
        record(loader->OnUnloadScene, "OnUnloadScene");
        record(loader->OnStartLoadSceneChange, "OnStartLoadSceneChange");
        record(loader->OnUnloadSceneChange, "OnUnloadSceneChange");
    }
    std::vector<std::string> infos() const { return logTexts(log::Level::Info, true); }
};

// Load and unload share the singular message. A switch uses the plural one even when just one of
// its two indexes is wrong, as with 0 and 2 for two names. With no names at all, index 0 is
// already out of range.
TEST_F(Loader, OutOfRangeIndexesAreRefusedWithTheirMessage) {
    struct Case {
        std::vector<std::string> names;
        int a, b;
        const char* op;
        const char* message;
    };
    const char* singular = "Índice de escena fuera de rango.";
    const char* plural = "Índices de escena fuera de rango.";
    std::vector<Case> cases = {
        {{}, 0, 0, "load", singular},        {{}, 0, 0, "unload", singular},
        {{}, 0, 0, "switch", plural},        {{"M1", "M2"}, -1, 0, "load", singular},
        {{"M1", "M2"}, 2, 0, "unload", singular}, {{"M1", "M2"}, 0, 2, "switch", plural},
        {{"M1", "M2"}, -1, 1, "switch", plural},
    };
    boot({});
    for (const Case& c : cases) {
        clearLog();
        events.clear();
        loader->sceneNames = c.names;
        std::string op = c.op;
        if (op == "load") loader->LoadSceneIndex(c.a);
        else if (op == "unload") loader->UnloadSceneIndex(c.a);
        else loader->SwitchScene(c.a, c.b);
        // Longer than the three-second lead-in, so a request that was wrongly accepted would have
        // had time to log, raise an event or load a scene.
        runFor(4.0);
        EXPECT_EQ(logTexts(log::Level::Error), (std::vector<std::string>{c.message})) << op << " " << c.a;
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(rt().sceneCount(), 1);
    }
}

// The first progress line comes exactly on the frame that completes 3 s, with nothing logged one
// frame earlier. Loading counts up to 90% in four steps of 22.5, and the ready line follows before
// the scene is activated. Comparing the time for equality works because multiples of 1/64 s are
// exact in binary.
TEST_F(Loader, LoadRaisesAtOnceWaitsThreeSecondsThenLogsEveryFrame) {
    boot({"M1", "M2"});
    loader->LoadSceneIndex(0);
    EXPECT_EQ(events, (std::vector<std::string>{"OnStartLoadScene"}));
    runFor(3.0 - kFrame);
    EXPECT_TRUE(infos().empty());
    frames(1);
    EXPECT_EQ(infos(), (std::vector<std::string>{"Progreso de carga: 0%"}));
    EXPECT_EQ(findLog("Progreso de carga: 0%")->time, 3.0);
    frames(6);
    EXPECT_EQ(infos(), (std::vector<std::string>{"Progreso de carga: 0%", "Progreso de carga: 22.5%",
                                                 "Progreso de carga: 45%", "Progreso de carga: 67.5%",
                                                 "Progreso de carga: 90%", "La escena está completamente cargada."}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnStartLoadScene", "OnLoadScene"}));
    EXPECT_TRUE(rt().isLoaded("M1"));
}

// The lead-in follows the scaled clock, so ten seconds of frames at scale 0 use up none of it.
// Once the clock runs again the full three seconds are still due, and the single line is the first
// progress report.
TEST_F(Loader, AStoppedClockHoldsTheLeadIn) {
    boot({"M1"});
    loader->LoadSceneIndex(0);
    rt().setTimeScale(0.0f);
    runFor(10.0);
    EXPECT_TRUE(infos().empty());
    rt().setTimeScale(1.0f);
    runFor(3.0);
    EXPECT_EQ(infos().size(), 1u);
}

// The second setting stretches activation to two frames. The loader repeats its ready branch until
// the engine's operation is done, so the 90% line, the ready line and OnLoadScene come once for
// each of them. Listeners must cope with a repeated event.
TEST_F(Loader, ActivationOverTwoFramesRepeatsTheReadyLineAndEvent) {
    boot({"M1", "M2"}, SceneSettings{4, 2, 1});
    loader->LoadSceneIndex(1);
    runFor(3.0 + 10 * kFrame);
    EXPECT_EQ(countLog("Progreso de carga: 90%"), 2);
    EXPECT_EQ(countLog("La escena está completamente cargada."), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "OnLoadScene"), 2);
}

TEST_F(Loader, UnloadDoneAtOnceCompletesInTheFrameItStarts) {
    // The last setting is 0, so the unload is already done when the loader first looks and no
    // progress line appears. M1 below keeps the default, needs one frame more, and logs 0% first.
    scene("Instant", [](Scene& s) { s.createObject("I"); }, SceneSettings{4, 1, 0});
    boot({"M1", "Instant"});
    // Loaded through the runtime and not the loader, so no load events mix with the unload events
    // under test.
    rt().loadScene("Instant", LoadMode::Additive);
    frames(1);
    loader->UnloadSceneIndex(1);
    runFor(3.0);
    EXPECT_EQ(infos(), (std::vector<std::string>{"La escena está completamente descargada."}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnStartUnloadScene", "OnUnloadScene"}));

    clearLog();
    rt().loadScene("M1", LoadMode::Additive);
    frames(1);
    loader->UnloadSceneIndex(0);  // one unload frame: a progress line first
    runFor(3.0 + kFrame);
    EXPECT_EQ(infos(), (std::vector<std::string>{"Progreso de descarga: 0%", "La escena está completamente descargada."}));
}

// The first index is unloaded, the second loaded. The load half announces itself with
// OnStartLoadSceneChange but finishes with the same OnLoadScene as a plain load. Two lead-ins take
// 6 s, and the seventh second leaves room for the frames of both operations.
TEST_F(Loader, SwitchRaisesItsEventsInOrderAndLogsBothHalves) {
    boot({"M1", "M2"});
    rt().loadScene("M1", LoadMode::Additive);
    frames(1);
    loader->SwitchScene(0, 1);
    runFor(7.0);
    EXPECT_EQ(events, (std::vector<std::string>{"OnStartUnloadScene", "OnUnloadSceneChange", "OnStartLoadSceneChange",
                                                "OnLoadScene"}));
    EXPECT_EQ(infos(), (std::vector<std::string>{
                           "Descargando escena 'M1'... 0%", "Escena 'M1' descargada.", "Cargando escena 'M2'... 0%",
                           "Cargando escena 'M2'... 22.5%", "Cargando escena 'M2'... 45%", "Cargando escena 'M2'... 67.5%",
                           "Cargando escena 'M2'... 90%", "Escena 'M2' completamente cargada."}));
    EXPECT_FALSE(rt().isLoaded("M1"));
    EXPECT_TRUE(rt().isLoaded("M2"));
    // A second lead-in of three seconds between the two halves.
    EXPECT_DOUBLE_EQ(findLog("Cargando escena 'M2'... 0%")->time - findLog("Escena 'M1' descargada.")->time, 3.0);
}

// A request neither blocks nor replaces an earlier one for the same scene. They finish about a
// second apart, leaving Hub and two copies of M1.
TEST_F(Loader, OverlappingLoadsBothRun) {
    boot({"M1", "M2"});
    loader->LoadSceneIndex(0);
    runFor(1.0);
    loader->LoadSceneIndex(0);
    runFor(5.0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "OnLoadScene"), 2);
    EXPECT_EQ(rt().sceneCount(), 3);  // a second copy
}

// The start event is raised before the engine is asked, so it comes even when no operation
// results. Listeners cannot count on a matching end event, which is missing for both requests
// here.
TEST_F(Loader, NoOperationFromTheEngineEndsTheRequestWithAnError) {
    boot({"NotAScene", "M1"});
    loader->LoadSceneIndex(0);
    loader->UnloadSceneIndex(1);  // M1 is not loaded
    runFor(4.0);
    EXPECT_EQ(countLog("No se pudo iniciar la carga de la escena 'NotAScene'.", log::Level::Error), 1);
    EXPECT_EQ(countLog("No se pudo iniciar la descarga de la escena 'M1'.", log::Level::Error), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"OnStartLoadScene", "OnStartUnloadScene"}));
    EXPECT_EQ(logTexts(log::Level::Error).size(), 2u);  // reported once each, by the loader only
}

TEST_F(Loader, FirstWinsAndSurvivesSceneChanges) {
    boot({"M1"});
    // Kept aside because the second Hub overwrites loader with its duplicate, which is gone two
    // frames later. The pointer has to be put back before the checks that follow.
    SceneAsynLoader* first = loader;
    rt().loadScene("Hub", LoadMode::Additive);  // a hub loaded again brings a duplicate
    frames(2);
    loader = first;
    EXPECT_EQ(SceneAsynLoader::Instance(), loader);
    EXPECT_EQ(rt().findObjectsOfType<SceneAsynLoader>().size(), 1u);
    // A single load replaces the hub scene itself, so the loader remains only because its object
    // is persistent.
    rt().loadScene("M1", LoadMode::Single);
    frames(1);
    EXPECT_EQ(SceneAsynLoader::Instance(), loader);
    EXPECT_TRUE(loader->sceneObject().persistent());
}

}  // namespace
