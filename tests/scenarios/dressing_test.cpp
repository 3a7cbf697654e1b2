#include "dressing/Clean.hpp"
#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m1/WetEffect.hpp"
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

TEST_F(DressingSession, HubToHandWashingThroughTheAnchorsToTheBranchChoiceMoment7AndTheDirtTest) {
    play("dressing");

    // Moment 1 entered through the loader: the player stands at its start point, the document is away.
    runFor(7.0);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM1"}));
    EXPECT_NEAR(glm::distance(rig().position(), Vec3(2, 0, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(rig().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(docShown());

    // Both hands went under the tap and the skin got wet; the first washing step is over.
    runFor(7.0);
    WetEffect* wet = rt().findByPath("M1Piel")->getComponent<WetEffect>();
    EXPECT_EQ(wet->material->color().a, 0.05f + 0.05f);
    EXPECT_EQ(countLog("Lavado con agua: all anchors off"), 1);
    EXPECT_FALSE(rt().findByPath("M1Grifo")->activeSelf());
    EXPECT_TRUE(rt().findByPath("M1Jabon")->activeSelf());

    // The steps ran out and the moment unloaded itself, showing the document again; moment 6 came in.
    runFor(16.0);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM6"}));
    EXPECT_TRUE(docShown());
    EXPECT_NEAR(glm::distance(rig().position(), Vec3(3, 0, -2)), 0.0f, 1e-5f);

    runFor(seconds_ - 30.0);
    auto& failure = rt().service<session::ScriptDriver>().failure();
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");

    EXPECT_TRUE(inOrder({
        "Progreso de carga: 0%", "La escena está completamente cargada.",  // moment 1
        "Reproduciendo: LavadoPaso1", "Animación LavadoPaso1 terminada.",
        "Pasando al siguiente paso...",  // the tap's step, by an operation
        "Ancla AnclaMuneca: encendida", "Ancla AnclaPalma: encendida",
        "El agua cae sobre la mano", "Piel mojada: alfa 0.05", "La mano sale del agua",
        "El agua cae sobre la mano", "Piel mojada: alfa 0.1", "La mano sale del agua",
        "Ancla AnclaMuneca: lista para tocar", "Ancla AnclaPalma: lista para tocar",  // 3 s after switching on
        "Ancla AnclaMuneca: apagada", "Burbuja", "Ancla AnclaPalma: apagada", "Burbuja",
        "Lavado con agua: all anchors off", "Paso 1 completado.", "Pasando al siguiente paso...",
        "Ancla AnclaMuneca: encendida", "Ancla AnclaPalma: encendida", "Reproduciendo: LavadoPaso2",
        "Mano M1ManoDerecha: ManoEnjabonada", "Mano M1ManoIzquierda: ManoEnjabonada",
        "Ancla AnclaMuneca: lista para tocar", "Burbuja", "Ancla AnclaMuneca: apagada", "Burbuja",  // two rubs
        "Ancla AnclaPalma: apagada", "Burbuja",
        "Lavado con jabón: all anchors off", "Paso 2 completado.", "Pasando al siguiente paso...",
        "Reproduciendo: LavadoPaso3", "Todos los pasos se han completado.",  // the N key
        "Progreso de descarga: 0%", "La escena está completamente descargada.",  // moment 1 leaves
        "La escena está completamente cargada.",                                   // moment 6
        "La escena está completamente descargada.", "La escena está completamente cargada.",  // its branch scene
        "La escena está completamente descargada.", "La escena está completamente cargada.",  // moment 7
        "Vídeo 'retirada_aposito' en reproducción", "Vídeo 'retirada_aposito' terminado",
        "Tapa abierta a 90 grados",
        "Descargando escena 'ApositosM7'... 0%", "Escena 'ApositosM7' descargada.",
        "Cargando escena 'ApositosM8_2'... 0%", "Escena 'ApositosM8_2' completamente cargada.",
        "La escena está completamente cargada.",  // the dirt-mask test
        "Suciedad restante: 88.7%", "Suciedad restante: 85.6%",
    }));
    // Each washing step reported once; every counted touch bubbled.
    EXPECT_EQ(countLog("Lavado con agua: all anchors off"), 1);
    EXPECT_EQ(countLog("Lavado con jabón: all anchors off"), 1);
    EXPECT_EQ(countLog("Burbuja"), 5);
    EXPECT_EQ(countLog("Paso 3 completado."), 0);
    // The jump from the last step finished the moment once; the leaving took the loader's lead-in.
    EXPECT_EQ(countLog("Todos los pasos se han completado."), 1);
    EXPECT_NEAR(timeOf("Progreso de descarga: 0%") - timeOf("Todos los pasos se han completado."), 3.0, 1e-9);
    // The video ran its four seconds; the lid opened once, after it.
    EXPECT_NEAR(timeOf("Vídeo 'retirada_aposito' terminado") - timeOf("Vídeo 'retirada_aposito' en reproducción"), 4.0,
                0.02);
    EXPECT_EQ(countLog("Tapa abierta a 90 grados"), 1);
    EXPECT_GT(timeOf("Tapa abierta a 90 grados"), 43.5);

    // The branch record outlived moment 6 and chose the scene after moment 7.
    ASSERT_TRUE(M6AP2StepManager::Instance.get());
    EXPECT_FALSE(M6AP2StepManager::Instance.get()->M6_1);
    EXPECT_TRUE(M6AP2StepManager::Instance.get()->M6_2);
    EXPECT_EQ(UnLoadAndLoadNextScene::Instance()->nextSceneName, 6);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ApositosM0", "ApositosM8_2", "ApositosPruebaSuciedad"}));
    // The mask was painted on its working copy only.
    Clean* clean = rt().findByPath("Limpieza")->getComponent<Clean>();
    for (const auto& p : clean->_dirtMaskBase->getPixels32()) ASSERT_EQ(p[1], 255);
    EXPECT_NE(clean->workingMask()->getPixels32(), clean->_dirtMaskBase->getPixels32());
    // The branch scene showed the roster's third character.
    auto& humans = ManagerMoment0APCaredon2::Instance.get()->humans;
    EXPECT_TRUE(humans.at(2)->activeSelf());
    EXPECT_FALSE(humans.at(0)->activeSelf());

    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Debug).empty());
}

}  // namespace
