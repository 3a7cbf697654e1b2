/*
 * Plays a bubble quiz frame by frame in a small built scene and checks when bubbles launch, how
 * answer clips queue and how a game ends. Each fixture test calls build() first, which fills the
 * fixture's pointers, then starts a game and steps time with frames() or runFor(). Results are
 * read from the bubble pool, the narration source's history, the recorder's events and the log. A
 * frame is 1/64 s, which a double holds exactly, so times can be compared to within 1e-9 s.
 */
#include "bubbles/BasicBubbleMechanicsControllerDefault.hpp"

#include <string>
#include <vector>

#include "bubble_support.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"
#include "shell/SettingsWindowsAnimation.hpp"

namespace {

using bubbletest::Recorder;
using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;
using Game = BasicBubbleMechanicsControllerDefault;
using Texts = std::vector<std::string>;
using Times = std::vector<double>;

// The pointers look into the scene that build() makes and own nothing, so they are good only after
// build() and while that runtime lives.
class IntervalTest : public bubbletest::Test {
public:
    Game* game = nullptr;
    Timer* clock = nullptr;
    ScoreManager* keeper = nullptr;
    // Notes the two game events in order: startGame arrives here as "started" and endGame as
    // "ended".
    Recorder* recorder = nullptr;
    SceneObject *countdownPanel = nullptr, *endPanel = nullptr, *checkTemplate = nullptr;
    engine::Text* scoreText = nullptr;
    engine::AudioSource* narration = nullptr;
    // Entry 0 belongs to answer A and entry 1 to answer C; B and D have none. They start inactive
    // and a right answer switches its own on.
    std::vector<SceneObject*> entries;
    std::vector<Transform*> spawns;

    // Two spawn points, one destination, one question: A (right, 2 s clip), B (wrong),
    // C (right, 1 s clip), D (right, no clip). Bubbles rest where they are made (speed 0).
    void build() {
        // Declared up front, because the check template further down is given this tag.
        rt().declareTag(Game::kCheckTag);
        startWith([&](engine::Scene& s) {
            SceneObject* camera = s.createObject("Main Camera");
            camera->setTag("MainCamera");
            camera->addComponent<engine::Camera>();
            recorder = s.createObject("Recorder")->addComponent<Recorder>();
            for (int i = 0; i < 2; ++i) {
                SceneObject* p = s.createObject("Spawn" + std::to_string(i));
                // X is i * 2 - 1, so the two points stand at -1 and 1 and a bubble's place can
                // match only one of them.
                p->transform().setPosition(Vec3(static_cast<float>(i) * 2.0f - 1.0f, 1.0f, 3.0f));
                spawns.push_back(&p->transform());
            }
            SceneObject* destination = s.createObject("Destination");
            destination->transform().setPosition(Vec3(0.0f, 4.0f, 3.0f));
            auto window = [&](const char* name) {
                SceneObject* w = s.createObject(name, nullptr, true);
                w->addComponent<SettingsWindowsAnimation>();
                // Hidden from the start, so a panel found active later was opened by the game.
                w->setActive(false);
                return w;
            };
            countdownPanel = window("CountdownPanel");
            endPanel = window("EndPanel");
            scoreText = s.createObject("Score", endPanel, true)->addComponent<engine::Text>();
            narration = bubbletest::quietSource(s.createObject("Narration"), nullptr, 0.0f);
            for (const char* name : {"EntryA", "EntryC"}) {
                SceneObject* e = s.createObject(name);
                e->setActive(false);
                entries.push_back(e);
            }
            SceneObject* tmpl = rt().createPrefab("FlyingBubble");
            auto* bubble = bubbletest::dressBubble<BubbleDefault>(tmpl, 0.5f);
            // The two amounts differ in size and sign, so a score tells which kind of pop made it:
            // a single right answer gives 10.
            bubble->addPoints = 10;
            bubble->subtractPoints = -5;
            rt().createPrefab("Picture", tmpl)->addComponent<engine::SpriteRenderer>();
            checkTemplate = rt().createPrefab("CheckMark");
            checkTemplate->setTag(Game::kCheckTag);

            auto sprite = [](const char* n) { return std::make_shared<engine::Sprite>(engine::Sprite{n}); };
            auto clip = [](const char* n, float len) { return std::make_shared<engine::AudioClip>(n, len); };
            DataBubblesDefault question;
            question.audioClipAnswer = clip("question", 3.0f);
            // The four answers cover a right one with a clip, a wrong one and a right one without
            // a clip. The clip lengths of 2 s and 1 s differ, so the gap between two plays tells
            // which clip filled it.
            question.answerOptions = {{sprite("a"), true, clip("answer a", 2.0f), entries.at(0)},
                                      {sprite("b"), false, nullptr, nullptr},
                                      {sprite("c"), true, clip("answer c", 1.0f), entries.at(1)},
                                      {sprite("d"), true, nullptr, nullptr}};

            SceneObject* gameObj = s.createObject("Game");
            game = gameObj->addComponent<Game>();
            // Adding the game puts its timer and score keeper on the same object; they are looked
            // up here, not added.
            clock = gameObj->getComponent<Timer>();
            keeper = gameObj->getComponent<ScoreManager>();
            clock->timeInSeconds = 10.0f;
            game->dataBubbles = {question};
            game->countdown = 2.0f;
            game->bubbleScale = 0.25f;
            game->TextScore = scoreText;
            for (Transform* t : spawns) game->bubbleSpawnPoints.emplace_back(t);
            game->bubblesDestructionPoints.emplace_back(&destination->transform());
            game->countdownPanel = countdownPanel;
            game->bubbleTemplate = tmpl;
            game->checkTemplate = checkTemplate;
            game->EndPanel = endPanel;
            game->audioSourceBubbleOption = narration;
            game->startGame.bind(recorder, "Started");
            game->endGame.bind(recorder, "Ended");
        });
        // One frame has run when build() returns, so game time is no longer 0. A test that
        // measures times has to take its own starting point.
        frames(1);
    }
    BubbleDefault* bubbleAt(std::size_t i) const {
        // at() throws for an index beyond the pool. An entry can also outlive its bubble, and then
        // the result is null.
        SceneObject* o = game->bubblePool().at(i).get();
        return o ? o->getComponent<BubbleDefault>() : nullptr;
    }
    // The narration source's plays after the question, with their game times.
    Texts clips() const {
        // Nothing is filtered out: the question plays through the same source, so after one start
        // it is entry 0 and the first answer's clip is entry 1.
        Texts out;
        for (auto& r : narration->history()) out.push_back(r.clip);
        return out;
    }
    Times clipTimes() const {
        // Same order as clips(), so an index means the same play in both lists.
        Times out;
        for (auto& r : narration->history()) out.push_back(r.time);
        return out;
    }
    // Pops the pooled bubble i as its contact would: the class-wide notification reaches the game.
    void pop(std::size_t i) { game->ValidateAnswer(bubbleAt(i)); }
};

// Launches fall on whole seconds after StartGame. Ten seconds of clock and one more before the
// clear leave room for eleven, and the one at 11 s still fits because the clear comes a frame
// later.
TEST_F(IntervalTest, OneBubbleEveryIntervalExactlyAtASpawnPointUntilTheClear) {
    build();
    const double start = engine::Time::time();
    game->StartGame();
    Times launched;
    std::size_t seen = 0;
    while (engine::Time::time() < start + 14.0) {
        frames(1);
        // `seen` never goes down, so after the clear this branch stays quiet. A launch after the
        // clear would be caught by the empty() check below, not here.
        if (game->bubblePool().size() > seen) {
            ASSERT_EQ(game->bubblePool().size(), seen + 1) << "one launch at a time";
            launched.push_back(engine::Time::time() - start);
            const Vec3 at = bubbleAt(seen)->transform().position();
            EXPECT_TRUE(at == spawns.at(0)->position() || at == spawns.at(1)->position());
            EXPECT_EQ(bubbleAt(seen)->transform().localScale(), Vec3(0.25f));
            seen = game->bubblePool().size();
        }
    }
    // The clock ends after 10 s (seen a frame later); the clear 1 s after that stops the launches.
    Times expected;
    for (int k = 1; k <= 11; ++k) expected.push_back(k);
    ASSERT_EQ(launched.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(launched.at(i), expected.at(i), 1e-9) << i;
    EXPECT_TRUE(game->bubblePool().empty());
    // Answers in order: a, b, c, d, a, ...
    EXPECT_EQ(game->bubbleIndex(), 11 % 4);
}

TEST_F(IntervalTest, RightAnswersQueueTheirClipsOneAfterAnother) {
    build();
    game->StartGame();  // the question plays at once
    runFor(4.5);        // bubbles a, b, c, d
    clearLog();
    pop(0);
    runFor(0.25);
    pop(2);
    // Answer d is right but has no clip: it counts as correct, adds nothing to the queue and so
    // writes no queuing line in the log below.
    pop(3);
    runFor(0.25);
    pop(0);
    EXPECT_EQ(logTexts(engine::log::Level::Info),
              (Texts{"ValidateAnswer called for bubble 0 of type GoodObject",
                     "Exploto la burbuja y deberia reproducir el audio", "Queuing audio for bubble 0",
                     "ValidateAnswer called for bubble 2 of type GoodObject",
                     "Exploto la burbuja y deberia reproducir el audio", "Queuing audio for bubble 2",
                     "ValidateAnswer called for bubble 3 of type GoodObject",
                     "Exploto la burbuja y deberia reproducir el audio",
                     "ValidateAnswer called for bubble 0 of type GoodObject",
                     "Exploto la burbuja y deberia reproducir el audio", "Queuing audio for bubble 0"}));
    EXPECT_EQ(findLog("Exploto la burbuja y deberia reproducir el audio")->context, "a");  // the picture
    // The first a left the queue when it began to play; c and the second a are the two that wait.
    EXPECT_EQ(game->audioQueue().size(), 2u);
    EXPECT_TRUE(game->isAudioPlaying());
    // Counted from StartGame, the first a plays from 4.5 to 6.5 s, c to 7.5 s and the second a to
    // 9.5 s. Six more seconds reach 11 s, when all three are over.
    runFor(6.0);
    EXPECT_EQ(clips(), (Texts{"question", "answer a", "answer c", "answer a"}));
    const Times t = clipTimes();
    EXPECT_NEAR(t.at(2) - t.at(1), 2.0, 1e-9);  // a's length, not overlapped
    EXPECT_NEAR(t.at(3) - t.at(2), 1.0, 1e-9);
    EXPECT_FALSE(game->isAudioPlaying());
    EXPECT_TRUE(game->audioQueue().empty());
    EXPECT_TRUE(entries.at(0)->activeSelf());
    EXPECT_TRUE(entries.at(1)->activeSelf());
    // Pops of 0, 2, 3 and 0 again: a repeated right answer is counted each time.
    EXPECT_EQ(game->correct_answers_count, 4);
}

TEST_F(IntervalTest, AWrongPopLogsOnlyItsValidationLine) {
    build();
    game->StartGame();
    // By 2.5 s two bubbles are out, so pool index 1 is b, the wrong answer.
    runFor(2.5);
    clearLog();
    pop(1);
    EXPECT_EQ(logTexts(engine::log::Level::Info), (Texts{"ValidateAnswer called for bubble 1 of type BadObject"}));
    EXPECT_TRUE(game->audioQueue().empty());
    EXPECT_EQ(rt().findWithTag(Game::kCheckTag), nullptr);  // no check mark for a wrong answer
}

// Goes through a touch in the scene instead of pop(). The hand stays where the bubble was for
// several frames, so a contact handled twice would show in the count and in the score.
TEST_F(IntervalTest, ARealContactPopsAndValidatesOnce) {
    build();
    SceneObject* hand = nullptr;
    game->StartGame();
    // The first launch falls exactly at 1 s, so this run ends with one bubble in the pool.
    runFor(1.0);
    ASSERT_EQ(game->bubblePool().size(), 1u);
    hand = bubbletest::makeHand(*rt().activeScene(), "Hand", bubbleAt(0)->transform().position());
    runFor(0.1);
    EXPECT_EQ(countLog("ValidateAnswer called for bubble 0 of type GoodObject"), 1);
    EXPECT_EQ(keeper->GetScore(), 10.0f);
    EXPECT_NE(rt().findWithTag(Game::kCheckTag), nullptr);  // the check mark in front of the camera
    (void)hand;
}

// At 64 frames a second, 63 + 1 frames make the 1 s up to the clear, and 95 + 1 more make 160
// frames, or 2.5 s, up to the end window. Each step is checked a frame early as well, so an early
// one fails too.
TEST_F(IntervalTest, PausingTheClockEndsTheGameInTwoAndAHalfSeconds) {
    build();
    game->StartGame();
    runFor(3.5);
    const double paused = engine::Time::time();
    clock->Pause();
    frames(63);
    EXPECT_FALSE(game->bubblePool().empty());
    frames(1);  // 1 s: the bubbles go, `endGame` and the score text in the same step
    EXPECT_TRUE(game->bubblePool().empty());
    EXPECT_EQ(recorder->events, (Texts{"started", "ended"}));
    EXPECT_NEAR(recorder->times("ended").at(0) - paused, 1.0, 1e-9);
    // No bubble was popped, so the text shows the untouched score.
    EXPECT_EQ(scoreText->text, "0");
    frames(95);
    EXPECT_FALSE(endPanel->activeSelf());
    frames(1);  // 2.5 s
    EXPECT_TRUE(endPanel->activeSelf());
}

// The end sequence stops the processor while clips wait: the next game's narration still plays.
TEST_F(IntervalTest, ALaterGameNarratesAfterTheEndStoppedTheQueue) {
    build();
    game->StartGame();
    runFor(3.5);
    pop(0);  // a plays for 2 s
    pop(2);  // c waits, then plays for 1 s
    pop(0);  // a waits
    game->EndGame();
    // The first a ends 2 s after its pop and c then runs until 3 s. At 2.45 s c is therefore
    // playing and only the second a still waits.
    runFor(2.45);
    EXPECT_TRUE(game->isAudioPlaying());
    EXPECT_EQ(game->audioQueue().size(), 1u);
    runFor(0.1);  // the end window opens; the queue goes with the stopped processor
    EXPECT_TRUE(endPanel->activeSelf());
    EXPECT_FALSE(game->isAudioPlaying());
    EXPECT_TRUE(game->audioQueue().empty());
    EXPECT_EQ(clips(), (Texts{"question", "answer a", "answer c"}));

    clock->Stop();
    game->StartGame();
    // The first game launched at 1, 2, 3 and 4 s, the last of them in the second before its clear.
    // That is one full round, which brings the index back to 0.
    runFor(1.5);  // answers carry on in order: this game's first bubble is a again
    game->ValidateAnswer(bubbleAt(0));
    // The 3 s question is still running at 1.5 s, yet the answer's play is recorded within the
    // call: the queue waits for earlier answer clips, not for the question.
    EXPECT_EQ(clips(), (Texts{"question", "answer a", "answer c", "question", "answer a"}));
}

// The object switched off mid-clip stops the processor too; the next right answer starts afresh.
TEST_F(IntervalTest, AProcessorStoppedByDeactivationDoesNotBlockTheQueue) {
    build();
    game->StartGame();
    runFor(3.5);
    pop(0);
    pop(2);
    // Switched off while a plays and c waits. A playing flag left set here would make every later
    // right answer queue up behind a clip that nobody finishes.
    game->sceneObject().setActive(false);
    game->sceneObject().setActive(true);
    pop(2);
    EXPECT_EQ(clips(), (Texts{"question", "answer a", "answer c"}));
    // The c that was waiting went with the stopped processor. Had it stayed, the last pop would
    // have played one c and left the other in the queue.
    EXPECT_EQ(game->audioQueue().size(), 0u);
}

TEST_F(IntervalTest, LaunchIntervalsThatAreNotAboveZeroAreRefusedAndTinyOnesRaised) {
    build();
    // NaN is in the list because it compares false with everything, so a plain `delay <= 0` test
    // would let it through.
    for (float delay : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        clearLog();
        game->creationDelay = delay;
        game->StartGame();
        runFor(2.0);
        EXPECT_TRUE(game->bubblePool().empty()) << delay;
        EXPECT_EQ(countLogContaining("is not above 0; no bubbles", engine::log::Level::Error), 1) << delay;
        // The refusal concerns the bubbles only; the start event is still raised.
        EXPECT_EQ(recorder->events.back(), "started");
    }
    // Without a lower limit, one frame of 1/64 s would owe over 15 million launches at this
    // interval. Raised to 0.01 s, it owes those at 0 and 0.01 s, hence at most two.
    game->creationDelay = 1e-9f;
    game->startAfter = 0.0f;
    game->StartGame();
    frames(1);
    EXPECT_EQ(countLogContaining("raised to 0.01", engine::log::Level::Warning), 1);
    EXPECT_LE(game->bubblePool().size(), 2u);
    game->ClearTheBubblesFromTheScene();
    game->creationDelay = 1.0f;
    // The first launch is long overdue, but missed intervals are not made up for.
    game->startAfter = -1e9f;  // long past: one launch now, not a billion
    game->StartGame();
    frames(1);
    EXPECT_EQ(game->bubblePool().size(), 1u);
}

TEST_F(IntervalTest, ClearingMidGameStopsTheLaunchesAndQDoublesTheRate) {
    build();
    game->StartGame();
    runFor(3.5);
    EXPECT_EQ(game->bubblePool().size(), 3u);
    game->ClearTheBubblesFromTheScene();
    frames(1);
    EXPECT_TRUE(game->bubblePool().empty());
    EXPECT_EQ(rt().findObjectsOfType<BubbleDefault>().size(), 0u);
    runFor(3.0);
    EXPECT_TRUE(game->bubblePool().empty());

    // The clock still runs from the first game, so it is stopped before a new one starts.
    clock->Stop();
    game->StartGame();
    runFor(0.5);
    rt().service<engine::Input>().queueKey(engine::KeyCode::Q, true);
    // The key is held for one frame. It starts a second series of launches beside the first, and
    // both fill the same pool.
    frames(1);
    rt().service<engine::Input>().queueKey(engine::KeyCode::Q, false);
    // The run ends 3.5 s after StartGame, just before the key's third launch is due: three
    // launches from one series and two from the other make five.
    runFor(3.0 - kFrame);
    // 1, 2, 3 s from the first start, and 1.5, 2.5 s from the key's.
    EXPECT_EQ(game->bubblePool().size(), 5u);
    // One question for each start: the two calls and the key.
    EXPECT_EQ(clips(), (Texts{"question", "question", "question"}));
}

// A long game of launches whose bubbles fly out keeps the pool near the bubbles still in the air.
TEST_F(IntervalTest, ALongGameKeepsThePoolToTheBubblesStillFlying) {
    build();
    // Set on the template, so each bubble launched from it gets this speed.
    game->bubbleTemplate->getComponent<BubbleDefault>()->speed = 0.5f;  // 2 s in the air
    // An hour on the clock keeps the game from ending within the two minutes played here.
    clock->timeInSeconds = 3600.0f;
    game->creationDelay = 0.1f;
    game->StartGame();
    std::size_t most = 0;
    for (int step = 0; step < 12; ++step) {  // two minutes, some 1200 launches
        runFor(10.0);
        most = std::max(most, game->bubblePool().size());
    }
    // The pool may keep entries of bubbles that are gone, but not without limit: if none were
    // dropped it would reach about 1200, far above 512.
    EXPECT_LE(most, 2u * 256u);
    // A launch every 0.1 s and 2 s of flight put about 20 bubbles in the air; two more are allowed
    // for the edges.
    EXPECT_LE(rt().findObjectsOfType<BubbleDefault>().size(), 22u);
}

// Needs no scene, since it reads only the type's registered fields. Their order is part of the
// check: a field moved, renamed or added makes it fail.
TEST(IntervalFields, TheSameSettingsAsTheWaveQuizAfterTheBaseReferences) {
    Texts names;
    for (const engine::FieldInfo* f : Game::staticType().allFields()) names.push_back(f->name);
    EXPECT_EQ(names, (Texts{"timer", "scoreManager", "dataBubbles", "iconsList", "isRandomAnswers", "countdown", "bubbleScale",
                            "startAfter", "creationDelay", "TextScore", "bubbleSpawnPoints", "bubblesDestructionPoints",
                            "countdownPanel", "bubbleTemplate", "checkTemplate", "EndPanel", "audioSourceBackground",
                            "audioSourceBubbleOption", "startGame", "endGame", "changeDataBubble", "questionsRandom",
                            "correct_answers_count", "currentAnswer", "answerRecord"}));
    const BubbleOptionDefault option;
    EXPECT_TRUE(option.isCorrect);
}

}  // namespace
