// The lab experience played through on its default session.
#include "blocks/TweenStateAnimator.hpp"
#include "session.hpp"

namespace {

class LabSession : public support::SessionTest {
protected:
    std::vector<double> logTimes(const std::string& text) const {
        std::vector<double> out;
        for (auto& e : engine::log::entries())
            if (e.text == text) out.push_back(e.time);
        return out;
    }
};

TEST_F(LabSession, NarrationBubblesAndVideosInTheirOrder) {
    play("lab");
    playToEnd();
    const double frame = 1.0 / 64;
    EXPECT_NEAR(timeOf("Jugador en el origen"), 0.5 + frame, 1e-9) << "placed half a second after the start";
    EXPECT_TRUE(inOrder({"Narración: inicio", "Suena: intro", "Narración: fin de intro", "Info1: visible",
                         "Flecha1: visible", "Narración: inicio", "Suena: equipos", "Narración: inicio",
                         "Suena: seguridad", "Narración: fin de seguridad", "Suena: pitido", "Info1: oculta",
                         "Flecha1: oculta", "✅ El video ha terminado.", "Narración: inicio", "Suena: cierre",
                         "Narración: fin de cierre", "Info1: visible"}));
    // Two starts 2 s apart, and only the second narration ends, its length after its start.
    const std::vector<double> starts = logTimes("Narración: inicio");
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(std::vector<double>(starts.begin(), starts.begin() + 3), (std::vector<double>{1.0, 9.0, 11.0}));
    EXPECT_EQ(logTimes("Narración: fin de seguridad"), std::vector<double>{16.0});
    EXPECT_TRUE(logTimes("Narración: fin de equipos").empty());
    // The bubbles pop out with their animation, half a second after the request.
    EXPECT_NEAR(timeOf("Info2: oculta"), 20.5, frame);
    // The looping video reports every pass; the experiment's end starts the closing narration.
    EXPECT_EQ(logTimes("✅ El video ha terminado.").size(), 5u);
    EXPECT_NEAR(starts[3], 34.0, frame);
    EXPECT_NEAR(timeOf("Narración: fin de cierre") - starts[3], 4.0, 1e-9);
    for (const char* path : {"Burbujas/Info1", "Burbujas/Flecha1", "Burbujas/Info2", "Burbujas/Info3"})
        EXPECT_TRUE(rt().findByPath(path)->activeSelf()) << path;
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
}

}  // namespace
