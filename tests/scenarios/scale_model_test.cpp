// The scale-model tour played through on its default session, and for ten minutes.
#include <cmath>
#include <map>

#include "engine/navigation.hpp"
#include "scalemodel/MovimientoAleatorioLocal.hpp"
#include "session.hpp"

namespace {

using engine::NavAgent;
using engine::Vec3;

// Steps the tour by itself instead of calling playToEnd, so that positions can be checked between
// frames while the session script runs.
class ScaleModelSession : public support::SessionTest {
protected:
    // Plays `seconds`, checking every `every` frames that each agent stands on the walkable area
    // and each duck inside its pond; returns how far the agents walked between the checks.
    float watch(double seconds, int every = 1) {
        // Keyed by instance id, so each agent is compared with its own previous position whatever
        // order the search returns; an agent seen for the first time adds no distance.
        std::map<std::uint64_t, Vec3> last;
        float walked = 0.0f;
        const int n = static_cast<int>(std::lround(seconds * 64.0));
        for (int i = 0; i < n; ++i) {
            frames(1);
            // Skipped frames still run, only the checks are thinned out. 600 s at 64 frames a
            // second with every = 16 gives 38400 frames and 2400 checks, four a second.
            if (i % every != 0) continue;
            for (NavAgent* a : rt().findObjectsOfType<NavAgent>()) {
                const Vec3 p = a->transform().position();
                engine::NavMeshHit hit;
                // The small search distance is the tolerance: an agent further than a thousandth
                // of a unit from the mesh counts as off it.
                EXPECT_TRUE(engine::NavMesh::samplePosition(p, hit, 1e-3f))
                    << a->objectName() << " off the walkable area at " << rt().time();
                auto it = last.find(a->instanceId());
                // Straight lines between checks cut the corners of a curved path, so the sum never
                // exceeds the distance really walked and suits a lower limit.
                if (it != last.end()) walked += glm::distance(it->second, p);
                last[a->instanceId()] = p;
            }
            for (auto* duck : rt().findObjectsOfType<MovimientoAleatorioLocal>()) {
                // Local coordinates keep the limits valid wherever the pond stands: 2 units either
                // way in x and 1.5 in z, plus a little slack for float rounding.
                const Vec3 local = duck->transform().localPosition();
                EXPECT_LE(std::abs(local.x), 2.0f + 1e-4f);
                EXPECT_LE(std::abs(local.z), 1.5f + 1e-4f);
            }
            // One agent off the mesh would otherwise repeat its failure for thousands of frames.
            // The distance returned then covers only the part played.
            if (HasFailure()) break;
        }
        return walked;
    }
};

TEST_F(ScaleModelSession, ViewpointsLabelAndInteriorSkyInTheirOrder) {
    play("scale-model");
    // A fatal assertion in play returns from play alone and leaves seconds_ at 0, so watch would
    // run no frames. Since playToEnd is not used, the driver's failure has to be checked here.
    const float walked = watch(seconds_);
    EXPECT_FALSE(rt().service<session::ScriptDriver>().failure().has_value());
    EXPECT_TRUE(inOrder({"Etiqueta Torre: visible", "Cielo: cielo_exterior", "Jugador movido a posición: 2",
                         "Etiqueta Torre: oculta", "Jugador movido a posición: 0", "Etiqueta Torre: visible",
                         "Jugador movido a posición: 1", "Etiqueta Torre: oculta", "Jugador movido a posición: 3",
                         "La escena está completamente cargada.", "Cielo: cielo_interior", "Cielo: cielo_exterior",
                         "Jugador movido a posición: 0", "Etiqueta Torre: visible",
                         "La escena está completamente descargada.",
                         "Minuto 1: 3 de 3 agentes en la zona transitable"}));
    // Each move one second after its button.
    for (auto [text, at] : std::vector<std::pair<const char*, double>>{
             {"Jugador movido a posición: 2", 3.0}, {"Jugador movido a posición: 1", 15.0},
             {"Jugador movido a posición: 3", 21.0}, {"Cielo: cielo_exterior", 1.0 / 64}}) {
        // timeOf gives -1 for a text that was not logged, so a missing entry fails here too.
        EXPECT_NEAR(timeOf(text), at, 1e-9) << text;
    }
    EXPECT_FALSE(rt().isLoaded("MaquetaInterior"));
    EXPECT_GT(walked, 100.0f) << "the visitors kept wandering";
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
}

TEST_F(ScaleModelSession, TheVisitorsStayOnTheWalkableAreaForTenMinutes) {
    play("scale-model");
    const float walked = watch(600.0, 16);
    EXPECT_GT(walked, 1000.0f);
    // The screen checks every frame; the summary says what it found.
    EXPECT_EQ(scenes::findExperience("scale-model")->summary(rt()), "3 agents, 0 agent frames off the walkable area");
    // One summary line a minute makes ten in 600 s, so the line for the tenth minute must still
    // fall inside the run.
    EXPECT_EQ(countLogContaining("agentes en la zona transitable"), 10);
    EXPECT_EQ(countLogContaining("fuera de la zona transitable"), 0);
}

}  // namespace
