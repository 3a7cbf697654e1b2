// The therapy experience played through on its default session.
#include <string>
#include <vector>

#include "engine/render.hpp"
#include "session.hpp"
#include "therapy/ExperienceStepsManager.hpp"

namespace {

class TherapySession : public support::SessionTest {
protected:
    std::vector<double> timesOf(const std::string& text) const {
        std::vector<double> out;
        for (auto& e : engine::log::entries())
            if (e.text == text) out.push_back(e.time);
        return out;
    }
};

TEST_F(TherapySession, WalksTheWholeTreatmentAndReloadsOnce) {
    play("therapy");
    playToEnd();
    const std::string day = "Tiempo de tratamiento ";
    EXPECT_TRUE(inOrder({
        "Escena de terapia cargada (1)",
        "Paso 0: Bienvenida",
        "Narración: narracion_bienvenida",
        "Criterio 1: edema en la extremidad",
        "Criterio 2: piel íntegra",
        "Criterio 3: sin contraindicación arterial",
        "Paso 1: Colocar la pierna",
        "Pierna a la altura de la camilla",
        "Pierna a la altura de la camilla",
        "Pierna girada hacia dentro",
        "Pierna colocada",
        "Paso 2: Flexionar la rodilla",
        "Rodilla flexionada al máximo",
        "Rodilla flexionada al máximo",
        "Rodilla extendida",
        "Paso 3: Aplicar el parche",
        "Zona tratada iluminada",
        "Venda: venda_aplicada",
        "Parche adaptado a la pierna: 25 de 25 vértices",
        "Paso 4: Tratamiento",
        "Narración: narracion_tratamiento",
        day + "1 días",
        day + "2 días",
        day + "3 días",
        day + "4 días",
        day + "5 días",
        "Vendaje retirado",
        "Paso 5: Fin",
        "Zona tratada apagada",
        "Tratamiento completado",
        "Escena de terapia cargada (2)",
        "Paso 0: Bienvenida",
        "Criterio 1: edema en la extremidad",
    }));

    // The reveals, one a second from the first frame's start.
    const double started = kFrame;
    const auto first = timesOf("Criterio 1: edema en la extremidad");
    ASSERT_EQ(first.size(), 2u) << "once per load";
    EXPECT_NEAR(first[0], started + 1.0, 1e-9);
    EXPECT_NEAR(timesOf("Criterio 2: piel íntegra").at(0), started + 2.0, 1e-9);
    EXPECT_NEAR(timesOf("Criterio 3: sin contraindicación arterial").at(0), started + 3.0, 1e-9);

    // Each step's narration starts with it.
    for (const char* clip : {"rodilla", "parche", "tratamiento", "fin"})
        EXPECT_EQ(countLog(std::string("Narración: narracion_") + clip), 1) << clip;
    EXPECT_EQ(countLog("Narración: narracion_bienvenida"), 2) << "once per load";
    EXPECT_EQ(countLog("Narración: narracion_pierna"), 2) << "once per load";

    // The watchers fire once per approach: the leg's height twice (it left the band and came
    // back), the knee's flexion twice, its extension once.
    EXPECT_EQ(countLog("Pierna a la altura de la camilla"), 2);
    EXPECT_EQ(countLog("Pierna girada hacia dentro"), 1);
    EXPECT_EQ(countLog("Pierna colocada"), 1);
    EXPECT_EQ(countLog("Rodilla flexionada al máximo"), 2);
    EXPECT_EQ(countLog("Rodilla extendida"), 1);

    // Five days of ten seconds from the treatment step, the last one shown until the end.
    const double treatment = timeOf("Paso 4: Tratamiento");
    for (int d = 2; d <= 5; ++d)
        EXPECT_NEAR(timeOf(day + std::to_string(d) + " días"), treatment + 10.0 * (d - 1), 2 * kFrame) << d;
    EXPECT_NEAR(timeOf("Paso 5: Fin"), treatment + 50.0, 2 * kFrame);
    EXPECT_EQ(countLog(day + "6 días"), 0);

    // After the reload the scene is the one built afresh, back at its first steps.
    EXPECT_EQ(rt().sceneCount(), 1);
    auto* steps = rt().findByPath("Pasos")->getComponent<ExperienceStepsManager>();
    EXPECT_EQ(steps->currentStepIndex, 1);
    EXPECT_NE(rt().findByPath("Venda"), nullptr) << "the bandage is back";
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
}

}  // namespace
