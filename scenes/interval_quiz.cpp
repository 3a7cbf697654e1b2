// Experience "interval-quiz": the interval variant of the bubble quiz. A start bubble, the
// countdown window with its seconds, 20 s on the clock with one flying answer bubble every 1.5 s,
// a scripted hand that pops some of them (the narration of right answers queued one after
// another), the short end sequence with the score, and the end window's buttons with their sounds.
#include <string>

#include "bubbles/BasicBubbleMechanicsControllerDefault.hpp"
#include "bubbles/BubbleBehaviour.hpp"
#include "bubbles/WhirlpoolOrbit.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "screen_log.hpp"
#include "shell/ButtonSounds.hpp"
#include "shell/CountdownTimer.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "timerscore/BaseTimerDrawer.hpp"
#include "timerscore/GameTimerAndScoreUI.hpp"
#include "timerscore/TimerEventLists.hpp"

namespace {

using namespace engine;
using Game = BasicBubbleMechanicsControllerDefault;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;

// Each call makes a new clip object, so asking twice for the same name gives two separate assets.
// The length is in seconds.
Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }
Asset<Sprite> sprite(const char* name) { return std::make_shared<Sprite>(Sprite{name}); }

// With playOnAwake off the source stays silent until something plays it. When no clip is passed,
// the source is left without one.
AudioSource* quietSource(SceneObject* obj, Asset<AudioClip> c = nullptr) {
    auto* source = obj->addComponent<AudioSource>();
    source->playOnAwake = false;
    if (c) source->setClip(std::move(c));
    return source;
}

// The window is returned inactive, so it stays hidden until something opens it. Callers hang their
// texts and buttons on the panel afterwards, and those are hidden along with it.
SceneObject* window(Scene& s, const char* name) {
    SceneObject* panel = s.createObject(name, nullptr, true);
    panel->addComponent<Canvas>();
    auto* anim = panel->addComponent<SettingsWindowsAnimation>();
    anim->openSound = clip("ventana_abrir", 0.4f);
    anim->closeSound = clip("ventana_cerrar", 0.4f);
    panel->transform().setPosition(Vec3(0.0f, 1.6f, 1.5f));
    panel->setActive(false);
    return panel;
}

// A button with hover and click sounds.
Button* soundButton(Scene& s, const char* name, SceneObject* parent) {
    SceneObject* obj = s.createObject(name, parent, true);
    auto* button = obj->addComponent<Button>();
    // No clips are given here: the hover and click sounds are set once, on the ButtonSoundsManager
    // in buildQuiz.
    obj->addComponent<ButtonSounds>();
    return button;
}

// Flies from its spawn point to its destination in 5 s; 10 points for a right answer, -5 for a
// wrong one.
SceneObject* bubbleTemplate(Runtime& rt) {
    SceneObject* root = rt.createPrefab("FlyingBubble");
    auto* bubble = root->addComponent<BubbleDefault>();
    // The collider is not added here but comes with BubbleDefault, so this line must stay after
    // that addComponent. As a trigger it detects the hand without blocking it.
    root->getComponent<SphereCollider>()->isTrigger = true;
    bubble->addPoints = 10;
    bubble->subtractPoints = -5;
    // A share of the path per second, not a distance: 1 / 0.2 = 5 s, however far apart the two
    // points are.
    bubble->speed = 0.2f;
    bubble->effectBubble = rt.createPrefab("Look", root);
    rt.createPrefab("circulo negro", root);
    rt.createPrefab("Picture", root)->addComponent<SpriteRenderer>();
    // slot is the address of one of the bubble's fields, so the assignment through it fills
    // effectCorrect on the first pass and effectWrong on the second. Both effects start inactive.
    for (auto [name, slot] : {std::pair{"EffectCorrect", &bubble->effectCorrect}, {"EffectWrong", &bubble->effectWrong}}) {
        SceneObject* fx = rt.createPrefab(name, root);
        fx->setActive(false);
        *slot = fx;
    }
    bubble->bubblePopSound = quietSource(rt.createPrefab("PopSound", root), clip("burbuja", 0.3f));
    bubble->wrongSound = quietSource(rt.createPrefab("WrongSound", root), clip("error", 0.6f));
    bubble->correctSound = quietSource(rt.createPrefab("CorrectSound", root), clip("acierto", 0.8f));
    return root;
}

SceneObject* checkTemplate(Runtime& rt) {
    SceneObject* mark = rt.createPrefab("CheckMark");
    // The setup in intervalQuizExperience declares this tag before it registers the scene, so the
    // tag is known by the time the builder gets here.
    mark->setTag(Game::kCheckTag);
    mark->transform().setPosition(Vec3(0.0f, 0.0f, 0.6f));
    mark->addComponent<SpriteRenderer>()->sprite = sprite("check");
    return mark;
}

// Creates the objects first and joins them by events. A click on the start bubble calls Touch, and
// its OnTouch calls the game's StartMechanic; startGame then shows the check list, releases the
// start bubble and hides it. The clock's own events switch the board's light, and the end window's
// Again button brings the start bubble back.
void buildQuiz(Scene& s) {
    Runtime& rt = s.runtime();
    SceneObject* cameraObj = s.createObject("Main Camera");
    cameraObj->setTag("MainCamera");
    cameraObj->addComponent<Camera>();
    cameraObj->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    s.createObject("EventSystem")->addComponent<EventSystem>();

    SceneObject* soundsObj = s.createObject("ButtonSounds");
    AudioSource* buttonSource = quietSource(soundsObj);
    auto* buttonSounds = soundsObj->addComponent<ButtonSoundsManager>();
    buttonSounds->hoverSound = clip("boton_encima", 0.1f);
    buttonSounds->clickSound = clip("boton_click", 0.1f);

    // The clock and the score keeper live on the game's object; the game comes first so that the
    // displays below read the clock after it has counted in the frame.
    SceneObject* gameObj = s.createObject("IntervalGame");
    // Adding Game also brings the Timer fetched on the next line and the ScoreManager fetched for
    // the board, so it has to come before both.
    auto* game = gameObj->addComponent<Game>();
    Timer* clock = gameObj->getComponent<Timer>();
    clock->timeInSeconds = 20.0f;
    auto* clockLists = gameObj->addComponent<Lumora::TimerScore::TimerEventLists>();

    // The user's hand, moved by the session.
    SceneObject* hand = s.createObject("Hand");
    auto* body = hand->addComponent<RigidBody>();
    // Kinematic and without gravity, so physics does not carry the hand away from where the
    // session last put it.
    body->isKinematic = true;
    body->useGravity = false;
    hand->addComponent<SphereCollider>()->radius = 0.05f;
    // Parked 6 units below the spawn points, which are at height 1. The session sends the hand
    // back to this height after each sweep.
    hand->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));

    SceneObject* spawnRoot = s.createObject("SpawnPoints");
    SceneObject* destinationRoot = s.createObject("Destinations");
    const char* sides[] = {"Left", "Centre", "Right"};
    for (int i = 0; i < 3; ++i) {
        // Gives x = -1, 0 and 1. The hand's stops in kSession repeat these numbers, so moving a
        // spawn point means moving the stops too.
        const float x = static_cast<float>(i - 1);
        SceneObject* spawn = s.createObject(sides[i], spawnRoot);
        spawn->transform().setPosition(Vec3(x, 1.0f, 2.0f));
        game->bubbleSpawnPoints.emplace_back(&spawn->transform());
        SceneObject* destination = s.createObject(sides[i], destinationRoot);
        // All destinations are 2 units above the spawn points, so at 0.2 of the path per second a
        // bubble climbs 0.4 a second whichever one it heads for. At 0.05 s after launch it is near
        // 1.02, within reach of the hand's sphere of radius 0.05 at 1.03.
        destination->transform().setPosition(Vec3(x, 3.0f, 2.0f));
        game->bubblesDestructionPoints.emplace_back(&destination->transform());
    }

    // The start bubble: touching it starts the quiz; it is released when the game begins.
    SceneObject* startObj = s.createObject("StartBubble");
    startObj->transform().setPosition(Vec3(0.0f, 1.4f, 1.0f));
    auto* startBubble = startObj->addComponent<BubbleBehaviour>();
    startBubble->bubbleSound = quietSource(startObj);
    startBubble->popSound = clip("burbuja_inicio", 0.3f);
    SceneObject* startHover = s.createObject("Hover", startObj);
    startHover->setActive(false);
    startBubble->Hover = startHover;
    auto* startButton = startObj->addComponent<Button>();
    startObj->addComponent<ButtonSounds>();
    // Bindings name the method by a string, so renaming Touch or StartMechanic means changing the
    // strings here too.
    startButton->onClick.bind(startBubble, "Touch");
    startBubble->OnTouch.bind(game, "StartMechanic");

    // A whirl of small bubbles circling the start bubble.
    SceneObject* whirl = s.createObject("Whirl");
    whirl->transform().setPosition(Vec3(0.0f, 2.2f, 1.6f));
    auto* orbit = whirl->addComponent<WhirlpoolOrbit>();
    orbit->target = &startObj->transform();
    orbit->orbitDistance = 0.6f;
    orbit->orbitSpeed = 45.0f;

    // The countdown window shows its own seconds while it is open.
    SceneObject* countdownPanel = window(s, "CountdownPanel");
    auto* seconds = countdownPanel->addComponent<CountdownTimer>();
    // The same 3 s as game->countdown below; change both together, or the seconds shown no longer
    // match the wait before the game.
    seconds->countdownTime = 3.0f;
    seconds->countdownText = s.createObject("Seconds", countdownPanel, true)->addComponent<Text>();
    // The end of the seconds stands in for the end of the window's three-two-one animation.
    auto* threeTwoOne = countdownPanel->addComponent<CountdownThreeToOne>();
    seconds->countdownEndEvent.bind(threeTwoOne, "CountdownFinished");
    SceneObject* go = s.createObject("Go", countdownPanel, true);
    // Hidden until countdownFinished switches it on. As a child of the panel it can be seen only
    // while the countdown window is open.
    go->setActive(false);
    threeTwoOne->countdownFinished.bind(go, "SetActive", Arg::of(true));

    SceneObject* endPanel = window(s, "EndPanel");
    Text* finalScore = s.createObject("Score", endPanel, true)->addComponent<Text>();
    Button* again = soundButton(s, "Again", endPanel);
    // Both buttons close the window, but only Again also reactivates the start bubble that
    // startGame switched off.
    again->onClick.bind(endPanel->getComponent<SettingsWindowsAnimation>(), "Close");
    again->onClick.bind(startObj, "SetActive", Arg::of(true));
    Button* leave = soundButton(s, "Leave", endPanel);
    leave->onClick.bind(endPanel->getComponent<SettingsWindowsAnimation>(), "Close");

    // The clock and score board; its light is on while the clock runs.
    SceneObject* board = s.createObject("Board", nullptr, true);
    board->addComponent<Canvas>();
    auto* hud = board->addComponent<Lumora::TimerScore::GameTimerAndScoreUI>();
    hud->gameTimer = clock;
    hud->scoreManager = gameObj->getComponent<ScoreManager>();
    hud->timeText = s.createObject("Time", board, true)->addComponent<Text>();
    hud->scoreText = s.createObject("Points", board, true)->addComponent<Text>();
    // A second display of the same clock: it has its own text and fill image, apart from the hud's
    // time text, and these are the ones the screen log follows.
    auto* drawer = board->addComponent<Lumora::Examples::TimerFillUI>();
    drawer->timer = clock;
    drawer->timeText = s.createObject("Countdown", board, true)->addComponent<Text>();
    drawer->fillImage = s.createObject("Fill", board, true)->addComponent<Image>();
    SceneObject* light = s.createObject("Light", board, true);
    light->setActive(false);
    clockLists->OnPlayStart.bind(light, "SetActive", Arg::of(true));
    clockLists->OnEndTimer.bind(light, "SetActive", Arg::of(false));

    SceneObject* checkList = s.createObject("CheckList");
    // The answer options below refer to these entries by index: 0 is Agua, 1 is Sol and 2 is
    // Tierra. The wrong answer has no entry.
    SceneObject* entries[] = {s.createObject("Agua", checkList), s.createObject("Sol", checkList),
                              s.createObject("Tierra", checkList)};
    for (SceneObject* e : entries) e->setActive(false);

    SceneObject* audio = s.createObject("Audio");
    AudioSource* background = quietSource(s.createObject("Background", audio), clip("musica_fondo", 60.0f));
    background->loop = true;
    // Starts without a clip, since the game plays the narration through it. Sol's answer lasts 2.5
    // s, so from about 9.05 it runs to about 11.55, and tierra's, popped about 10.55, has to wait
    // its turn.
    AudioSource* narration = quietSource(s.createObject("Narration", audio));

    DataBubblesDefault question;
    question.audioClipAnswer = clip("pregunta_plantas", 2.5f);
    // Each option holds its picture, whether it is right, its narration and its check-list entry;
    // the wrong one has neither of the last two. The session expects launches in this order,
    // starting again at the top after the fourth. Its five pops are agua, piedras, sol, tierra and
    // agua, worth 10 - 5 + 10 + 10 + 10 = 35 points.
    question.answerOptions = {
        {sprite("agua"), true, clip("respuesta_agua", 2.5f), Ref<SceneObject>(entries[0])},
        {sprite("piedras"), false, nullptr, nullptr},
        {sprite("sol"), true, clip("respuesta_sol", 2.5f), Ref<SceneObject>(entries[1])},
        {sprite("tierra"), true, clip("respuesta_tierra", 2.0f), Ref<SceneObject>(entries[2])},
    };
    game->dataBubbles = {question};
    game->countdown = 3.0f;
    game->bubbleScale = 0.3f;
    game->startAfter = 1.0f;
    // The session's sweeps are written for launches 1.5 s apart, at 6.0, 7.5, 9.0 and so on.
    // Changing this or the delays above puts the hand at the spawn points at the wrong moments.
    game->creationDelay = 1.5f;
    game->TextScore = finalScore;
    game->countdownPanel = countdownPanel;
    game->bubbleTemplate = bubbleTemplate(rt);
    game->checkTemplate = checkTemplate(rt);
    game->EndPanel = endPanel;
    game->audioSourceBackground = background;
    game->audioSourceBubbleOption = narration;
    game->startGame.bind(checkList, "SetActive", Arg::of(true));
    // Release is bound ahead of the SetActive that switches the same bubble off; in the other
    // order it could reach an object that is already inactive.
    game->startGame.bind(startBubble, "Release");
    game->startGame.bind(startObj, "SetActive", Arg::of(false));

    // Made last because its calls take objects created above. The Go sign and the start bubble's
    // hover mark are given only a text for appearing, none for going.
    auto* screen = s.createObject("Screen")->addComponent<scenes::ScreenLog>();
    screen->window(countdownPanel, "Ventana de cuenta atrás abierta", "Ventana de cuenta atrás cerrada");
    screen->label(seconds->countdownText.get(), "Cuenta atrás: ");
    screen->window(go, "¡Ya!");
    screen->window(light, "Reloj en marcha", "Reloj parado");
    screen->clock(clock, drawer->timeText.get(), drawer->fillImage.get());
    screen->label(hud->scoreText.get(), "Puntos: ");
    screen->label(finalScore, "Marcador final: ");
    screen->window(endPanel, "Ventana final abierta", "Ventana final cerrada");
    screen->window(startHover, "Burbuja de inicio tocada");
    screen->sounds(narration, "Narración: ");
    screen->sounds(buttonSource, "Sonido de botón: ");
}

// The hand sweeps the three spawn points just above them, a twentieth of a second at each, right
// after a launch, then rests out of reach: whichever spawn point the launch drew, the new bubble
// there pops. Launches come 1.5 s apart from 6.0 (the game starts at 5.0).
const char* kSession = R"(# Touch the start bubble: 1 s lead-in, 3 s countdown window, then 20 s on the clock from 5.0.
at 0.5 hover StartBubble
at 1.0 click StartBubble
# 6.0 agua (right): its answer plays at once
at 6.05 move Hand -1 1.03 2
at 6.10 move Hand 0 1.03 2
at 6.15 move Hand 1 1.03 2
at 6.20 move Hand 0 -5 0
# 7.5 piedras (wrong)
at 7.55 move Hand -1 1.03 2
at 7.60 move Hand 0 1.03 2
at 7.65 move Hand 1 1.03 2
at 7.70 move Hand 0 -5 0
# 9.0 sol (right): plays once agua's answer is over
# 10.5 tierra (right): queued behind sol's answer
at 9.05 move Hand -1 1.03 2
at 9.10 move Hand 0 1.03 2
at 9.15 move Hand 1 1.03 2
at 9.20 move Hand 0 -5 0
at 10.55 move Hand -1 1.03 2
at 10.60 move Hand 0 1.03 2
at 10.65 move Hand 1 1.03 2
at 10.70 move Hand 0 -5 0
# 12.0 agua again (right): queued behind tierra's answer
at 12.05 move Hand -1 1.03 2
at 12.10 move Hand 0 1.03 2
at 12.15 move Hand 1 1.03 2
at 12.20 move Hand 0 -5 0
# The rest fly out untouched. The clock ends at 25.0, the end window opens at 27.5.
at 29.0 hover EndPanel/Leave
at 29.5 click EndPanel/Leave
)";

}  // namespace

// The 32 s outlast the script: the end window opens at 27.5 and its Leave button is clicked at
// 29.5, which leaves 2.5 s for the window to close.
scenes::Experience scenes::intervalQuizExperience() {
    return {
        "interval-quiz",
        "interval bubble quiz: a start bubble, flying answer bubbles one at a time, queued narration",
        [](Runtime& rt) {
            rt.declareTag(Game::kCheckTag);
            rt.registerScene("IntervalQuiz", buildQuiz);
        },
        kSession,
        32.0,
        [](Runtime&) -> std::string {
            // The keeper is reached through its static instance, not through the runtime passed
            // in. It may be null, and the summary then says so instead of giving a score.
            ScoreManager* keeper = ScoreManager::instance.get().get();
            return keeper ? "final score " + keeper->GetScoreString() : "no score keeper";
        },
    };
}
