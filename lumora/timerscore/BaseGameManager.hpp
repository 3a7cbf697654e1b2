#pragma once
// Base of a timed mini-game's controller: drives one clock and one score keeper and turns their
// notifications into overridable hooks while the manager is enabled.
//
// A concrete manager derives with itself as T and declares itself as usual:
//
//     class Quiz : public Lumora::TimerScore::BaseGameManager<Quiz> {
//         ENGINE_COMPONENT(Quiz, Lumora::TimerScore::BaseGameManager<Quiz>)
//         ...
//     };
//     void Quiz::describe(engine::TypeBuilder<Quiz>& b) { describeManager(b); b.field(...); }
//
// Placement rules belong to the type being added, so describeManager() repeats them on the
// concrete type; the base's fields and operations are found through the base entry.
// Overrides of awake, onEnabled and onDisabled call Super's first.
#include "engine/engine.hpp"
#include "timerscore/ScoreManager.hpp"
#include "timerscore/Timer.hpp"

namespace Lumora::TimerScore {

template <class T>
class BaseGameManager : public engine::Behaviour {
    ENGINE_COMPONENT(BaseGameManager, engine::Behaviour)
public:
    // The manager of this concrete class that woke last.
    inline static engine::Static<engine::Ref<BaseGameManager>> instance{};
    engine::Ref<Timer> timer;
    engine::Ref<ScoreManager> scoreManager;

    // One manager per object, always beside a clock and a score keeper.
    template <class D>
    static void describeManager(engine::TypeBuilder<D>& b) {
        b.unique().template requires_<Timer, ScoreManager>();
    }

    virtual void StartGame();

protected:
    void awake() override;
    void onEnabled() override;
    void onDisabled() override;

    virtual void OnPlayTimer() {}
    virtual void OnPausedTimer() {}
    virtual void OnReleasedTimer() {}
    virtual void OnStopTimer() {}
    virtual void OnEndTimer() {}
    virtual void OnScoreChanged(float oldScore, float newScore) {
        (void)oldScore;
        (void)newScore;
    }

public:
    virtual void AddScore(float score);
    void SetScoreFromTimer();
    void AddScoreFromTime();

private:
    // Unbinding uses what was bound, so a reference changed while enabled leaves no listener.
    engine::Ref<Timer> boundTimer_;
    engine::Ref<ScoreManager> boundScoreManager_;

    void skip(const char* what) const { engine::log::debug(what, this); }
};

template <class T>
void BaseGameManager<T>::describe(engine::TypeBuilder<BaseGameManager<T>>& b) {
    describeManager(b);
    b.field("timer", &BaseGameManager::timer)
        .field("scoreManager", &BaseGameManager::scoreManager)
        .op("StartGame", &BaseGameManager::StartGame)
        .op("AddScore", &BaseGameManager::AddScore)
        .op("SetScoreFromTimer", &BaseGameManager::SetScoreFromTimer)
        .op("AddScoreFromTime", &BaseGameManager::AddScoreFromTime);
}

template <class T>
void BaseGameManager<T>::awake() {
    instance = engine::Ref<BaseGameManager>(this);
    // Only clocks and score keepers that woke before this manager can be found here.
    if (!timer) timer = Timer::instance.get();
    if (!scoreManager) scoreManager = ScoreManager::instance.get();
}

template <class T>
void BaseGameManager<T>::onEnabled() {
    if (Timer* t = timer.get()) {
        t->OnPlay.add(this, &BaseGameManager::OnPlayTimer);
        t->OnPaused.add(this, &BaseGameManager::OnPausedTimer);
        t->OnRelease.add(this, &BaseGameManager::OnReleasedTimer);
        t->OnEnd.add(this, &BaseGameManager::OnEndTimer);
        t->OnStop.add(this, &BaseGameManager::OnStopTimer);
        boundTimer_ = timer;
    } else {
        skip("Game manager: no timer to listen to");
    }
    if (ScoreManager* s = scoreManager.get()) {
        s->OnChanged.add(this, &BaseGameManager::OnScoreChanged);
        boundScoreManager_ = scoreManager;
    } else {
        skip("Game manager: no score manager to listen to");
    }
}

template <class T>
void BaseGameManager<T>::onDisabled() {
    if (Timer* t = boundTimer_.get()) {
        t->OnPlay.remove(this, &BaseGameManager::OnPlayTimer);
        t->OnPaused.remove(this, &BaseGameManager::OnPausedTimer);
        t->OnRelease.remove(this, &BaseGameManager::OnReleasedTimer);
        t->OnEnd.remove(this, &BaseGameManager::OnEndTimer);
        t->OnStop.remove(this, &BaseGameManager::OnStopTimer);
    }
    if (ScoreManager* s = boundScoreManager_.get()) s->OnChanged.remove(this, &BaseGameManager::OnScoreChanged);
    boundTimer_.reset();
    boundScoreManager_.reset();
}

template <class T>
void BaseGameManager<T>::StartGame() {
    if (Timer* t = timer.get()) t->Play();
    else skip("StartGame skipped: no timer");
}

template <class T>
void BaseGameManager<T>::AddScore(float score) {
    if (ScoreManager* s = scoreManager.get()) s->Add(score);
    else skip("AddScore skipped: no score manager");
}

template <class T>
void BaseGameManager<T>::SetScoreFromTimer() {
    Timer* t = timer.get();
    if (!t) return skip("SetScoreFromTimer skipped: no timer");
    if (!t->timerAsScore) return engine::log::info("The timer is not as score", this);
    if (ScoreManager* s = scoreManager.get()) s->SetScore(t->GetTimerAsScore());
    else skip("SetScoreFromTimer skipped: no score manager");
}

template <class T>
void BaseGameManager<T>::AddScoreFromTime() {
    Timer* t = timer.get();
    if (!t) return skip("AddScoreFromTime skipped: no timer");
    if (!t->timerAsScore) return engine::log::info("The timer is not as score", this);
    if (ScoreManager* s = scoreManager.get()) s->Add(t->GetTimerAsScore());
    else skip("AddScoreFromTime skipped: no score manager");
}

}  // namespace Lumora::TimerScore
