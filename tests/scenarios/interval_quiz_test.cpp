// The interval-quiz experience played through on its default session, watched frame by frame.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bubbles/BasicBubbleMechanicsControllerDefault.hpp"
#include "session.hpp"

namespace {

using Lumora::TimerScore::ScoreManager;

constexpr double kFrame = 1.0 / 64.0;  // the fixture's frame

class IntervalQuizSession : public support::SessionTest {};

TEST_F(IntervalQuizSession, PlaysAWholeGameWithQueuedNarrationAndTheFinalScore) {
    play("interval-quiz");
    std::vector<double> launches;
    std::set<std::uint64_t> known;
    const int n = static_cast<int>(std::lround(seconds_ / kFrame));
    for (int i = 0; i < n; ++i) {
        frames(1);
        for (BubbleDefault* b : rt().findObjectsOfType<BubbleDefault>())
            if (known.insert(b->instanceId()).second) launches.push_back(rt().time());
    }
    auto& failure = rt().service<session::ScriptDriver>().failure();
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");

    // One flying bubble every 1.5 s from 6.0 (the game starts at 5.0) until the clear at 26.0.
    std::vector<double> expected;
    for (double t = 6.0; t < 26.0; t += 1.5) expected.push_back(t);
    ASSERT_EQ(launches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(launches.at(i), expected.at(i), 1e-9) << i;

    // The hand popped agua, piedras, sol, tierra and agua; the right answers' clips came one after
    // another, each when the one before had ended.
    EXPECT_EQ(countLog("Exploto la burbuja y deberia reproducir el audio"), 4);
    EXPECT_EQ(countLog("ValidateAnswer called for bubble 1 of type BadObject"), 1);
    auto* narration = rt().findByPath("Audio/Narration")->getComponent<engine::AudioSource>();
    std::vector<std::string> clips;
    for (auto& r : narration->history()) clips.push_back(r.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"pregunta_plantas", "respuesta_agua", "respuesta_sol", "respuesta_tierra",
                                               "respuesta_agua"}));
    const auto& h = narration->history();
    EXPECT_NEAR(h.at(3).time - h.at(2).time, 2.5, kFrame);  // tierra waited for sol's 2.5 s
    EXPECT_NEAR(h.at(4).time - h.at(3).time, 2.0, kFrame);  // agua waited for tierra's 2 s
    EXPECT_GT(h.at(2).time, h.at(1).time + 2.5);            // sol came after agua had ended

    EXPECT_TRUE(inOrder({"Cuenta atrás: 3", "Cuenta atrás: 1", "Reloj en marcha", "Reloj: 20:00 (relleno 0%)", "¡Ya!",
                         "Puntos: 10", "Puntos: 5", "Reloj: 15:00 (relleno 25%)", "Puntos: 35", "Reloj parado",
                         "Reloj: 00:00 (relleno 100%)", "Ventana final abierta", "Marcador final: 35",
                         "Sonido de botón: boton_click", "Ventana final cerrada"}));
    EXPECT_NEAR(timeOf("Ventana final abierta") - timeOf("Reloj parado"), 2.5, kFrame);
    EXPECT_EQ(ScoreManager::instance.get()->GetScore(), 35.0f);
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
}

}  // namespace
