/*
 * Plays, pauses and stops a real Timer over simulated frames and compares its count, its text and
 * the order of its notifications with expected values. Recorders append what they hear to one
 * trace owned by the fixture, so events from several listeners can be checked as a single
 * sequence. The fixture's build() sets the clock up before it wakes and attaches the recorder
 * afterwards. Frames last 1/64 second unless a test changes that, a step floats hold exactly, so
 * whole seconds are reached without drift.
 */
#include "timerscore/Timer.hpp"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using Lumora::TimerScore::Timer;
using Lumora::TimerScore::TimerType;

// Writes every clock notification it hears into a shared trace, as "label:Event".
class TimerRecorder : public engine::Behaviour {
    ENGINE_COMPONENT(TimerRecorder, engine::Behaviour)
public:
    std::string label = "r";
    std::vector<std::string>* trace = nullptr;
    std::function<void(const std::string&)> inside;  // runs within the notification

    void Played() { note("OnPlay"); }
    void Paused() { note("OnPaused"); }
    void Released() { note("OnRelease"); }
    void Ended() { note("OnEnd"); }
    void Stopped() { note("OnStop"); }

    void listenTo(Timer& t) {
        t.OnPlay.add(this, &TimerRecorder::Played);
        t.OnPaused.add(this, &TimerRecorder::Paused);
        t.OnRelease.add(this, &TimerRecorder::Released);
        t.OnEnd.add(this, &TimerRecorder::Ended);
        t.OnStop.add(this, &TimerRecorder::Stopped);
    }

private:
    // The event is traced before the callback runs, so anything the callback triggers lands after
    // its cause, as in OnEnd followed by OnPlay.
    void note(const std::string& event) {
        if (trace) trace->push_back(label + ":" + event);
        if (inside) inside(event);
    }
};
void TimerRecorder::describe(engine::TypeBuilder<TimerRecorder>&) {}

class TimerTest : public support::EngineTest {
protected:
    Timer* timer = nullptr;
    TimerRecorder* rec = nullptr;
    std::vector<std::string> trace;

    // One object with a clock (configured before it wakes) and a recorder listening to it.
    void build(const std::function<void(Timer&)>& configure = {}) {
        // The configure step runs while the scene is being set up, so wake-up already sees its
        // values; a countdown copies timeInSeconds into its count at that point, and a later
        // change would miss it.
        startWith([this, configure](engine::Scene& s) {
            auto* o = s.createObject("Clock");
            timer = o->addComponent<Timer>();
            rec = o->addComponent<TimerRecorder>();
            rec->trace = &trace;
            if (configure) configure(*timer);
        });
        rec->listenTo(*timer);
    }
    // The new recorder shares the trace but hears nothing until the caller adds it to a list.
    TimerRecorder* addRecorder(const std::string& label) {
        auto* r = rt().createObject(label)->addComponent<TimerRecorder>();
        r->label = label;
        r->trace = &trace;
        return r;
    }
};

using Trace = std::vector<std::string>;

TEST_F(TimerTest, DefaultsAndWakeUp) {
    build([](Timer& t) { t.timeInSeconds = 45.0f; });
    EXPECT_EQ(timer->timerType, TimerType::Countdown);
    EXPECT_FALSE(timer->isPlaying);
    EXPECT_FALSE(timer->timerAsScore);
    EXPECT_TRUE(timer->forceScoreToInt);
    EXPECT_FLOAT_EQ(timer->multiplyTimeBy, 100.0f);
    // A countdown's count is overwritten at wake-up; nothing runs until played.
    EXPECT_FLOAT_EQ(timer->timeElapsed, 45.0f);
    frames(10);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 45.0f);
    EXPECT_TRUE(trace.empty());
}

TEST_F(TimerTest, RegisteredFieldsAndOperations) {
    const engine::TypeInfo& t = Timer::staticType();
    std::vector<std::string> names;
    for (const engine::FieldInfo* f : t.allFields()) names.push_back(f->name);
    // The vectors compare element by element, so the order of registration is checked as well as
    // the names.
    EXPECT_EQ(names, (std::vector<std::string>{"timerType", "isPlaying", "timeInSeconds", "timeElapsed",
                                               "timerAsScore", "forceScoreToInt", "multiplyTimeBy"}));
    for (const char* op : {"Play", "Pause", "Stop"}) EXPECT_NE(t.findOperation(op), nullptr) << op;
    EXPECT_TRUE(t.unique);
}

struct ClockTextCase {
    float elapsed;
    const char* text;
};

TEST_F(TimerTest, ClockFormText) {
    build([](Timer& t) { t.timerType = TimerType::Chronometer; });
    const float inf = std::numeric_limits<float>::infinity();
    // The count is turned into whole milliseconds and then split up; minutes appear only when
    // there are some. 65.432 gives 65432 ms, which is 1 minute, 5 seconds and 432 ms, and the last
    // digit is cut to leave 43. The saturated row is the largest signed 64-bit count,
    // 9223372036854775807 ms, whose minutes within the hour, seconds and hundredths are 12, 55 and
    // 80.
    const ClockTextCase cases[] = {
        {90.0f, "01:30:00"},
        {65.432f, "01:05:43"},
        {59.5f, "59:50"},
        {5.0f, "05:00"},
        {0.999f, "00:99"},
        {0.0f, "00:00"},
        {3725.5f, "02:05:50"},  // whole hours are dropped
        {59.9996f, "01:00:00"},  // rounded to the millisecond, not truncated
        {-0.01f, "00:-01"},     // the last frame of a countdown may go below zero
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
        {inf, "00:00"},
        {-inf, "00:00"},
        {1e30f, "12:55:80"},  // saturated at the largest millisecond count
        {0.0095f, "00:01"},   // seconds x 1000 is a float product: 9.5 ms, rounded to 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // The text is worked out from this field at each call, so the count can be written
        // directly without playing the clock.
        timer->timeElapsed = c.elapsed;
        EXPECT_EQ(timer->GetTimeText(false), c.text);
    }
}

// Anyone may add and remove listeners; only the clock itself raises or empties its lists.
template <class N>
concept OpenToRaise = requires(N& n) { n.raise(); } || requires(N& n) { n.clear(); };
template <class N>
concept Listenable = requires(N& n, TimerRecorder* r) {
    n.add(r, &TimerRecorder::Played);
    n.remove(r, &TimerRecorder::Played);
};

TEST(TimerNotifications, ArePrivateListsWithPublicAddAndRemove) {
    EXPECT_FALSE(OpenToRaise<decltype(Timer::OnPlay)>);
    EXPECT_FALSE(OpenToRaise<decltype(Timer::OnPaused)>);
    EXPECT_FALSE(OpenToRaise<decltype(Timer::OnRelease)>);
    EXPECT_FALSE(OpenToRaise<decltype(Timer::OnEnd)>);
    EXPECT_FALSE(OpenToRaise<decltype(Timer::OnStop)>);
    EXPECT_TRUE(Listenable<decltype(Timer::OnPlay)>);
    EXPECT_TRUE(Listenable<decltype(Timer::OnStop)>);
}

struct ScoreFormCase {
    float elapsed;
    float factor;
    bool forceInt;
    float score;
    const char* text;
};

TEST_F(TimerTest, ScoreForm) {
    build([](Timer& t) {
        t.timerType = TimerType::Chronometer;
        t.timerAsScore = true;
    });
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The score is elapsed times factor, rounded down when forceInt is set: 12.345 x 100 = 1234.5
    // becomes 1234, and -12.5 becomes -13. For 3e7 the product 3e9 is beyond a 32-bit int and
    // stops at 2147483647, which as a float is 2147483648; the text prints eight significant
    // digits of it and fills up with a zero-ended tail.
    const ScoreFormCase cases[] = {
        {12.345f, 100.0f, true, 1234.0f, "1234"},
        {12.345f, 100.0f, false, 1234.5f, "1234.5"},
        {90.0f, 100.0f, true, 9000.0f, "9000"},
        {-0.125f, 100.0f, true, -13.0f, "-13"},  // rounded down, not toward zero
        {2.5f, 1.0f, false, 2.5f, "2.5"},
        // Conversions to a whole number saturate; non-finite values count as none.
        {3e7f, 100.0f, true, 2147483648.0f, "2147483600"},
        {-3e7f, 100.0f, true, -2147483648.0f, "-2147483600"},
        {nan, 100.0f, true, 0.0f, "0"},
        {inf, 100.0f, true, 0.0f, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        timer->timeElapsed = c.elapsed;
        timer->multiplyTimeBy = c.factor;
        timer->forceScoreToInt = c.forceInt;
        EXPECT_EQ(timer->GetTimerAsScore(), c.score);
        EXPECT_EQ(timer->GetTimeText(false), c.text);
    }
    // The clock form is still there when asked for.
    timer->timeElapsed = 12.345f;
    EXPECT_EQ(timer->GetTimeText(true), "12:34");  // hundredths are cut, not rounded
}

TEST_F(TimerTest, ScoreFormRaisesASmallFactorForGood) {
    build([](Timer& t) {
        t.timerType = TimerType::Chronometer;
        t.timerAsScore = true;
        t.multiplyTimeBy = 0.5f;
        t.timeElapsed = 10.0f;
    });
    EXPECT_EQ(timer->GetTimeText(true), "10:00");
    EXPECT_FLOAT_EQ(timer->multiplyTimeBy, 0.5f);  // the clock form leaves it alone
    EXPECT_FLOAT_EQ(timer->GetTimerAsScore(), 5.0f);
    // Asking for the score text writes the raised factor back into the field, while
    // GetTimerAsScore alone does not. The order of these checks therefore matters: the same getter
    // gives 10 x 0.5 = 5 before this call and 10 x 1 = 10 after it.
    EXPECT_EQ(timer->GetTimeText(false), "10");
    EXPECT_FLOAT_EQ(timer->multiplyTimeBy, 1.0f);
    EXPECT_FLOAT_EQ(timer->GetTimerAsScore(), 10.0f);
}

TEST_F(TimerTest, NinetySecondCountdownTextAndFill) {
    build();
    timer->Play();
    EXPECT_EQ(timer->GetTimeText(false), "01:30:00");
    EXPECT_FLOAT_EQ(timer->GetFill(), 1.0f);
    // 1920 frames of 1/64 second take 30 seconds off 90, which leaves a fill of 60 / 90.
    frames(30 * 64);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 60.0f);
    EXPECT_EQ(timer->GetTimeText(false), "01:00:00");
    EXPECT_NEAR(timer->GetFill(), 2.0f / 3.0f, 1e-6f);
}

struct EndCase {
    float seconds;
    double frameDelta;
    int framesToZero;  // running frames until the count is at zero or below
};

TEST_F(TimerTest, CountdownEndsOneFrameAfterReachingZero) {
    // The first row lands exactly on zero, the second jumps past it, and the third is at zero
    // before any frame has run.
    const EndCase cases[] = {
        {90.0f, 1.0 / 64.0, 90 * 64},
        {0.05f, 0.1, 1},  // overshoots to -0.05 and still runs for that frame
        {0.0f, 1.0 / 64.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The old runtime is destroyed before the next one is built; assigning alone would
        // construct the new one while the old still existed. The timer and rec pointers dangle
        // from here until build() sets them again.
        rt_.reset();
        engine::RuntimeConfig config;
        config.frameDelta = c.frameDelta;
        rt_ = std::make_unique<engine::Runtime>(config);
        trace.clear();
        build([&](Timer& t) { t.timeInSeconds = c.seconds; });
        timer->Play();
        frames(c.framesToZero);
        EXPECT_TRUE(timer->isPlaying);
        EXPECT_LE(timer->timeElapsed, 0.0f);
        // The overshoot stays smaller than one frame: 0.05 - 0.1 leaves -0.05, which is above
        // -0.1.
        EXPECT_GT(timer->timeElapsed, -static_cast<float>(c.frameDelta));
        EXPECT_EQ(trace, (Trace{"r:OnPlay"}));
        // The frame that finds the count at or below zero ends the clock and sets the count to
        // exactly 0, so the overshoot is gone afterwards.
        frames(1);
        EXPECT_FALSE(timer->isPlaying);
        EXPECT_EQ(timer->timeElapsed, 0.0f);
        // Extra frames show that an ended clock stays quiet and OnEnd is not raised again.
        frames(5);
        EXPECT_EQ(trace, (Trace{"r:OnPlay", "r:OnEnd"}));
    }
}

TEST_F(TimerTest, OvershootFrameShowsTheNegativeCount) {
    build([](Timer& t) { t.timeInSeconds = 0.05f; });
    rt().setFrameDelta(0.1);
    timer->Play();
    frames(1);
    // One frame takes 0.1 from 0.05. The text keeps the minus sign on the hundredths, but the
    // fill, which would be -1, is held at 0.
    EXPECT_NEAR(timer->timeElapsed, -0.05f, 1e-6f);
    EXPECT_EQ(timer->GetTimeText(false), "00:-05");
    EXPECT_FLOAT_EQ(timer->GetFill(), 0.0f);
}

TEST_F(TimerTest, PlayFromTheEndNotificationStartsANewCountdown) {
    build([](Timer& t) { t.timeInSeconds = 1.0f; });
    // The callback hears OnPlay too, so without the test on the event name its own Play call would
    // be answered here as well.
    rec->inside = [this](const std::string& event) {
        if (event == "OnEnd") {
            EXPECT_FALSE(timer->isPlaying);
            timer->Play();
        }
    };
    timer->Play();
    // 64 frames bring the count to zero and the 65th raises OnEnd. The count is still a full 1.0
    // afterwards, so the clock must finish its own reset before notifying; resetting after the
    // listeners ran would wipe out the restart.
    frames(65);
    EXPECT_EQ(trace, (Trace{"r:OnPlay", "r:OnEnd", "r:OnPlay"}));
    EXPECT_TRUE(timer->isPlaying);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 1.0f);
}

TEST_F(TimerTest, PlayListenersSeeTheResetCountBeforeTheClockRuns) {
    build([](Timer& t) { t.timeInSeconds = 20.0f; });
    timer->timeElapsed = 3.0f;
    // Both variables start with values the checks below reject, so a notification that never
    // arrived would fail the test.
    bool wasPlaying = true;
    float seen = 0.0f;
    rec->inside = [&](const std::string&) {
        wasPlaying = timer->isPlaying;
        seen = timer->timeElapsed;
    };
    timer->Play();
    EXPECT_FALSE(wasPlaying);
    EXPECT_FLOAT_EQ(seen, 20.0f);
    EXPECT_TRUE(timer->isPlaying);
}

TEST_F(TimerTest, StopwatchCountsOnFromItsCountAndNeverEnds) {
    // This scene is built by hand because build() would attach a recorder, and the clock has to
    // start with empty lists here.
    startWith([this](engine::Scene& s) {
        timer = s.createObject("Clock")->addComponent<Timer>();
        timer->timerType = TimerType::Chronometer;
        timer->timeInSeconds = 1.0f;
        timer->timeElapsed = 10.0f;  // a designer-set starting count survives wake-up
    });
    timer->Play();  // no listeners at all: it still starts
    // Play reloads the count for a countdown only; a stopwatch goes on from 10, and 64 frames
    // later it stands at 11.
    EXPECT_FLOAT_EQ(timer->timeElapsed, 10.0f);
    frames(64);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 11.0f);
    EXPECT_TRUE(timer->isPlaying);
    // 11 / 1 is held at 1. After Stop returns the count to zero, 32 frames give 0.5 / 1.
    EXPECT_FLOAT_EQ(timer->GetFill(), 1.0f);  // stays full past its scale
    timer->Stop();
    EXPECT_EQ(timer->timeElapsed, 0.0f);
    timer->Play();
    frames(32);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 0.5f);
    EXPECT_FLOAT_EQ(timer->GetFill(), 0.5f);
}

TEST_F(TimerTest, ClockStartedRunningBySceneDataRunsWithoutPlayNotification) {
    build([](Timer& t) { t.isPlaying = true; });
    // The flag alone drives the clock: one second comes off the default 90 although Play was never
    // called.
    frames(64);
    EXPECT_FLOAT_EQ(timer->timeElapsed, 89.0f);
    EXPECT_TRUE(trace.empty());
    timer->Play();  // already running: nothing
    EXPECT_TRUE(trace.empty());
}

TEST_F(TimerTest, FillWithoutAFullScale) {
    build([](Timer& t) { t.timeInSeconds = 0.0f; });
    // A plain float division would give NaN here. Without a scale, an empty count reads as empty
    // and a count above zero as full.
    EXPECT_EQ(timer->GetFill(), 0.0f);  // 0 / 0
    timer->timeElapsed = 3.0f;
    EXPECT_EQ(timer->GetFill(), 1.0f);
}

// Paused is a state of its own only in this table: the clock's isPlaying stays true while it is
// paused, so the two differ only in whether the count moves.
enum class State { Stopped, Running, Paused };
enum class Trigger { Play, Pause, Stop };

struct TransitionCase {
    State from;
    Trigger trigger;
    State to;
    const char* raised;  // nullptr: nothing
};

TEST_F(TimerTest, Transitions) {
    // The nine rows cover each state with each trigger. Play means OnPlay from Stopped but
    // OnRelease from Paused, and pausing a paused clock raises OnPaused again.
    const TransitionCase cases[] = {
        {State::Stopped, Trigger::Play, State::Running, "r:OnPlay"},
        {State::Stopped, Trigger::Pause, State::Stopped, nullptr},
        {State::Stopped, Trigger::Stop, State::Stopped, nullptr},
        {State::Running, Trigger::Play, State::Running, nullptr},
        {State::Running, Trigger::Pause, State::Paused, "r:OnPaused"},
        {State::Running, Trigger::Stop, State::Stopped, "r:OnStop"},
        {State::Paused, Trigger::Play, State::Running, "r:OnRelease"},
        {State::Paused, Trigger::Pause, State::Paused, "r:OnPaused"},
        {State::Paused, Trigger::Stop, State::Stopped, "r:OnStop"},
    };
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " trigger " << int(c.trigger));
        // One clock serves all the rows, so each row first stops whatever the previous one left
        // and then rebuilds its starting state.
        timer->Stop();
        if (c.from != State::Stopped) timer->Play();
        if (c.from == State::Paused) timer->Pause();
        // This frame moves a running clock off its full count, to 90 - 1/64. A trigger that
        // wrongly reloaded the count would otherwise go unnoticed.
        frames(1);
        const float before = timer->timeElapsed;
        // Drops the notifications raised while setting up, leaving only those of the trigger.
        trace.clear();

        switch (c.trigger) {
            case Trigger::Play: timer->Play(); break;
            case Trigger::Pause: timer->Pause(); break;
            case Trigger::Stop: timer->Stop(); break;
        }
        EXPECT_EQ(trace, c.raised ? Trace{c.raised} : Trace{});
        EXPECT_EQ(timer->isPlaying, c.to != State::Stopped);
        if (c.to == State::Stopped) {
            EXPECT_EQ(timer->timeElapsed, 0.0f);
        }
        const float held = timer->timeElapsed;
        // Another frame separates running from paused: only a running clock loses 1/64 second.
        frames(1);
        if (c.to == State::Running) {
            EXPECT_FLOAT_EQ(timer->timeElapsed, held - 1.0f / 64.0f);
        } else {
            EXPECT_EQ(timer->timeElapsed, held);
        }
        if (c.from != State::Stopped && c.to != State::Stopped) {
            EXPECT_EQ(held, before);  // keeps its count
        }
    }
}

TEST_F(TimerTest, StoppedWhilePausedThenPlayedStartsAfresh) {
    build();
    timer->Play();
    frames(64);
    timer->Pause();
    // Stop must clear the pause as well as the count. If the pause survived, the next Play would
    // raise OnRelease and not OnPlay.
    timer->Stop();
    timer->Play();
    EXPECT_EQ(trace, (Trace{"r:OnPlay", "r:OnPaused", "r:OnStop", "r:OnPlay"}));
    EXPECT_FLOAT_EQ(timer->timeElapsed, 90.0f);
    frames(1);  // no longer held by the pause
    EXPECT_FLOAT_EQ(timer->timeElapsed, 90.0f - static_cast<float>(kFrame));
}

TEST_F(TimerTest, ListenerAddAndRemoveRules) {
    build();
    // build() subscribed rec to all five lists; taking it off this one leaves only a and b to
    // write OnPlay.
    timer->OnPlay.remove(rec, &TimerRecorder::Played);
    TimerRecorder* a = addRecorder("a");
    TimerRecorder* b = addRecorder("b");
    auto replay = [&] {
        // Play does nothing on a running clock, so each replay stops it first. rec still hears
        // that OnStop, which is why the trace is cleared between the two calls.
        timer->Stop();
        trace.clear();
        timer->Play();
        return trace;
    };
    timer->OnPlay.add(a, &TimerRecorder::Played);
    timer->OnPlay.add(b, &TimerRecorder::Played);
    timer->OnPlay.add(a, &TimerRecorder::Played);
    // The same listener may be added twice and is then called twice, in the order of adding.
    EXPECT_EQ(replay(), (Trace{"a:OnPlay", "b:OnPlay", "a:OnPlay"}));

    // Removal takes out the most recently added equal listener only.
    timer->OnPlay.remove(a, &TimerRecorder::Played);
    // The order shows which entry went: dropping the first a would have left b before a.
    EXPECT_EQ(replay(), (Trace{"a:OnPlay", "b:OnPlay"}));

    // Same object with another operation, or a listener never added: nothing is removed.
    timer->OnPlay.remove(a, &TimerRecorder::Released);
    // rec already left this list at the start, so this removal finds no match and must leave the
    // others alone.
    timer->OnPlay.remove(rec, &TimerRecorder::Played);
    EXPECT_EQ(replay(), (Trace{"a:OnPlay", "b:OnPlay"}));

    // A listener whose object is gone is skipped.
    rt().destroy(&b->sceneObject());
    frames(1);
    EXPECT_EQ(replay(), (Trace{"a:OnPlay"}));
}

TEST_F(TimerTest, InstanceIsTheClockThatWokeLast) {
    Timer* first = nullptr;
    Timer* second = nullptr;
    startWith([&](engine::Scene& s) {
        first = s.createObject("A")->addComponent<Timer>();
        second = s.createObject("B")->addComponent<Timer>();
    });
    EXPECT_EQ(Timer::instance.get().get(), second);
    // A clock added to a running scene takes over at once, with no frame in between.
    Timer* late = rt().createObject("C")->addComponent<Timer>();
    EXPECT_EQ(Timer::instance.get().get(), late);
    (void)first;
}

}  // namespace
