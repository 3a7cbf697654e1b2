/*
 * Checks the life of the three bubble kinds from launch or touch to removal. The typed tests run
 * the same cases on every kind, with a Recorder noting pops, score changes and blow in order;
 * later suites cover what is special to Bubble and to the two kinds that fly. A test builds its
 * scene first, then touches the bubble and moves time on by frames. The first part of a pop
 * happens inside the touch, while blow and removal need later frames, so much of the checking is
 * about the exact frame on which something happens.
 */
#include "bubbles/Bubble.hpp"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "bubble_support.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"

namespace {

using bubbletest::Recorder;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using Lumora::TimerScore::ScoreManager;
using Events = std::vector<std::string>;

// A power of two, so sums of frames are exact in floating point: 64 frames make exactly 1.0 s and
// 32 make 0.5 s. That is why the tests can compare times for equality and stop precisely one frame
// before an event.
constexpr double kFrame = 1.0 / 64.0;  // the fixture's frame

// ---- what the three kinds share -------------------------------------------------------------------

template <class K>
class BubbleKinds : public bubbletest::Test {
protected:
    // All four are null until build() has run. The bubble pointer dangles once the bubble has been
    // removed, so tests take a Ref to its object beforehand.
    K* bubble = nullptr;
    ScoreManager* keeper = nullptr;
    Recorder* recorder = nullptr;
    SceneObject* hand = nullptr;

    // Makes a scene with a score keeper, a recorder, a fully dressed bubble and a hand out of
    // reach. `correctLength` is the length of the right-answer clip, and with it the time between
    // the touch and blow.
    void build(float correctLength = 1.0f) {
        startWith([&](engine::Scene& s) {
            keeper = s.createObject("Score")->addComponent<ScoreManager>();
            recorder = s.createObject("Recorder")->addComponent<Recorder>();
            SceneObject* obj = s.createObject("Bubble");
            bubble = bubbletest::dressBubble<K>(obj, correctLength);
            // Held in place, so the flying kinds neither move nor expire here.
            bubble->isKinematic = true;
            bubble->blow.bind(recorder, "Blow");
            hand = bubbletest::makeHand(s, "Hand", Vec3(0.0f, -5.0f, 0.0f));
        });
        // The recorder listens to the notifications of all three kinds, not just the one under
        // test, so a pop announced through another kind's notification would show up under the
        // wrong name.
        recorder->listenToAllKinds();
        recorder->listenTo(*keeper);
        frames(1);  // started: contacts reach it
    }
    // A contact delivered now, as the physics step would.
    void touch() {
        // Calls straight into the bubble, so the pop sound, notification, points and feedback can
        // be checked as soon as this returns, with no frame in between.
        bubble->deliverContact(engine::Behaviour::Contact::TriggerEnter, hand->getComponent<engine::Collider>(), nullptr);
    }
    SceneObject* child(const char* name) { return bubble->sceneObject().findChild(name); }
    std::string kind() const { return K::staticType().name; }
    int plays(engine::AudioSource* s) const { return static_cast<int>(s->history().size()); }
};

using Kinds = ::testing::Types<Bubble, BubbleDefault, MinigameBubble>;
// Every TYPED_TEST below runs once per kind. Inside them inherited members need `this->`, because
// the base class depends on the type parameter and plain names are not looked up there.
TYPED_TEST_SUITE(BubbleKinds, Kinds);

TYPED_TEST(BubbleKinds, APopRunsSoundNotificationScoreFeedbackWaitBlowThenRemoval) {
    using Type = typename TypeParam::TypeObject;
    this->build(1.0f);
    TypeParam* b = this->bubble;
    b->typeObject = Type::GoodObject;
    b->addPoints = 10;
    std::vector<std::string> problems;
    // Runs inside the recorder at the moment of each event, when the later steps must not have
    // happened yet. At "pop" the sound is already playing and the score is still 0; at "score" the
    // answer's sound and effect have not begun. Failures are gathered and compared once after the
    // touch.
    this->recorder->check = [&](const std::string& e) {
        if (e.rfind("pop", 0) == 0) {
            if (!b->bubblePopSound->isPlaying()) problems.push_back("no pop sound before the notification");
            if (this->keeper->GetScore() != 0.0f) problems.push_back("points before the notification");
        }
        if (e.rfind("score", 0) == 0 && (b->correctSound->isPlaying() || b->effectCorrect->activeSelf()))
            problems.push_back("feedback before the points");
    };
    const double t0 = this->rt().time();
    this->touch();
    EXPECT_EQ(problems, Events{});
    EXPECT_EQ(this->recorder->events, (Events{"pop " + this->kind(), "score 10"}));
    EXPECT_TRUE(b->correctSound->isPlaying());
    EXPECT_TRUE(b->effectCorrect->activeSelf());
    EXPECT_FALSE(b->effectWrong->activeSelf());
    EXPECT_FALSE(b->effectBubble->activeSelf());
    EXPECT_FALSE(this->child("circulo negro")->activeSelf());
    EXPECT_TRUE(b->touched);
    EXPECT_TRUE(bubbletest::field<bool>(*b, "exploding"));

    // The wait is the right-answer clip's length; then blow, then the message.
    this->runFor(1.0 - kFrame);
    // 63 of the 64 frames have passed and only the pop and the score are recorded; the next frame
    // completes the clip's second and brings blow.
    EXPECT_EQ(this->recorder->events.size(), 2u);
    this->frames(1);
    EXPECT_DOUBLE_EQ(this->rt().time(), t0 + 1.0);
    EXPECT_EQ(this->recorder->events.back(), "blow");
    const auto* msg = this->findLog("explotar burbuja");
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->level, engine::log::Level::Info);
    EXPECT_DOUBLE_EQ(msg->time, t0 + 1.0);

    // Removed half a second later.
    Ref<SceneObject> obj(&b->sceneObject());
    // Again one frame short: the object survives 31 frames after blow and is gone on the 32nd. The
    // Ref turns false when its object is destroyed, so it can still be asked when `b` can no
    // longer be used.
    this->runFor(0.5 - kFrame);
    EXPECT_TRUE(obj);
    this->frames(1);
    EXPECT_FALSE(obj);
}

TYPED_TEST(BubbleKinds, PointsSoundsAndEffectsFollowTheAnswerKind) {
    using Type = typename TypeParam::TypeObject;
    struct Case {
        Type type;
        int add, subtract;
        float score;
        bool right, wrong;  // sound and effect of each
    };
    const char* kUnassigned = "The Object type value is not assigned, the default value will be taken";
    // The points are added with the sign they carry: a wrong answer with -5 gives -5, and one with
    // 5 gives +5 although the field is called subtractPoints. The Default type scores nothing,
    // plays neither feedback and logs one error.
    for (Case c : {Case{Type::GoodObject, 10, -5, 10.0f, true, false}, Case{Type::BadObject, 10, -5, -5.0f, false, true},
                   Case{Type::BadObject, 10, 5, 5.0f, false, true}, Case{Type::Default, 10, -5, 0.0f, false, false}}) {
        // Labels a failure by type and points, which keeps the two BadObject rows apart.
        SCOPED_TRACE(static_cast<int>(c.type) * 100 + c.subtract);
        // A new runtime for each row; otherwise the score and the counted log messages would carry
        // over from the row before.
        this->fresh();
        this->build();
        TypeParam* b = this->bubble;
        b->typeObject = c.type;
        b->addPoints = c.add;
        b->subtractPoints = c.subtract;
        this->touch();
        EXPECT_EQ(this->keeper->GetScore(), c.score);
        EXPECT_EQ(this->plays(b->bubblePopSound.get()), 1);
        EXPECT_EQ(this->plays(b->correctSound.get()), c.right ? 1 : 0);
        EXPECT_EQ(b->effectCorrect->activeSelf(), c.right);
        EXPECT_EQ(this->plays(b->wrongSound.get()), c.wrong ? 1 : 0);
        EXPECT_EQ(b->effectWrong->activeSelf(), c.wrong);
        EXPECT_EQ(this->countLog(kUnassigned, engine::log::Level::Error), c.type == Type::Default ? 1 : 0);
        // Every kind still blows and goes, whatever the answer.
        Ref<SceneObject> obj(&b->sceneObject());
        // Exactly the 1 s clip plus the 0.5 s closing wait, so the object is due to go on the last
        // of these frames.
        this->runFor(1.5);
        EXPECT_EQ(this->countLog("explotar burbuja"), 1);
        EXPECT_FALSE(obj);
    }
}

TYPED_TEST(BubbleKinds, TwoContactsInOneStepPopOnce) {
    using Type = typename TypeParam::TypeObject;
    this->build();
    SceneObject* second = bubbletest::makeHand(*this->rt().activeScene(), "OtherHand", Vec3(0.0f, -5.0f, 0.0f));
    TypeParam* b = this->bubble;
    b->typeObject = Type::BadObject;
    b->subtractPoints = -5;
    // Lets the second hand spend two frames out of reach first, so that it is the move below that
    // brings both hands into contact together.
    this->frames(2);
    // Both hands land on the bubble in the same frame, so the same physics step sees both.
    this->hand->transform().setPosition(Vec3(0.0f));
    // The hands have a radius of 0.05, so at 0.1 apart they lie side by side, both over the
    // bubble.
    second->transform().setPosition(Vec3(0.1f, 0.0f, 0.0f));
    this->runFor(0.1);
    EXPECT_EQ(this->recorder->events, (Events{"pop " + this->kind(), "score -5"}));
    EXPECT_EQ(this->plays(b->bubblePopSound.get()), 1);
    EXPECT_EQ(this->plays(b->wrongSound.get()), 1);
    EXPECT_EQ(this->keeper->GetScore(), -5.0f);
    // Touching again later changes nothing either.
    this->hand->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));
    this->runFor(0.1);
    this->hand->transform().setPosition(Vec3(0.0f));
    this->runFor(0.1);
    // Only about 0.3 s have passed since the pop, less than the 1 s clip. The bubble is therefore
    // still there for the second touch, and blow is not in the list yet.
    EXPECT_EQ(this->recorder->events.size(), 2u);
}

TYPED_TEST(BubbleKinds, ATemplateThatSetsTouchedMakesTheBubbleInert) {
    this->build();
    this->bubble->touched = true;
    this->touch();
    // Longer than the 1.5 s a whole pop takes, so even a pop without sound would have left its
    // blow in the events.
    this->runFor(2.0);
    EXPECT_EQ(this->recorder->events, Events{});
    EXPECT_EQ(this->plays(this->bubble->bubblePopSound.get()), 0);
    EXPECT_TRUE(this->bubble->effectBubble->activeSelf());
}

TYPED_TEST(BubbleKinds, ABareBubbleStillPopsBlowsAndGoes) {
    using Type = typename TypeParam::TypeObject;
    TypeParam* b = nullptr;
    SceneObject* hand = nullptr;
    this->startWith([&](engine::Scene& s) {
        // Nothing is dressed here: no sounds, effects, look or score keeper. The pop has to step
        // over each missing piece and still reach its end, without logging an error or a warning.
        b = s.createObject("Bare")->addComponent<TypeParam>();
        b->isKinematic = true;
        hand = bubbletest::makeHand(s, "Hand", Vec3(0.0f, -5.0f, 0.0f));
    });
    ASSERT_NE(b->sceneObject().template getComponent<engine::SphereCollider>(), nullptr) << "the sphere comes with the kind";
    b->typeObject = Type::GoodObject;
    b->addPoints = 10;
    Ref<SceneObject> obj(&b->sceneObject());
    this->frames(1);
    b->deliverContact(engine::Behaviour::Contact::TriggerEnter, hand->getComponent<engine::Collider>(), nullptr);
    // No right-answer clip: the wait is one frame; no score keeper: no points.
    this->frames(1);
    EXPECT_EQ(this->countLog("explotar burbuja"), 1);
    this->runFor(0.5);
    EXPECT_FALSE(obj);
    EXPECT_TRUE(this->logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(this->logTexts(engine::log::Level::Warning).empty());
}

// Launch is called on an inactive bubble and has to activate it, store both transforms and, if
// asked, draw a speed between the two bounds. The bubble is kinematic, so the launches can be
// repeated without it flying off.
TYPED_TEST(BubbleKinds, LaunchTakesThePointsShowsTheBubbleAndMayDrawASpeed) {
    TypeParam* b = nullptr;
    SceneObject *from = nullptr, *to = nullptr;
    this->startWith([&](engine::Scene& s) {
        from = s.createObject("From");
        to = s.createObject("To");
        SceneObject* obj = s.createObject("Bubble");
        b = obj->addComponent<TypeParam>();
        b->isKinematic = true;
        obj->setActive(false);
    });
    b->randomSpeed = true;
    b->minSpeed = 2.0f;
    b->maxSpeed = 3.0f;
    std::vector<float> speeds;
    // Twenty launches, because the speed is to be drawn anew on each one. Every value must lie
    // within 2 to 3, and the first and last must differ, which a speed drawn just once would fail.
    for (int i = 0; i < 20; ++i) {
        b->Launch(&from->transform(), &to->transform());
        speeds.push_back(b->speed);
    }
    EXPECT_TRUE(b->sceneObject().activeSelf());
    // Both are private fields read by their registered names. `field` throws if the name or the
    // type does not match, so renaming one breaks this test at run time and not when it is
    // compiled.
    EXPECT_EQ(bubbletest::field<Ref<engine::Transform>>(*b, "initialPosition").get(), &from->transform());
    EXPECT_EQ(bubbletest::field<Ref<engine::Transform>>(*b, "endPosition").get(), &to->transform());
    for (float v : speeds) {
        EXPECT_GE(v, 2.0f);
        EXPECT_LE(v, 3.0f);
    }
    EXPECT_NE(speeds.front(), speeds.back());

    // Without the random draw, Launch must leave the configured speed alone; 0.25 lies outside the
    // old bounds, so a stray draw would be noticed.
    b->randomSpeed = false;
    b->speed = 0.25f;
    b->Launch(&to->transform(), &from->transform());
    EXPECT_EQ(b->speed, 0.25f);

    Ref<SceneObject> obj(&b->sceneObject());
    b->Eliminar();
    EXPECT_TRUE(obj) << "removed at the end of the frame";
    this->frames(1);
    EXPECT_FALSE(obj);
}

// Scene data names the fields; their names and order are part of each kind.
TEST(BubbleFields, EachKindRegistersItsOwnFieldsInOrder) {
    // Whole ordered lists are compared, so adding, removing, renaming or moving a registered field
    // fails here until the expected list is changed with it.
    auto names = [](const engine::TypeInfo& t) {
        std::vector<std::string> out;
        for (const engine::FieldInfo* f : t.allFields()) out.push_back(f->name);
        return out;
    };
    // These six stand next to each other in the same order in all three kinds, between the
    // settings that differ and the fields that follow.
    const Events shared = {"bubblePopSound", "wrongSound", "correctSound", "effectCorrect", "effectWrong", "effectBubble"};
    auto join = [](std::initializer_list<Events> parts) {
        Events out;
        for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    EXPECT_EQ(names(Bubble::staticType()),
              join({{"addPoints", "subtractPoints", "multiplier", "typeObject", "isKinematic", "speed", "minSpeed", "maxSpeed",
                     "bubbleIndex", "randomSpeed", "touched", "isGame"},
                    shared,
                    {"currPosition", "exploding", "initialPosition", "endPosition", "incorrectSprites", "blow"}}));
    EXPECT_EQ(names(BubbleDefault::staticType()),
              join({{"boolIndex", "addPoints", "subtractPoints", "multiplier", "bubbleIndex", "typeObject", "isKinematic",
                     "touched", "speed", "minSpeed", "maxSpeed", "randomSpeed"},
                    shared,
                    {"currPosition", "exploding", "initialPosition", "endPosition", "incorrectSprites", "blow"}}));
    EXPECT_EQ(names(MinigameBubble::staticType()),
              join({{"boolIndex", "addPoints", "subtractPoints", "multiplier", "bubbleIndex", "typeObject", "isKinematic",
                     "touched", "isSpecial", "speed", "minSpeed", "maxSpeed", "randomSpeed", "count"},
                    shared,
                    {"effectSpecial", "scoreGood", "scoreBad", "currPosition", "exploding", "letPass", "initialPosition",
                     "endPosition", "incorrectSprites", "blow"}}));
    // Being registered does not make a field public: these four can be found by name, yet must be
    // marked as not public.
    for (const char* hidden : {"currPosition", "exploding", "initialPosition", "endPosition"})
        EXPECT_FALSE(Bubble::staticType().findField(hidden)->isPublic) << hidden;
}

// ---- Bubble ----------------------------------------------------------------------------------------

class BubbleOnly : public BubbleKinds<Bubble> {};

// With `isGame` off the answer type does not matter: even a BadObject gets the right-answer sound
// and effect, and no score event follows the pop.
TEST_F(BubbleOnly, OutsideAGameNothingScoresTheRightFeedbackPlaysAndItGoesRightAfterBlow) {
    build(1.0f);
    bubble->isGame = false;
    bubble->typeObject = Bubble::TypeObject::BadObject;
    bubble->subtractPoints = -5;
    const double t0 = rt().time();
    touch();
    EXPECT_EQ(recorder->events, Events{"pop Bubble"});
    EXPECT_EQ(keeper->GetScore(), 0.0f);
    EXPECT_EQ(plays(bubble->correctSound.get()), 1);
    EXPECT_TRUE(bubble->effectCorrect->activeSelf());
    EXPECT_EQ(plays(bubble->wrongSound.get()), 0);
    EXPECT_FALSE(bubble->effectWrong->activeSelf());
    Ref<SceneObject> obj(&bubble->sceneObject());
    // The clip's 1 s and nothing more. Inside a game the object would stay for another half second
    // after blow.
    runFor(1.0);
    EXPECT_DOUBLE_EQ(findLog("explotar burbuja")->time, t0 + 1.0);
    EXPECT_FALSE(obj) << "no closing wait outside a game";
}

// The right-answer clip sets the wait even for a wrong answer: blow comes after its 2.5 s, not
// after the 0.6 s of the wrong sound that is playing.
TEST_F(BubbleOnly, AWrongAnswerWaitsTheRightAnswerClipAndAListenerSeesTheOldScore) {
    build(2.5f);
    bubble->typeObject = Bubble::TypeObject::BadObject;
    bubble->subtractPoints = -5;
    keeper->SetScore(20.0f);
    recorder->events.clear();
    // Starts at a value the score never has in this test, so a notification that never comes fails
    // the check. Listeners must see 20, the score before the -5 is added, and the keeper reads 15
    // once the touch is over.
    float seen = -1.0f;
    recorder->check = [&](const std::string& e) {
        if (e == "pop Bubble") seen = keeper->GetScore();
    };
    const double t0 = rt().time();
    touch();
    EXPECT_EQ(seen, 20.0f);
    EXPECT_EQ(keeper->GetScore(), 15.0f);
    runFor(2.5);
    EXPECT_DOUBLE_EQ(findLog("explotar burbuja")->time, t0 + 2.5);
}

// Ordered comparisons with NaN are false, so a wait written as "until the elapsed time reaches the
// length" would never finish. Such a length has to count as no wait: blow comes one frame after
// the touch, and the object goes without a closing wait.
TEST_F(BubbleOnly, ARightAnswerClipWhoseLengthIsNotANumberPopsAtTheNextFrame) {
    build(std::nanf(""));
    bubble->isGame = false;
    const double t0 = rt().time();
    touch();
    Ref<SceneObject> obj(&bubble->sceneObject());
    frames(2);
    ASSERT_NE(findLog("explotar burbuja"), nullptr);
    EXPECT_DOUBLE_EQ(findLog("explotar burbuja")->time, t0 + kFrame);
    EXPECT_FALSE(obj);
}

// The plain Bubble does not fly. It is given all that moves the other kinds, namely kinematic off,
// a speed and two different points, and after 3 s it must still be exactly where it was put.
TEST_F(BubbleOnly, ARestingBubbleStaysWhereItWasMade) {
    build();
    bubble->isKinematic = false;
    bubble->speed = 1.0f;
    SceneObject* far = rt().createObject("Far");
    far->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
    bubble->transform().setPosition(Vec3(1.0f, 2.0f, 3.0f));
    bubble->Launch(&bubble->transform(), &far->transform());
    runFor(3.0);
    EXPECT_EQ(bubble->transform().position(), Vec3(1.0f, 2.0f, 3.0f));
}

// ---- the flying kinds ------------------------------------------------------------------------------

TEST(SlerpPoints, TurnsAroundTheOriginAndBlendsTheLength) {
    struct Case {
        Vec3 a, b;
        float t;
        Vec3 expected;
    };
    // Sine and cosine of 45 degrees, the x and z of a unit direction half way through a quarter
    // turn.
    const float h = std::sqrt(0.5f);
    // Direction and length are blended separately. Half way between (1, 0, 0) and (0, 0, 3) the
    // direction is at 45 degrees and the length is (1 + 3) / 2 = 2. With a zero vector there is no
    // angle to turn through, so a quarter of the way to (4, 0, 0) is simply (1, 0, 0).
    for (Case c : {Case{{1, 0, 0}, {0, 0, 3}, 0.5f, Vec3(h, 0, h) * 2.0f},  // quarter turn, length 1 → 3
                   Case{{1, 0, 0}, {0, 0, 3}, 0.0f, {1, 0, 0}},
                   Case{{1, 0, 0}, {0, 0, 3}, 1.0f, {0, 0, 3}},
                   Case{{1, 0, 0}, {0, 0, 3}, 2.0f, {0, 0, 3}},    // clamped
                   Case{{1, 0, 0}, {0, 0, 3}, -1.0f, {1, 0, 0}},
                   Case{{0, 2, 0}, {0, 4, 0}, 0.5f, {0, 3, 0}},    // same direction
                   Case{{0, 0, 0}, {4, 0, 0}, 0.25f, {1, 0, 0}},   // no direction: a straight line
                   Case{{2, 0, 0}, {-2, 0, 0}, 1.0f, {-2, 0, 0}}}) {
        Vec3 got = bubbles::slerpPoints(c.a, c.b, c.t);
        EXPECT_NEAR(glm::length(got - c.expected), 0.0f, 1e-5f) << c.t << " " << engine::text::vec(got);
    }
    // Opposite points: half way is at right angles, at the blended length.
    Vec3 mid = bubbles::slerpPoints({2, 0, 0}, {-2, 0, 0}, 0.5f);
    // Opposite points do not determine a plane to turn in, so any direction at right angles is
    // accepted: only the length and a zero x are checked, not a particular y or z.
    EXPECT_NEAR(glm::length(mid), 2.0f, 1e-5f);
    EXPECT_NEAR(mid.x, 0.0f, 1e-5f);
}

// Covers the two kinds that travel from one transform to another. The bubble is left non-kinematic
// here, so running frames moves it, and arriving is a second way for it to end besides being
// touched.
class FlyingKinds : public bubbletest::Test {
protected:
    ScoreManager* keeper = nullptr;
    SceneObject *from = nullptr, *to = nullptr, *hand = nullptr;

    // A bubble flying from (2, 0, 0) to (0, 0, 2); the right-answer clip times its pops.
    template <class K>
    K* launched(float speed, float correctLength = 1.0f) {
        // Both ends are 2 from the origin and a quarter turn apart, which tells the two paths
        // apart: an arc keeps the distance at 2 throughout, while the straight line passes (1, 0,
        // 1), about 1.41 away.
        const Vec3 a(2, 0, 0), b(0, 0, 2);
        K* bubble = nullptr;
        startWith([&](engine::Scene& s) {
            keeper = s.createObject("Score")->addComponent<ScoreManager>();
            from = s.createObject("From");
            from->transform().setPosition(a);
            to = s.createObject("To");
            to->transform().setPosition(b);
            bubble = bubbletest::dressBubble<K>(s.createObject("Bubble"), correctLength);
            hand = bubbletest::makeHand(s, "Hand", Vec3(0.0f, -5.0f, 0.0f));
        });
        // Set before Launch and before any frame runs. Callers that touch the bubble run a frame
        // first, since contacts reach started behaviours only.
        bubble->speed = speed;
        bubble->subtractPoints = -5;
        bubble->Launch(&from->transform(), &to->transform());
        return bubble;
    }
    template <class K>
    void touch(K* b) {
        b->deliverContact(engine::Behaviour::Contact::TriggerEnter, hand->getComponent<engine::Collider>(), nullptr);
    }
};

TEST_F(FlyingKinds, BubbleDefaultArcsToItsDestinationAndGoesTheFrameAfterArriving) {
    auto* b = launched<BubbleDefault>(0.5f);
    Ref<SceneObject> obj(&b->sceneObject());
    runFor(1.0);
    EXPECT_FLOAT_EQ(bubbletest::field<float>(*b, "currPosition"), 0.5f);
    const Vec3 mid = b->transform().position();
    EXPECT_NEAR(glm::length(mid - bubbles::slerpPoints({2, 0, 0}, {0, 0, 2}, 0.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(mid), 2.0f, 1e-5f) << "an arc about the origin, not the chord";
    runFor(1.0);
    EXPECT_TRUE(obj);
    EXPECT_NEAR(glm::length(b->transform().position() - Vec3(0, 0, 2)), 0.0f, 1e-5f);
    for (const auto* sound : {b->bubblePopSound.get(), b->wrongSound.get(), b->correctSound.get()})
        EXPECT_TRUE(sound->history().empty());
    frames(1);
    EXPECT_FALSE(obj) << "gone without sound or points";
    EXPECT_EQ(keeper->GetScore(), 0.0f);
}

// The ends are read from their transforms on every frame, not stored at launch. One frame after
// the move the fraction is about 0.254, and the bubble must lie at that fraction of the arc to the
// new destination, as if it had been heading there from the start.
TEST_F(FlyingKinds, BubbleDefaultFollowsItsPointsWhenTheyMove) {
    auto* b = launched<BubbleDefault>(0.25f);
    runFor(1.0);
    to->transform().setPosition(Vec3(0, 0, -2));
    frames(1);
    const float t = bubbletest::field<float>(*b, "currPosition");
    EXPECT_NEAR(glm::length(b->transform().position() - bubbles::slerpPoints({2, 0, 0}, {0, 0, -2}, t)), 0.0f, 1e-5f);
}

// The flight takes 32 frames but the pop waits 64 for its clip, so arrival wins. The object goes
// on the frame after arriving, the 10 points already given remain, and the pop's closing message
// is never logged.
TEST_F(FlyingKinds, APoppedBubbleDefaultThatArrivesGoesAtOnceMidPop) {
    auto* b = launched<BubbleDefault>(2.0f);  // half a second of flight
    b->typeObject = BubbleDefault::TypeObject::GoodObject;
    b->addPoints = 10;
    Ref<SceneObject> obj(&b->sceneObject());
    frames(1);
    touch(b);
    EXPECT_EQ(keeper->GetScore(), 10.0f);
    runFor(0.5);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(logged("explotar burbuja")) << "the pop routine ended with the object";
}

// A straight line, unlike BubbleDefault: half way is (1, 0, 1), where the arc would be at about
// (1.41, 0, 1.41).
TEST_F(FlyingKinds, MinigameBubbleFliesStraightToItsDestination) {
    auto* b = launched<MinigameBubble>(0.5f);
    runFor(1.0);
    EXPECT_NEAR(glm::length(b->transform().position() - Vec3(1, 0, 1)), 0.0f, 1e-5f);
}

TEST_F(FlyingKinds, AnUntouchedMinigameBubbleThatArrivesCostsPointsOnceUnlessLetPass) {
    struct Case {
        const char* name;
        bool letPass;
        bool popFirst;
        float score;
        int wrongPlays;
    };
    // What arriving costs: -5 with one wrong sound and one message, even though the bubble is a
    // GoodObject. Nothing is charged if `letPass` is set, and a bubble popped on the way keeps its
    // 10 points without a penalty.
    for (Case c : {Case{"untouched", false, false, -5.0f, 1}, Case{"let pass", true, false, 0.0f, 0},
                   Case{"popped on the way", false, true, 10.0f, 0}}) {
        SCOPED_TRACE(c.name);
        fresh();
        // Speed 1 gives a flight of 64 frames, and the 3 s clip keeps an early pop waiting well
        // past the arrival, so the last row has both endings under way at once.
        auto* b = launched<MinigameBubble>(1.0f, 3.0f);
        b->letPass = c.letPass;
        b->typeObject = MinigameBubble::TypeObject::GoodObject;
        b->addPoints = 10;
        Ref<SceneObject> obj(&b->sceneObject());
        // Arrives after 64 frames; the next frame finds it arrived.
        frames(1);
        if (c.popFirst) touch(b);
        frames(64);
        // 65 frames in all: the 64th arrives, and the 65th notices it and charges the points. The
        // half second before removal is counted from this frame.
        const double arrivalSeen = rt().time();
        EXPECT_EQ(keeper->GetScore(), c.score);
        EXPECT_EQ(static_cast<int>(b->wrongSound->history().size()), c.wrongPlays);
        EXPECT_EQ(countLog("Se paso", engine::log::Level::Info), c.wrongPlays);
        EXPECT_EQ(bubbletest::field<int>(*b, "count"), c.wrongPlays);
        runFor(0.5 - kFrame);
        EXPECT_TRUE(obj);
        EXPECT_EQ(countLog("Se paso"), c.wrongPlays) << "charged once";
        frames(1);
        EXPECT_DOUBLE_EQ(rt().time(), arrivalSeen + 0.5);
        EXPECT_FALSE(obj) << "gone half a second after arriving, even while a pop still waits";
        EXPECT_FALSE(logged("explotar burbuja"));
    }
}

TEST_F(FlyingKinds, KinematicFlyingBubblesStayPutNeverExpireAndStillPop) {
    auto check = [&](auto* b) {
        b->isKinematic = true;
        // The lambda serves both kinds, each with its own TypeObject, so the enum is taken from
        // the type of the pointer passed in.
        b->typeObject = std::remove_pointer_t<decltype(b)>::TypeObject::GoodObject;
        b->addPoints = 10;
        const Vec3 start = b->transform().position();
        // Five times as long as the flight would take at speed 1, so an arrival would show up as a
        // move, a removal or lost points.
        runFor(5.0);  // started meanwhile
        EXPECT_EQ(b->transform().position(), start);
        EXPECT_EQ(keeper->GetScore(), 0.0f);
        touch(b);
        EXPECT_EQ(keeper->GetScore(), 10.0f);
        runFor(1.0);
        EXPECT_EQ(countLog("explotar burbuja"), 1);
    };
    check(launched<BubbleDefault>(1.0f));
    // Starts over so that the second kind has its own score and its own single closing message to
    // count.
    fresh();
    check(launched<MinigameBubble>(1.0f));
}

TEST_F(FlyingKinds, MinigameSpecialEffectShowsFromTheFirstFrameMovingOrNot) {
    for (bool kinematic : {false, true}) {
        fresh();
        auto* b = launched<MinigameBubble>(0.1f);
        SceneObject* fx = rt().createObject("Special", &b->sceneObject());
        fx->setActive(false);
        // Assigned after Launch but before any frame has run, so the first frame is the one that
        // must switch the effect on, whether or not the bubble may move.
        b->effectSpecial = fx;
        b->isSpecial = true;
        b->isKinematic = kinematic;
        frames(1);
        EXPECT_TRUE(fx->activeSelf()) << kinematic;
    }
}

TEST_F(FlyingKinds, MinigamePopsWriteTheirPointsIntoTheLabels) {
    struct Case {
        MinigameBubble::TypeObject type;
        const char* good;
        const char* bad;
    };
    for (Case c : {Case{MinigameBubble::TypeObject::GoodObject, "+10", ""},
                   Case{MinigameBubble::TypeObject::BadObject, "", "-5"}}) {
        fresh();
        // Speed 0 keeps the bubble at its start, so it never arrives and the touch alone writes to
        // the labels.
        auto* b = launched<MinigameBubble>(0.0f);
        auto* good = rt().createObject("Good", &b->sceneObject())->addComponent<engine::Text>();
        auto* bad = rt().createObject("Bad", &b->sceneObject())->addComponent<engine::Text>();
        bubbletest::field<Ref<engine::Text>>(*b, "scoreGood") = good;
        bubbletest::field<Ref<engine::Text>>(*b, "scoreBad") = bad;
        b->typeObject = c.type;
        b->addPoints = 10;
        frames(1);
        touch(b);
        // Points for a right answer are written with a plus sign, while a wrong answer shows the
        // sign its value already has. Only the label that belongs to the answer is filled in.
        EXPECT_EQ(good->text, c.good);
        EXPECT_EQ(bad->text, c.bad);
    }
}

// Launch is never called, so there are no two points to fly between. The bubble must stay in place
// through all 64 frames and log the reason once, at debug level, not on every frame.
TEST_F(FlyingKinds, WithoutItsPointsAFlyingBubbleStaysWhereItIsAndSaysSoOnce) {
    MinigameBubble* b = nullptr;
    startWith([&](engine::Scene& s) {
        keeper = s.createObject("Score")->addComponent<ScoreManager>();
        b = s.createObject("Unlaunched")->addComponent<MinigameBubble>();
        b->transform().setPosition(Vec3(1, 1, 1));
    });
    b->speed = 0.5f;
    runFor(1.0);
    EXPECT_EQ(b->transform().position(), Vec3(1, 1, 1));
    EXPECT_EQ(countLog("Bubble: no spawn point or destination to fly between", engine::log::Level::Debug), 1);
}

}  // namespace
