#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "guidance/GlobalPlayerCustomProperties.hpp"
#include "session.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace {

using engine::Vec3;

class DressingSession : public support::SessionTest {
protected:
    engine::Transform& rig() { return GlobalPlayerCustomProperties::Instance.get()->transform(); }
    bool docShown() { return DocDesactive::Instance.get()->doc->activeSelf(); }
    std::vector<std::string> loaded() {
        std::vector<std::string> out;
        for (engine::Scene* s : rt().loadedScenes()) out.push_back(s->name());
        return out;
    }
};

TEST_F(DressingSession, HubToHandWashingToTheBranchChoiceAndOnToTheChosenBranch) {
    play("dressing");

    // Moment 1 entered through the loader: the player stands at its start point, the document is away.
    runFor(7.0);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM1"}));
    EXPECT_NEAR(glm::distance(rig().position(), Vec3(2, 0, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(rig().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(docShown());

    // The steps ran out and the moment unloaded itself, showing the document again; moment 6 came in.
    runFor(23.0);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM6"}));
    EXPECT_TRUE(docShown());
    EXPECT_NEAR(glm::distance(rig().position(), Vec3(3, 0, -2)), 0.0f, 1e-5f);

    runFor(seconds_ - 30.0);
    auto& failure = rt().service<scenes::ScriptDriver>().failure();
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");

    EXPECT_TRUE(inOrder({
        "Progreso de carga: 0%", "La escena está completamente cargada.",  // moment 1
        "Reproduciendo: LavadoPaso1", "Animación LavadoPaso1 terminada.",
        "Pasando al siguiente paso...", "Paso 1 completado.", "Pasando al siguiente paso...",  // by operations
        "Reproduciendo: LavadoPaso2",
        "Paso 2 completado.", "Pasando al siguiente paso...",  // by the N key
        "Reproduciendo: LavadoPaso3", "Todos los pasos se han completado.",
        "Progreso de descarga: 0%", "La escena está completamente descargada.",  // moment 1 leaves
        "La escena está completamente cargada.",                                   // moment 6
        "La escena está completamente descargada.", "La escena está completamente cargada.",  // its branch scene
        "La escena está completamente descargada.", "La escena está completamente cargada.",  // moment 7
        "Descargando escena 'ApositosM7'... 0%", "Escena 'ApositosM7' descargada.",
        "Cargando escena 'ApositosM8_2'... 0%", "Escena 'ApositosM8_2' completamente cargada.",
    }));
    // The jump from the last step finished the moment once; the leaving took the loader's lead-in.
    EXPECT_EQ(countLog("Todos los pasos se han completado."), 1);
    EXPECT_NEAR(timeOf("Progreso de descarga: 0%") - timeOf("Todos los pasos se han completado."), 3.0, 1e-9);

    // The branch record outlived moment 6 and chose the scene after moment 7.
    ASSERT_TRUE(M6AP2StepManager::Instance.get());
    EXPECT_FALSE(M6AP2StepManager::Instance.get()->M6_1);
    EXPECT_TRUE(M6AP2StepManager::Instance.get()->M6_2);
    EXPECT_EQ(UnLoadAndLoadNextScene::Instance()->nextSceneName, 6);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM8_2"}));
    // The branch scene showed the roster's third character.
    auto& humans = ManagerMoment0APCaredon2::Instance.get()->humans;
    EXPECT_TRUE(humans.at(2)->activeSelf());
    EXPECT_FALSE(humans.at(0)->activeSelf());

    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Debug).empty());
}

}  // namespace
