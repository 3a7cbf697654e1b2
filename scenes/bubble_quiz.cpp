// Experience "bubble-quiz": one timed wave quiz. A lead-in, the countdown window, 22 s on the
// clock with answer bubbles launched in waves from three spawn points, a scripted hand that pops
// some of them (right and wrong), and the end sequence with the score.
#include <cmath>
#include <string>

#include "bubbles/BasicBubbleMechanicsController.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "screen_log.hpp"
#include "shell/CountdownTimer.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "timerscore/BaseTimerDrawer.hpp"
#include "timerscore/GameTimerAndScoreUI.hpp"
#include "timerscore/TimerEventLists.hpp"

namespace {

using namespace engine;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;

// What the headset shows, written to the log: the countdown window's seconds, the game clock
// at its start, every five seconds and at its end, the points after each change, and the score
// label once it is written, and the end window when it opens.
class QuizScreen : public Behaviour {
    ENGINE_COMPONENT(QuizScreen, Behaviour)
public:
    // The clock, the windows and the final label are reached through this controller; the score
    // keeper comes from ScoreManager::instance.
    Ref<BasicBubbleMechanicsController> game;

protected:
    // After the routines and delayed calls, so a window opened this frame is seen this frame.
    void lateUpdate() override {
        BasicBubbleMechanicsController* g = game.get();
        if (!g) return;
        showCountdown(*g);
        if (Timer* clock = g->timer.get()) showClock(*clock);
        // Compared with the last value written, so two changes within one frame give one line.
        // shownScore_ starts at 0, so a keeper still at 0 writes nothing.
        if (ScoreManager* keeper = ScoreManager::instance.get().get(); keeper && keeper->GetScore() != shownScore_) {
            shownScore_ = keeper->GetScore();
            log::info("Puntos: " + text::general(shownScore_), this);
        }
        if (Text* label = g->TextScore.get(); label && !label->text.empty() && label->text != shownScoreText_) {
            shownScoreText_ = label->text;
            log::info("Marcador final: " + shownScoreText_, this);
        }
        // Only the step from closed to open is logged. The state is stored every frame, so a
        // window that closes and opens again is logged again.
        const bool endOpen = g->EndPanel && g->EndPanel->activeInHierarchy();
        if (endOpen && !endShown_) log::info("Ventana final abierta", this);
        endShown_ = endOpen;
    }

private:
    // Works out the seconds itself, from the first frame the panel is seen open, and does not read
    // the window's own text. Closing the panel puts both fields back to -1, so the next opening
    // counts from the full time again.
    void showCountdown(const BasicBubbleMechanicsController& g) {
        SceneObject* panel = g.countdownPanel.get();
        if (!panel || !panel->activeInHierarchy()) {
            openedAt_ = -1.0;
            shownCountdown_ = -1;
            return;
        }
        if (openedAt_ < 0.0) openedAt_ = Time::time();
        // The 1e-6 keeps rounding error from adding a second: a remainder of 2.0000001 should show
        // as 2, not be rounded up to 3.
        const int left = scenes::wholeSecondsUp(g.countdown - (Time::time() - openedAt_) - 1e-6);
        if (left > 0 && left != shownCountdown_) log::info("Cuenta atrás: " + std::to_string(left), this);
        shownCountdown_ = left;
    }
    void showClock(Timer& clock) {
        // A paused clock still has isPlaying set, so a pause does not count as the end. The
        // closing line is written once, and only for a clock that was seen running before.
        if (!clock.isPlaying) {
            if (clockShown_) log::info("Reloj: " + clock.GetTimeText(false), this);
            clockShown_ = false;
            return;
        }
        // timeElapsed is a float summed frame by frame, so the margin here is wider than the one
        // for the countdown window.
        const int whole = scenes::wholeSecondsUp(clock.timeElapsed - 1e-4f);
        // A 22 s countdown is logged at its start through clockShown_, then as whole reaches 20,
        // 15, 10 and 5. The check against shownSecond_ keeps the other frames of the same second
        // silent.
        const bool fiveSeconds = whole != shownSecond_ && whole > 0 && whole % 5 == 0;
        if (!clockShown_ || fiveSeconds) log::info("Reloj: " + clock.GetTimeText(false), this);
        clockShown_ = true;
        shownSecond_ = whole;
    }

    // Time at which the countdown window was first seen open; negative while it is closed.
    double openedAt_ = -1.0;
    int shownCountdown_ = -1;
    bool clockShown_ = false;
    int shownSecond_ = -1;
    float shownScore_ = 0.0f;
    std::string shownScoreText_;
    bool endShown_ = false;
};
void QuizScreen::describe(TypeBuilder<QuizScreen>& b) { b.field("game", &QuizScreen::game); }

// Each call makes a new asset, so two sources given the same name do not share a clip.
Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

// With playOnAwake off the source stays silent until something plays it. The clip may be null, as
// for the narration source.
AudioSource* quietSource(SceneObject* obj, Asset<AudioClip> c) {
    auto* source = obj->addComponent<AudioSource>();
    source->playOnAwake = false;
    source->setClip(std::move(c));
    return source;
}

// label is the name of the child object, not its text: buildQuiz finds the child by that name to
// reach its Text component.
SceneObject* window(Scene& s, const char* name, const char* label) {
    SceneObject* panel = s.createObject(name, nullptr, true);
    panel->addComponent<Canvas>();
    auto* anim = panel->addComponent<SettingsWindowsAnimation>();
    anim->openSound = clip("ventana_abrir", 0.4f);
    anim->closeSound = clip("ventana_cerrar", 0.4f);
    panel->transform().setPosition(Vec3(0.0f, 1.6f, 1.5f));
    s.createObject(label, panel, true)->addComponent<Text>();
    // Starts closed. QuizScreen takes an active panel for an open window, so one left on here
    // would be logged at once.
    panel->setActive(false);
    return panel;
}

// Rests where it is made; scores 10 for a right answer and takes 5 for a wrong one.
SceneObject* bubbleTemplate(Runtime& rt) {
    SceneObject* root = rt.createPrefab("AnswerBubble");
    auto* bubble = root->addComponent<Bubble>();
    // No collider is added in this function: the line relies on Bubble bringing its own, so the
    // Bubble has to be added first.
    root->getComponent<SphereCollider>()->isTrigger = true;
    bubble->addPoints = 10;
    bubble->subtractPoints = -5;
    bubble->effectBubble = rt.createPrefab("Look", root);
    rt.createPrefab("circulo negro", root);
    rt.createPrefab("Picture", root)->addComponent<SpriteRenderer>();
    // slot points at a field of the bubble, so the same body fills effectCorrect and then
    // effectWrong. Both effects are off in the template and show only once something switches them
    // on.
    for (auto [name, slot] : {std::pair{"EffectCorrect", &bubble->effectCorrect}, {"EffectWrong", &bubble->effectWrong}}) {
        SceneObject* fx = rt.createPrefab(name, root);
        fx->setActive(false);
        *slot = fx;
    }
    bubble->bubblePopSound = quietSource(rt.createPrefab("PopSound", root), clip("burbuja", 0.3f));
    bubble->wrongSound = quietSource(rt.createPrefab("WrongSound", root), clip("error", 0.6f));
    bubble->correctSound = quietSource(rt.createPrefab("CorrectSound", root), clip("acierto", 1.0f));
    return root;
}

SceneObject* checkTemplate(Runtime& rt) {
    SceneObject* mark = rt.createPrefab("CheckMark");
    // The tag has to be declared before it is used; the experience's setup does that ahead of
    // registering the scene.
    mark->setTag(BasicBubbleMechanicsController::kCheckTag);
    mark->transform().setPosition(Vec3(0.0f, 0.0f, 0.6f));
    mark->addComponent<SpriteRenderer>()->sprite = std::make_shared<Sprite>(Sprite{"check"});
    return mark;
}

// Makes the windows, marks and audio sources before the game object, because the controller is
// wired to them by reference. The displays come last, as they need the clock and the score keeper
// on the game object. The quiz itself waits for the session's StartMechanic call.
void buildQuiz(Scene& s) {
    Runtime& rt = s.runtime();
    SceneObject* cameraObj = s.createObject("Main Camera");
    cameraObj->setTag("MainCamera");
    cameraObj->addComponent<Camera>();
    cameraObj->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));

    // The user's hand, moved by the session.
    SceneObject* hand = s.createObject("Hand");
    auto* body = hand->addComponent<RigidBody>();
    // Kinematic and free of gravity, so the hand stays where the session puts it and does not fall
    // between moves.
    body->isKinematic = true;
    body->useGravity = false;
    hand->addComponent<SphereCollider>()->radius = 0.05f;
    // The same resting height the session returns to after each sweep, well below the bubbles,
    // which start at y 1.
    hand->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));

    SceneObject* spawnRoot = s.createObject("SpawnPoints");
    SceneObject* destinationRoot = s.createObject("Destinations");
    std::vector<Ref<Transform>> spawns, destinations;
    const char* sides[] = {"Left", "Centre", "Right"};
    for (int i = 0; i < 3; ++i) {
        // i = 0, 1, 2 gives x = -1, 0, 1, the three places the session's hand visits at z 2.
        // Moving the spawn points means changing kSession too.
        const float x = static_cast<float>(i - 1);
        SceneObject* spawn = s.createObject(sides[i], spawnRoot);
        spawn->transform().setPosition(Vec3(x, 1.0f, 2.0f));
        spawns.emplace_back(&spawn->transform());
        SceneObject* destination = s.createObject(sides[i], destinationRoot);
        // Straight above the spawn point of the same index, from y 1 to y 3, so a bubble rising
        // between the two passes the hand's heights of 1.2, 1.5 and 1.8.
        destination->transform().setPosition(Vec3(x, 3.0f, 2.0f));
        destinations.emplace_back(&destination->transform());
    }

    SceneObject* countdownPanel = window(s, "CountdownPanel", "Message");
    countdownPanel->findChild("Message")->getComponent<Text>()->text = "¡Prepárate!";
    SceneObject* endPanel = window(s, "EndPanel", "Score");

    SceneObject* checkList = s.createObject("CheckList");
    SceneObject* water = s.createObject("Agua", checkList);
    SceneObject* sun = s.createObject("Sol", checkList);
    water->setActive(false);
    sun->setActive(false);
    // The list and its items are switched off separately. startGame turns on the list alone, so
    // water and sun stay hidden until each is switched on itself.
    checkList->setActive(false);
    SceneObject* confetti = s.createObject("Confetti");
    confetti->setActive(false);

    SceneObject* audio = s.createObject("Audio");
    AudioSource* background = quietSource(s.createObject("Background", audio), clip("musica_fondo", 60.0f));
    background->loop = true;
    AudioSource* narration = quietSource(s.createObject("Narration", audio), nullptr);

    DataBubbles question;
    question.audioClipAnswer = clip("pregunta_plantas", 2.5f);
    // The order matters to kSession, whose notes count the bubbles round this list: the first,
    // fourth and seventh are agua, the second and fifth piedras, the third sol. The wrong answer
    // has no narration and no mark on the list.
    question.answerOptions = {
        {std::make_shared<Sprite>(Sprite{"agua"}), true, clip("respuesta_agua", 1.5f), Ref<SceneObject>(water)},
        {std::make_shared<Sprite>(Sprite{"piedras"}), false, nullptr, nullptr},
        {std::make_shared<Sprite>(Sprite{"sol"}), true, clip("respuesta_sol", 1.5f), Ref<SceneObject>(sun)},
    };

    SceneObject* gameObj = s.createObject("BubbleGame");
    auto* game = gameObj->addComponent<BasicBubbleMechanicsController>();
    // The Timer is expected to come with the controller, as it is not added here. The value
    // replaces the default of 90, and a countdown reloads its count from it on Play.
    gameObj->getComponent<Timer>()->timeInSeconds = 22.0f;
    game->dataBubbles = {question};
    // The session's times depend on this: started at 1.0, with a 1 s lead-in and 3 s here, the
    // clock runs from 5.0. A longer countdown would shift the bubbles away from the scripted hand.
    game->countdown = 3.0f;
    game->bubbleScale = 0.3f;
    game->TextScore = endPanel->findChild("Score")->getComponent<Text>();
    game->bubbleSpawnPoints = spawns;
    game->bubblesDestructionPoints = destinations;
    game->countdownPanel = countdownPanel;
    game->bubbleTemplate = bubbleTemplate(rt);
    game->checkTemplate = checkTemplate(rt);
    game->EndPanel = endPanel;
    game->audioSourceBackground = background;
    game->audioSourceBubbleOption = narration;
    game->startGame.bind(checkList, "SetActive", Arg::of(true));
    game->endGame.bind(confetti, "SetActive", Arg::of(true));

    // The countdown window's seconds, and the clock and score board beside the game, lit while
    // the clock runs.
    auto* seconds = countdownPanel->addComponent<CountdownTimer>();
    // Copied once, so a later change to the game's countdown has to be made here as well.
    seconds->countdownTime = game->countdown;
    seconds->countdownText = s.createObject("Seconds", countdownPanel, true)->addComponent<Text>();
    SceneObject* board = s.createObject("Board", nullptr, true);
    board->addComponent<Canvas>();
    auto* hud = board->addComponent<Lumora::TimerScore::GameTimerAndScoreUI>();
    hud->gameTimer = gameObj->getComponent<Timer>();
    hud->scoreManager = gameObj->getComponent<ScoreManager>();
    hud->timeText = s.createObject("Time", board, true)->addComponent<Text>();
    hud->scoreText = s.createObject("Points", board, true)->addComponent<Text>();
    auto* drawer = board->addComponent<Lumora::Examples::TimerFillUI>();
    drawer->timer = gameObj->getComponent<Timer>();
    drawer->timeText = s.createObject("Countdown", board, true)->addComponent<Text>();
    drawer->fillImage = s.createObject("Fill", board, true)->addComponent<Image>();
    SceneObject* light = s.createObject("Light", board, true);
    light->setActive(false);
    // Has to sit on the game object and not on the board, because it looks for the Timer on its
    // own object when enabled.
    auto* clockLists = gameObj->addComponent<Lumora::TimerScore::TimerEventLists>();
    clockLists->OnPlayStart.bind(light, "SetActive", Arg::of(true));
    clockLists->OnEndTimer.bind(light, "SetActive", Arg::of(false));

    s.createObject("Screen")->addComponent<QuizScreen>()->game = game;
}

// The hand sweeps the three spawn points at one bubble height, a tenth of a second at each, then
// rests out of reach: whichever spawn point the launch drew, the bubble at that height pops.
const char* kSession = R"(# Start the quiz: 1 s lead-in, 3 s countdown window, then 22 s on the clock from 5.0.
at 1.0 call BubbleGame BasicBubbleMechanicsController.StartMechanic
# 6.0: the first bubble (+0.2, agua: right)
at 6.0 move Hand -1 1.2 2
at 6.1 move Hand 0 1.2 2
at 6.2 move Hand 1 1.2 2
at 6.3 move Hand 0 -5 0
# 7.5: the second (+0.5, piedras: wrong)
at 7.5 move Hand -1 1.5 2
at 7.6 move Hand 0 1.5 2
at 7.7 move Hand 1 1.5 2
at 7.8 move Hand 0 -5 0
# 8.5: the third (+0.8, sol: right)
at 8.5 move Hand -1 1.8 2
at 8.6 move Hand 0 1.8 2
at 8.7 move Hand 1 1.8 2
at 8.8 move Hand 0 -5 0
# 16.5: the fifth (+0.5, piedras: wrong)
at 16.5 move Hand -1 1.5 2
at 16.6 move Hand 0 1.5 2
at 16.7 move Hand 1 1.5 2
at 16.8 move Hand 0 -5 0
# 24.0: the fourth and the seventh (+0.2, agua twice: right)
at 24.0 move Hand -1 1.2 2
at 24.1 move Hand 0 1.2 2
at 24.2 move Hand 1 1.2 2
at 24.3 move Hand 0 -5 0
)";

}  // namespace

// Bundles the scene's setup, the scripted session and a closing report. The setup only registers
// buildQuiz by name; the report runs separately and so finds the score keeper through its static
// instance.
scenes::Experience scenes::bubbleQuizExperience() {
    return {
        "bubble-quiz",
        "timed bubble quiz: countdown window, waves of answer bubbles, a hand popping some",
        [](Runtime& rt) {
            rt.declareTag(BasicBubbleMechanicsController::kCheckTag);
            rt.registerScene("BubbleQuiz", buildQuiz);
        },
        kSession,
        40.0,
        [](Runtime&) -> std::string {
            // The first get unwraps the static and the second turns the reference into a pointer,
            // which is null when there is no keeper.
            ScoreManager* keeper = ScoreManager::instance.get().get();
            return keeper ? "final score " + keeper->GetScoreString() : "no score keeper";
        },
    };
}
