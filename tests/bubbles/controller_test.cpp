/*
 * Drives a BasicBubbleMechanicsController through whole quiz games in a simulated scene and checks
 * what players would see, hear and score. The fixture builds one scene with a single question, and
 * each case then triggers a public entry point, steps the runtime in fixed frames and compares
 * bubbles, logs, audio history and recorded events with times worked out by hand. Tables of cases
 * rebuild the runtime for each row, so no state leaks between rows. Random choices are checked by
 * replaying the same draws on a second generator with the same seed.
 */
#include "bubbles/BasicBubbleMechanicsController.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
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
using Texts = std::vector<std::string>;
using Times = std::vector<double>;
using Game = BasicBubbleMechanicsController;

// A power of two is exact in binary floating point, so sums of frames carry no rounding error.
// That is why many tests below can compare times for equality instead of within a tolerance.
constexpr double kFrame = 1.0 / 64.0;  // the fixture's frame

// Holds raw pointers into the current runtime's scene. They are valid only after build() and go
// stale at the next rebuild(), so a test must not carry one across rows of a table.
class QuizTest : public bubbletest::Test {
public:
    Game* game = nullptr;
    Timer* clock = nullptr;
    ScoreManager* keeper = nullptr;
    Recorder* recorder = nullptr;
    SceneObject *camera = nullptr, *countdownPanel = nullptr, *endPanel = nullptr, *hand = nullptr;
    SceneObject *bubbleTemplate = nullptr, *checkTemplate = nullptr;
    engine::Text* scoreText = nullptr;
    engine::AudioSource *narration = nullptr, *background = nullptr;
    // Only right answers have an entry, so these indexes differ from the answer indexes:
    // entries[1] belongs to answer C, whose answer index is 2.
    std::vector<SceneObject*> entries;  // check-list entries of answers A and C
    std::vector<Transform*> spawns, destinations;
    std::vector<engine::Asset<engine::Sprite>> pictures;

    // Three spawn points, two destinations, one question: A (right), B (wrong), C (right).
    void build(int spawnCount = 3) {
        // The tag has to be declared before the check template is given it further down.
        rt().declareTag(Game::kCheckTag);
        startWith([&](engine::Scene& s) {
            camera = s.createObject("Main Camera");
            camera->setTag("MainCamera");
            camera->addComponent<engine::Camera>();
            camera->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
            recorder = s.createObject("Recorder")->addComponent<Recorder>();
            // The hand waits far below the spawn points, so it touches no bubble by itself. Pops
            // happen only where a test asks for one.
            hand = bubbletest::makeHand(s, "Hand", Vec3(0.0f, -50.0f, 0.0f));
            for (int i = 0; i < spawnCount; ++i) {
                SceneObject* p = s.createObject("Spawn" + std::to_string(i));
                // Points lie 3 apart on x and share y and z, so the x position alone tells which
                // spawn point a bubble came from.
                p->transform().setPosition(Vec3(static_cast<float>(i) * 3.0f, 1.0f, 2.0f));
                spawns.push_back(&p->transform());
            }
            for (int i = 0; i < 2; ++i) {
                SceneObject* p = s.createObject("Destination" + std::to_string(i));
                p->transform().setPosition(Vec3(static_cast<float>(i) * 3.0f, 6.0f, 2.0f));
                destinations.push_back(&p->transform());
            }
            // Both windows start inactive, so a later activeSelf() of true shows that the
            // controller opened them.
            auto window = [&](const char* name) {
                SceneObject* w = s.createObject(name, nullptr, true);
                w->addComponent<SettingsWindowsAnimation>();
                w->setActive(false);
                return w;
            };
            countdownPanel = window("CountdownPanel");
            endPanel = window("EndPanel");
            scoreText = s.createObject("Score", endPanel, true)->addComponent<engine::Text>();
            narration = bubbletest::quietSource(s.createObject("Narration"), nullptr, 0.0f);
            background = bubbletest::quietSource(s.createObject("Background"), "music", 60.0f);
            for (const char* name : {"EntryA", "EntryC"}) {
                SceneObject* e = s.createObject(name);
                e->setActive(false);
                entries.push_back(e);
            }

            bubbleTemplate = rt().createPrefab("AnswerBubble");
            auto* bubble = bubbletest::dressBubble<Bubble>(bubbleTemplate, 1.0f);
            // These values give the score checked after two right pops and one wrong one: 10 + 10
            // - 5 = 15.
            bubble->addPoints = 10;
            bubble->subtractPoints = -5;
            rt().createPrefab("Picture", bubbleTemplate)->addComponent<engine::SpriteRenderer>();
            checkTemplate = rt().createPrefab("CheckMark");
            checkTemplate->setTag(Game::kCheckTag);
            // The offset is not zero so that a test can see it kept as the mark's local position
            // once the mark hangs under the camera.
            checkTemplate->transform().setPosition(Vec3(0.0f, 0.0f, 0.5f));

            for (const char* name : {"a", "b", "c"}) pictures.push_back(std::make_shared<engine::Sprite>(engine::Sprite{name}));
            DataBubbles question;
            question.audioClipAnswer = std::make_shared<engine::AudioClip>("question", 3.0f);
            // B has neither clip nor entry, so any sound or entry seen after a pop must come from
            // A or C.
            question.answerOptions = {
                {pictures.at(0), true, std::make_shared<engine::AudioClip>("answer a", 2.0f), entries.at(0)},
                {pictures.at(1), false, nullptr, nullptr},
                {pictures.at(2), true, std::make_shared<engine::AudioClip>("answer c", 2.0f), entries.at(1)},
            };

            SceneObject* gameObj = s.createObject("Game");
            game = gameObj->addComponent<Game>();
            // The test adds neither the timer nor the score manager itself; both are expected on
            // the object once the controller has been added.
            clock = gameObj->getComponent<Timer>();
            keeper = gameObj->getComponent<ScoreManager>();
            game->dataBubbles = {question};
            // With the one second lead-in of StartMechanic, a countdown of 2 puts the game start 3
            // seconds after the call.
            game->countdown = 2.0f;
            game->bubbleScale = 0.3f;
            game->TextScore = scoreText;
            for (Transform* t : spawns) game->bubbleSpawnPoints.emplace_back(t);
            for (Transform* t : destinations) game->bubblesDestructionPoints.emplace_back(t);
            game->countdownPanel = countdownPanel;
            game->bubbleTemplate = bubbleTemplate;
            game->checkTemplate = checkTemplate;
            game->EndPanel = endPanel;
            game->audioSourceBackground = background;
            game->audioSourceBubbleOption = narration;
            // The recorder notes these as "started" and "ended" with their times, which is how
            // tests see when the controller raised each event.
            game->startGame.bind(recorder, "Started");
            game->endGame.bind(recorder, "Ended");
        });
        // One frame passes before a test takes its time origin, so expected times count from after
        // this call, not from zero.
        frames(1);
    }

    // A new runtime and scene for the next case of a table.
    void rebuild(int spawnCount = 3) {
        fresh();
        spawns.clear();
        destinations.clear();
        entries.clear();
        pictures.clear();
        known_.clear();
        build(spawnCount);
    }

    // The time is the runtime's clock after the frame in which the bubble was first found, so
    // subtract the test's own t0 to get a delay.
    struct Seen {
        double time;
        Bubble* bubble;
    };
    // Steps frame by frame and notes each bubble when it first appears.
    std::vector<Seen> watch(double seconds) {
        std::vector<Seen> out;
        // Bubbles already alive at the call are marked as known, so the result holds only arrivals
        // during this watch. An empty result therefore does not mean that the scene is empty;
        // live() answers that.
        for (Bubble* b : rt().findObjectsOfType<Bubble>()) known_.insert(b->instanceId());
        // Rounds to whole frames: 0.5 seconds is 32 frames and 3 seconds is 192. A launch due
        // exactly at the end of the span is still caught, because the check follows each step.
        const int n = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < n; ++i) {
            frames(1);
            // The insert succeeds only for an id not met before, so a bubble is reported once
            // however many frames it lives.
            for (Bubble* b : rt().findObjectsOfType<Bubble>())
                if (known_.insert(b->instanceId()).second) out.push_back({rt().time(), b});
        }
        return out;
    }
    std::vector<Bubble*> live() const { return rt_->findObjectsOfType<Bubble>(); }
    // Hands the contact straight to the bubble without moving the hand or stepping a frame.
    // Effects that are not delayed can be checked right after the call.
    void pop(Bubble* b) {
        b->deliverContact(engine::Behaviour::Contact::TriggerEnter, hand->getComponent<engine::Collider>(), nullptr);
    }
    std::vector<std::string> systemInfo() const { return logTexts(engine::log::Level::Info, true); }
    // The results point into the source's own history, so tests look them up again after each step
    // instead of keeping them.
    std::vector<const engine::AudioSource::PlayRecord*> narrated(const std::string& clip) const {
        std::vector<const engine::AudioSource::PlayRecord*> out;
        for (auto& r : narration->history())
            if (r.clip == clip) out.push_back(&r);
        return out;
    }
    // Counts marks placed in the scene. The template carries the same tag but is not counted,
    // which the checks for zero marks rely on.
    int marks() const { return static_cast<int>(rt_->findAllWithTag(Game::kCheckTag).size()); }

private:
    std::set<std::uint64_t> known_;
};

// Inherited fields come first, then the controller's own in registration order. Renaming, adding
// or moving a field breaks this list on purpose, so it must be updated together with the
// controller.
TEST(QuizFields, TheControllerRegistersTheBaseReferencesThenItsOwnFieldsInOrder) {
    Texts names;
    for (const engine::FieldInfo* f : Game::staticType().allFields()) names.push_back(f->name);
    EXPECT_EQ(names, (Texts{"timer", "scoreManager", "dataBubbles", "iconsList", "isRandomAnswers", "countdown", "bubbleScale",
                            "startAfter", "creationDelay", "TextScore", "bubbleSpawnPoints", "bubblesDestructionPoints",
                            "countdownPanel", "bubbleTemplate", "checkTemplate", "EndPanel", "audioSourceBackground",
                            "audioSourceBubbleOption", "startGame", "endGame", "changeDataBubble", "questionsRandom",
                            "correct_answers_count", "currentAnswer", "answerRecord"}));
    // Defaults before scene data.
    const Game defaults;
    // These values apply when the scene sets nothing. The fixture overrides countdown and
    // bubbleScale but leaves startAfter and creationDelay at 1, so the default schedule below
    // depends on them.
    EXPECT_EQ(defaults.startAfter, 1.0f);
    EXPECT_EQ(defaults.creationDelay, 1.0f);
    EXPECT_EQ(defaults.countdown, 0.0f);
    EXPECT_EQ(defaults.bubbleScale, 0.0f);
    EXPECT_FALSE(defaults.isRandomAnswers);
    EXPECT_TRUE(BubbleOption{}.isCorrect);
}

// Launch delays in seconds for three spawn points and default settings. Wave w holds three
// launches at startAfter + 9w plus -0.5, 1 and 2, so wave 1 gives 1 + 9 - 0.5 = 9.5, then 11 and
// 12. The ratio 3 / 1 gives waves 0 to 3, twelve launches in all.
const Texts kDefaultSchedule = {"0.5", "2", "3", "9.5", "11", "12", "18.5", "20", "21", "27.5", "29", "30"};

// ---- the wave schedule -----------------------------------------------------------------------------

TEST_F(QuizTest, TheWaveCountFollowsSpawnPointsOverTheDivisor) {
    struct Case {
        const char* name;
        int spawns;
        float creationDelay, startAfter;
        Texts logged;
    };
    // Dividing by infinity gives a ratio of 0, which is a usable number and leaves just wave 0,
    // unlike a divisor of zero.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {
             Case{"defaults", 3, 1.0f, 1.0f, kDefaultSchedule},
             Case{"4 / 3 rounds up to 2", 4, 3.0f, 1.0f, {"0.5", "2", "3", "9.5", "11", "12", "18.5", "20", "21"}},
             Case{"2 / 4 rounds up to 1", 2, 4.0f, 1.0f, {"0.5", "2", "3", "9.5", "11", "12"}},
             Case{"start at once", 3, 1.0f, 0.0f, {"-0.5", "1", "2", "8.5", "10", "11", "17.5", "19", "20", "26.5", "28", "29"}},
             Case{"an endless divisor leaves one wave", 2, inf, 1.0f, {"0.5", "2", "3"}},
             Case{"zero divisor: infinite, no wave", 1, 0.0f, 1.0f, {}},
             Case{"0 / 0: not a number, no wave", 0, 0.0f, 1.0f, {}},
             Case{"negative divisor: no wave", 3, -1.0f, 1.0f, {}},
         }) {
        SCOPED_TRACE(c.name);
        rebuild(c.spawns);
        game->creationDelay = c.creationDelay;
        game->startAfter = c.startAfter;
        // Drops what the rebuild logged, so that only lines written by StartGame are compared. No
        // frame runs in between: the whole schedule is logged inside the call.
        clearLog();
        game->StartGame();
        EXPECT_EQ(systemInfo(), c.logged) << "each launch logs its delay at game start, in schedule order";
        EXPECT_EQ(recorder->events, Texts{"started"});
    }
}

TEST_F(QuizTest, ATinyDivisorIsCappedInsteadOfStartingBillionsOfLaunches) {
    rebuild(3);
    // 3 / 1e-9 would ask for about three billion waves. The cap limits the last wave number, not
    // the count of waves, hence the + 1 in the size check, with three launches for each wave.
    game->creationDelay = 1e-9f;
    clearLog();
    game->StartGame();
    EXPECT_EQ(countLogContaining("capped at 10000", engine::log::Level::Warning), 1);
    EXPECT_EQ(systemInfo().size(), 3u * (BasicBubbleMechanicsController::kMaxWaves + 1));
}

TEST_F(QuizTest, AStartThatIsNotANumberLaunchesEveryBubbleAtTheNextFrame) {
    rebuild();
    // Every delay is a sum with startAfter, so all of them become not a number. The wave count
    // does not use startAfter and stays at four waves, which makes twelve launches.
    game->startAfter = std::nanf("");
    const double t0 = rt().time();
    game->StartGame();
    // Watching longer than one frame makes sure that no launch trails behind the others.
    auto seen = watch(0.5);
    EXPECT_EQ(seen.size(), 12u);
    for (const auto& s : seen) EXPECT_NEAR(s.time - t0, kFrame, 1e-9);
}

TEST_F(QuizTest, LaunchesComeAtTheirTimesAndHeightsWithTheAnswersInOrder) {
    // The start of 0 is included because it makes the first delay -0.5, which cannot be met on
    // time and so exercises the next-frame rule.
    for (float startAfter : {1.0f, 0.0f}) {
        SCOPED_TRACE(startAfter);
        rebuild();
        game->startAfter = startAfter;
        const double t0 = rt().time();
        game->StartGame();
        auto seen = watch(31.0);
        ASSERT_EQ(seen.size(), 12u);
        // For each launch in a wave: its offset in seconds from the wave's base time, then its
        // height above the spawn point.
        const float slots[3][2] = {{-0.5f, 0.2f}, {1.0f, 0.5f}, {2.0f, 0.8f}};
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            Bubble* b = seen[i].bubble;
            const int wave = static_cast<int>(i / 3);
            // For example i = 4 is wave 1, slot 1: with startAfter 1 it is due at 1 + 9 + 1 = 11
            // seconds.
            const double due = startAfter + 9.0 * wave + slots[i % 3][0];
            // A delay of zero or less fires on the next frame.
            EXPECT_NEAR(seen[i].time - t0, due > 0.0 ? due : kFrame, 1e-9);
            const Vec3 p = b->transform().position();
            // The spawn point is drawn at random even with answers in order, so the bubble may sit
            // above any of them. Only its height is fixed by the slot.
            bool onASpawn = false;
            for (Transform* s : spawns)
                onASpawn = onASpawn || (std::abs(p.x - s->position().x) < 1e-5f && std::abs(p.z - s->position().z) < 1e-5f &&
                                        std::abs(p.y - s->position().y - slots[i % 3][1]) < 1e-5f);
            EXPECT_TRUE(onASpawn) << engine::text::vec(p);
            EXPECT_EQ(b->transform().localScale(), Vec3(0.3f));
            EXPECT_EQ(b->transform().rotation(), engine::Quat(1, 0, 0, 0));
            // Twelve launches over three answers wrap round four times, and since each wave has
            // three launches, the slot number equals the answer index here.
            const int answer = static_cast<int>(i % 3);
            EXPECT_EQ(b->bubbleIndex, answer);
            EXPECT_EQ(b->typeObject, answer == 1 ? Bubble::TypeObject::BadObject : Bubble::TypeObject::GoodObject);
            EXPECT_EQ(b->sceneObject().findChild("Picture")->getComponent<engine::SpriteRenderer>()->sprite, pictures.at(answer));
            // The pool keeps launch order, so entry i is the bubble that was seen as number i.
            EXPECT_EQ(&b->sceneObject(), game->bubblePool().at(i).get());
        }
    }
}

// Neither clearing the bubbles nor starting again resets the position in the answer list. Four
// launches use A, B, C, A, so the next game begins with B, and bubbleIndex() then already names C
// as the next one.
TEST_F(QuizTest, InOrderModeTheAnswersCarryOnIntoTheNextGame) {
    build();
    game->StartGame();
    auto first = watch(9.5);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.back().bubble->bubbleIndex, 0) << "the fourth launch wraps to the first answer";
    // Also drops the first game's pending launches; otherwise they would mix with those of the
    // second game.
    game->ClearTheBubblesFromTheScene();
    game->StartGame();
    auto second = watch(0.5);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front().bubble->bubbleIndex, 1);
    EXPECT_EQ(game->bubbleIndex(), 2);
}

TEST_F(QuizTest, InRandomModeEachBubbleCarriesTheIndexDrawnForIt) {
    build();
    game->isRandomAnswers = true;
    game->StartGame();
    auto seen = watch(31.0);
    ASSERT_EQ(seen.size(), 12u);
    // The same generator, drawn in the same order: spawn point, destination, answer.
    engine::Random mirror(0);
    std::set<int> drawn;
    for (const Seen& s : seen) {
        const int spawn = mirror.range(0, 3);
        const int destination = mirror.range(0, 2);
        const int answer = mirror.range(0, 3);
        drawn.insert(answer);
        Bubble* b = s.bubble;
        EXPECT_EQ(b->bubbleIndex, answer);
        EXPECT_FLOAT_EQ(b->transform().position().x, spawns.at(spawn)->position().x);
        // The destination has no visible effect at launch, so the test reads the bubble's own
        // field instead.
        EXPECT_EQ(bubbletest::field<Ref<Transform>>(*b, "endPosition").get(), destinations.at(destination));
        EXPECT_EQ(b->sceneObject().findChild("Picture")->getComponent<engine::SpriteRenderer>()->sprite, pictures.at(answer));
        EXPECT_EQ(b->typeObject, answer == 1 ? Bubble::TypeObject::BadObject : Bubble::TypeObject::GoodObject);
    }
    // Guards against a pass in which every draw gave the same answer and the index would prove
    // nothing.
    EXPECT_GT(drawn.size(), 1u);
}

// ---- answers ---------------------------------------------------------------------------------------

TEST_F(QuizTest, ARightPopShowsItsEntryPlaysItsClipLaterAndFlashesTheCheckMark) {
    build();
    game->StartGame();
    auto seen = watch(3.0);  // A, B, C
    ASSERT_EQ(seen.size(), 3u);
    frames(1);
    const double tp = rt().time();
    pop(seen[0].bubble);
    EXPECT_TRUE(entries[0]->activeSelf());
    EXPECT_FALSE(entries[1]->activeSelf());
    EXPECT_EQ(game->correct_answers_count, 1);
    ASSERT_EQ(marks(), 1);
    SceneObject* mark = rt().findWithTag(Game::kCheckTag);
    EXPECT_EQ(mark->transform().parent(), &camera->transform());
    // The template's position is taken as an offset from the camera, so the mark stays in front of
    // the player as the camera moves.
    EXPECT_EQ(mark->transform().localPosition(), Vec3(0.0f, 0.0f, 0.5f));
    EXPECT_TRUE(narrated("answer a").empty());

    // A second right pop within half a second: its clip overlaps the first; the mark is shown
    // already, so no second one.
    runFor(0.25);
    pop(seen[2].bubble);
    EXPECT_TRUE(entries[1]->activeSelf());
    EXPECT_EQ(marks(), 1);
    runFor(0.25);
    ASSERT_EQ(narrated("answer a").size(), 1u);
    EXPECT_DOUBLE_EQ(narrated("answer a")[0]->time, tp + 0.5);
    EXPECT_TRUE(narrated("answer a")[0]->oneShot);
    runFor(0.25);
    ASSERT_EQ(narrated("answer c").size(), 1u);
    EXPECT_DOUBLE_EQ(narrated("answer c")[0]->time, tp + 0.75);
    EXPECT_EQ(narration->playingOneShots(), 2);
    // Brings the clock to one frame before tp + 1. The second pop did not extend the mark's life,
    // or it would still be there a frame later.
    runFor(0.25 - kFrame);
    EXPECT_EQ(marks(), 1);
    frames(1);
    EXPECT_EQ(marks(), 0) << "the mark goes one second after it came";

    // A wrong pop changes nothing in the controller.
    pop(seen[1].bubble);
    runFor(1.0);
    EXPECT_EQ(game->correct_answers_count, 2);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(narration->history().size(), 3u);  // the question and the two answers
    EXPECT_EQ(keeper->GetScore(), 15.0f) << "the bubbles score themselves";
}

TEST_F(QuizTest, TheRightAnswerCountStopsAtTheLargestInt) {
    build();
    game->StartGame();
    auto seen = watch(3.0);
    ASSERT_EQ(seen.size(), 3u);
    frames(1);
    // One more count would overflow a signed int, which is undefined in C++. The count must stay
    // put without cutting short the rest of the validation.
    game->correct_answers_count = std::numeric_limits<int>::max();
    pop(seen[0].bubble);
    EXPECT_EQ(game->correct_answers_count, std::numeric_limits<int>::max());
    EXPECT_TRUE(entries[0]->activeSelf()) << "the answer is still shown";
}

// None of these is a reference the quiz requires, so each is a silent (debug) skip.
TEST_F(QuizTest, AValidationThatStopsPartWayLeavesLaterPopsCounting) {
    struct Case {
        const char* name;
        std::function<void(QuizTest&, Bubble&)> fault;
        const char* skip;
    };
    for (const Case& c : {
             Case{"answer index past the list", [](QuizTest&, Bubble& b) { b.bubbleIndex = 99; }, "answer index"},
             Case{"negative answer index", [](QuizTest&, Bubble& b) { b.bubbleIndex = -1; }, "answer index"},
             Case{"no main camera", [](QuizTest& t, Bubble&) { t.camera->getComponent<engine::Camera>()->setEnabled(false); },
                  "no main camera"},
             Case{"no check template", [](QuizTest& t, Bubble&) { t.game->checkTemplate = nullptr; }, "no check template"},
         }) {
        SCOPED_TRACE(c.name);
        rebuild();
        game->StartGame();
        auto seen = watch(3.0 + kFrame);
        ASSERT_EQ(seen.size(), 3u);
        // Applied only after the launches, so the bubbles themselves are normal and the fault
        // meets nothing but the validation.
        c.fault(*this, *seen[0].bubble);
        pop(seen[0].bubble);
        EXPECT_EQ(countLogContaining(c.skip, engine::log::Level::Debug), 1);
        EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
        EXPECT_FALSE(game->isAnswerBeingValidated());
        // Longer than the clip delay and the life of the mark, so nothing timed from the first pop
        // can affect the second.
        runFor(1.5);
        pop(seen[2].bubble);
        EXPECT_TRUE(entries[1]->activeSelf()) << "the next right answer is validated";
        // Two, because the pop whose validation stopped was counted as well.
        EXPECT_EQ(game->correct_answers_count, 2);
    }
}

TEST_F(QuizTest, ADisabledControllerValidatesNothingAndEnablingBindsOnce) {
    build();
    game->StartGame();
    auto seen = watch(3.0 + kFrame);
    ASSERT_EQ(seen.size(), 3u);
    // Bubbles report answers through a shared event, so a disabled controller has to be off it.
    // The pop made meanwhile is not made up for when it is enabled again.
    game->setEnabled(false);
    pop(seen[0].bubble);
    EXPECT_FALSE(entries[0]->activeSelf());
    EXPECT_EQ(game->correct_answers_count, 0);
    // Switching on, off and on again must leave a single handler. With two, the pop of C would
    // count twice.
    game->setEnabled(true);
    game->setEnabled(false);
    game->setEnabled(true);
    pop(seen[2].bubble);
    EXPECT_TRUE(entries[1]->activeSelf());
    EXPECT_EQ(game->correct_answers_count, 1);
    EXPECT_EQ(Bubble::OnValidateAnswer->count(), 1u);
}

// ---- starting and ending ---------------------------------------------------------------------------

TEST_F(QuizTest, StartMechanicWaitsASecondOpensTheCountdownThenStartsTheGame) {
    build();
    const double t0 = rt().time();
    game->StartMechanic();
    runFor(1.0 - kFrame);
    EXPECT_FALSE(countdownPanel->activeSelf());
    EXPECT_FALSE(background->isPlaying());
    frames(1);
    EXPECT_TRUE(countdownPanel->activeSelf());
    EXPECT_TRUE(background->isPlaying());
    EXPECT_FALSE(clock->isPlaying);
    clearLog();
    runFor(2.0);  // the countdown
    EXPECT_DOUBLE_EQ(rt().time(), t0 + 3.0);
    EXPECT_TRUE(clock->isPlaying);
    EXPECT_EQ(narrated("question").size(), 1u);
    EXPECT_EQ(systemInfo(), kDefaultSchedule);
    EXPECT_EQ(recorder->times("started"), Times{t0 + 3.0});
    // The window closes with an animation, so it stays active at the moment the game starts and is
    // gone within the next second.
    EXPECT_TRUE(countdownPanel->activeSelf()) << "the window is shrinking";
    runFor(1.0);
    EXPECT_FALSE(countdownPanel->activeSelf());
}

// From the trigger at tt: bubbles and music go at tt + 1, the end event comes at tt + 4, the score
// is on the label by tt + 5.5, and the end window opens at tt + 11.
TEST_F(QuizTest, PauseClockEndAndEndGameEachRunTheWholeEndSequence) {
    struct Case {
        const char* name;
        std::function<void(QuizTest&)> trigger;  // returns after the trigger happened
        // Only a clock that ran out clears its own isPlaying. Pause ends the quiz but leaves the
        // flag set, as EndGame does.
        bool clockRunsAfter;
    };
    for (const Case& c : {
             Case{"pause", [](QuizTest& t) { t.clock->Pause(); }, true},
             Case{"clock end",
                  [](QuizTest& t) {
                      t.clock->timeElapsed = 0.0f;  // the next frame finds it run out
                      t.frames(1);
                  },
                  false},
             Case{"EndGame", [](QuizTest& t) { t.game->EndGame(); }, true},
         }) {
        SCOPED_TRACE(c.name);
        rebuild();
        game->StartMechanic();
        // The game starts at 3 and launches at 3.5, 5 and 6 seconds. The next launch is due at
        // 12.5, so it is still pending when the trigger comes.
        runFor(3.0 + 3.0);  // lead-in, countdown, three launches
        ASSERT_EQ(live().size(), 3u);
        keeper->Add(15.0f);
        c.trigger(*this);
        const double tt = rt().time();
        runFor(1.0 - kFrame);
        EXPECT_EQ(live().size(), 3u);
        EXPECT_TRUE(background->isPlaying());
        frames(1);
        EXPECT_EQ(live().size(), 0u) << "cleared one second after the trigger";
        EXPECT_FALSE(background->isPlaying());
        EXPECT_TRUE(game->bubblePool().empty());
        runFor(4.5);
        EXPECT_EQ(recorder->times("ended"), Times{tt + 4.0});
        EXPECT_EQ(scoreText->text, "15");
        runFor(5.5 - kFrame);
        EXPECT_FALSE(endPanel->activeSelf());
        frames(1);
        EXPECT_DOUBLE_EQ(rt().time(), tt + 11.0);
        EXPECT_TRUE(endPanel->activeSelf());
        // The game is now 14 seconds past its start and its last launch was due at 30, so watching
        // 20 seconds covers the rest of the schedule.
        EXPECT_EQ(clock->isPlaying, c.clockRunsAfter) << "the end sequence leaves the clock alone";
        // The pending launches went with the clear: nothing more comes.
        EXPECT_TRUE(watch(20.0).empty());
    }
}

// End sequences started close together run side by side until one finishes. The first would open
// the window at t0 + 11 and the second at t0 + 13; the first to get there cancels the other.
TEST_F(QuizTest, TheFirstEndSequenceToFinishStopsTheOthersAndALaterTriggerRunsItAgain) {
    build();
    game->StartGame();
    const double t0 = rt().time();
    game->EndGame();
    runFor(2.0);
    game->EndGame();
    runFor(6.0);
    // Now at t0 + 8, both sequences have written the score. If the label is still empty later,
    // neither wrote it again.
    scoreText->text.clear();
    runFor(3.0);  // t0 + 11: the first sequence opens the window and stops the second
    EXPECT_TRUE(endPanel->activeSelf());
    EXPECT_EQ(recorder->times("ended"), (Times{t0 + 4.0, t0 + 6.0}));
    EXPECT_EQ(scoreText->text, "") << "the second sequence wrote its score at t0 + 7.5, before it was cleared";
    // Closed by hand so that a second opening at t0 + 13 would show. The wait runs to t0 + 15.
    endPanel->setActive(false);
    runFor(4.0);
    EXPECT_FALSE(endPanel->activeSelf()) << "the second sequence never reached its end";

    // The cancelling must not block later runs: a new trigger goes through the full sequence from
    // its own start time.
    const double t1 = rt().time();
    game->EndGame();
    runFor(11.0);
    EXPECT_EQ(recorder->times("ended").back(), t1 + 4.0);
    EXPECT_EQ(scoreText->text, "0");
    EXPECT_TRUE(endPanel->activeSelf());
}

TEST_F(QuizTest, ClearingMidGameRemovesEveryBubbleAndStopsTheLaunches) {
    build();
    game->StartGame();
    auto seen = watch(3.0 + kFrame);
    ASSERT_EQ(seen.size(), 3u);
    pop(seen[1].bubble);
    // The pool is not told when a bubble goes away by itself, so it still holds three entries for
    // two live bubbles. Clearing has to cope with the dead entry without logging an error.
    runFor(2.0);  // the popped bubble is gone by itself, still in the pool
    ASSERT_EQ(live().size(), 2u);
    EXPECT_EQ(game->bubblePool().size(), 3u);
    game->ClearTheBubblesFromTheScene();
    frames(1);
    EXPECT_TRUE(live().empty());
    EXPECT_TRUE(game->bubblePool().empty());
    EXPECT_TRUE(watch(30.0).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
}

// The key restarts the game without cancelling the launches already planned, so the two schedules
// overlap.
TEST_F(QuizTest, KeyQStartsAgainWithTheQuestionAndASecondSchedule) {
    build();
    game->StartGame();
    // The first two launches, at 0.5 and 2 seconds, are over by now, which leaves the third as the
    // next one of the first schedule.
    runFor(2.0 + kFrame);
    clearLog();
    engine::Input::current().queueKey(engine::KeyCode::Q, true);
    frames(1);
    const double t1 = rt().time();
    engine::Input::current().queueKey(engine::KeyCode::Q, false);
    EXPECT_EQ(narrated("question").size(), 2u);
    EXPECT_EQ(recorder->times("started").size(), 2u);
    EXPECT_EQ(systemInfo(), kDefaultSchedule);
    EXPECT_TRUE(clock->isPlaying);
    auto seen = watch(1.0);
    Times times;
    for (const Seen& s : seen) times.push_back(s.time);
    // The new schedule's first launch (t1 + 0.5), then the first schedule's third (t0 + 3).
    const double t0 = t1 - 2.0 - 2 * kFrame;
    EXPECT_EQ(times, (Times{t1 + 0.5, t0 + 3.0}));
}

TEST_F(QuizTest, AutoCompleteLevelShowsEveryIcon) {
    build();
    std::vector<engine::Image*> icons;
    for (int i = 0; i < 2; ++i) {
        SceneObject* o = rt().createObject("Icon" + std::to_string(i));
        icons.push_back(o->addComponent<engine::Image>());
        o->setActive(false);
    }
    // The empty slot in the middle must be passed over without stopping the loop before the last
    // icon.
    game->iconsList = {icons[0], nullptr, icons[1]};
    game->AutoCompleteLevel();
    EXPECT_TRUE(icons[0]->sceneObject().activeSelf());
    EXPECT_TRUE(icons[1]->sceneObject().activeSelf());
}

// ---- missing scene data ----------------------------------------------------------------------------

TEST_F(QuizTest, MissingSceneDataIsReportedAndThatStepIsSkipped) {
    struct Case {
        const char* name;
        std::function<void(QuizTest&)> breakIt;
        std::function<void(QuizTest&)> play;
        double seconds;
        const char* error;
        std::function<void(QuizTest&)> then;
        // Draws come in the order spawn point, then destination, and only then are the answers,
        // the template and its parts looked at. So a missing destination leaves one draw, and a
        // missing template leaves two.
        int draws = -1;  // spawn and destination draws made by the first launch; -1: no launch
    };
    auto start = [](QuizTest& t) { t.game->StartGame(); };
    auto end = [](QuizTest& t) { t.game->EndGame(); };
    auto noBubbles = [](QuizTest& t) { EXPECT_TRUE(t.live().empty()); };
    for (const Case& c : {
             Case{"no countdown window", [](QuizTest& t) { t.game->countdownPanel = nullptr; },
                  [](QuizTest& t) { t.game->StartMechanic(); }, 5.0, "no window on the countdown panel",
                  [](QuizTest& t) { EXPECT_FALSE(t.clock->isPlaying); }},
             Case{"no question set", [](QuizTest& t) { t.game->dataBubbles.clear(); }, start, 1.0, "no current question set",
                  [](QuizTest& t) {
                      EXPECT_TRUE(t.clock->isPlaying);
                      EXPECT_TRUE(t.systemInfo().empty());
                      EXPECT_TRUE(t.recorder->events.empty());
                  }},
             Case{"two question sets", [](QuizTest& t) { t.game->dataBubbles.push_back(t.game->dataBubbles.front()); },
                  start, 1.0, "no current question set", noBubbles},
             Case{"a set without answers", [](QuizTest& t) { t.game->dataBubbles.front().answerOptions.clear(); }, start,
                  0.5, "no question set with answers", noBubbles, 2},
             Case{"question clip without a source", [](QuizTest& t) { t.game->audioSourceBubbleOption = nullptr; }, start,
                  1.0, "no audio source for the question", [](QuizTest& t) { EXPECT_TRUE(t.systemInfo().empty()); }},
             Case{"no bubble template", [](QuizTest& t) { t.game->bubbleTemplate = nullptr; }, start, 0.5,
                  "no bubble template", noBubbles, 2},
             Case{"a template without a Bubble",
                  [](QuizTest& t) { t.game->bubbleTemplate = t.rt().createPrefab("Plain"); }, start, 0.5,
                  "no bubble template", noBubbles, 2},
             Case{"no spawn point", [](QuizTest& t) { t.game->bubbleSpawnPoints.clear(); }, start, 0.5, "no spawn point",
                  [](QuizTest& t) {
                      EXPECT_EQ(t.systemInfo(), (Texts{"0.5", "2", "3"})) << "0 / 1 is one wave";
                      EXPECT_TRUE(t.live().empty());
                  },
                  0},
             Case{"no destination", [](QuizTest& t) { t.game->bubblesDestructionPoints.clear(); }, start, 0.5,
                  "no destination", noBubbles, 1},
             Case{"a spawn point that is gone",
                  [](QuizTest& t) {
                      for (auto& s : t.game->bubbleSpawnPoints) s = nullptr;
                  },
                  start, 0.5, "a spawn point is gone", noBubbles, 2},
             Case{"a template without a sprite renderer",
                  [](QuizTest& t) {
                      SceneObject* plain = t.rt().createPrefab("NoPicture");
                      plain->addComponent<Bubble>();
                      t.game->bubbleTemplate = plain;
                  },
                  start, 0.5, "no sprite renderer",
                  [](QuizTest& t) {
                      EXPECT_TRUE(t.live().empty()) << "no bubble outside the pool, without its answer";
                      EXPECT_TRUE(t.game->bubblePool().empty());
                      EXPECT_EQ(t.game->bubbleIndex(), 0);
                  },
                  2},
             Case{"a picture only on a hidden part",
                  [](QuizTest& t) {
                      SceneObject* plain = t.rt().createPrefab("HiddenPicture");
                      plain->addComponent<Bubble>();
                      SceneObject* hidden = t.rt().createPrefab("Hidden", plain);
                      t.rt().createPrefab("Picture", hidden)->addComponent<engine::SpriteRenderer>();
                      hidden->setActive(false);
                      t.game->bubbleTemplate = plain;
                  },
                  start, 0.5, "no sprite renderer", noBubbles, 2},
             Case{"no score label", [](QuizTest& t) { t.game->TextScore = nullptr; }, end, 11.0, "no score label",
                  [](QuizTest& t) { EXPECT_FALSE(t.endPanel->activeSelf()) << "the rest of the sequence is skipped"; }},
             Case{"no end panel", [](QuizTest& t) { t.game->EndPanel = nullptr; }, end, 11.0, "no end panel",
                  [](QuizTest& t) { EXPECT_EQ(t.scoreText->text, "0"); }},
         }) {
        SCOPED_TRACE(c.name);
        rebuild();
        c.breakIt(*this);
        // Cleared after the breaking step, so the error being counted can only come from playing.
        clearLog();
        c.play(*this);
        runFor(c.seconds);
        EXPECT_GE(countLogContaining(c.error, engine::log::Level::Error), 1);
        c.then(*this);
        if (c.draws >= 0) {
            // A launch that stops part-way has still drawn what came before the missing piece.
            engine::Random mirror(0);
            if (c.draws >= 1) mirror.range(0, 3);
            if (c.draws >= 2) mirror.range(0, 2);
            // Comparing the next raw value shows that both generators are at the same point, so
            // the launch made exactly the expected draws. The rows that use this play for 0.5
            // seconds, which reaches only the first launch.
            EXPECT_EQ(rt().random().nextUInt(), mirror.nextUInt()) << "draws made: " << c.draws;
        }
    }
}

}  // namespace
