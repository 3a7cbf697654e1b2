#pragma once
// Shared pieces of the bubble suites: a recorder that listens to the pop notifications, the score
// keeper and `blow`, private fields read through the registry, and a hand to touch bubbles with.
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "bubbles/Bubble.hpp"
#include "engine/physics.hpp"
#include "fixture.hpp"

namespace bubbletest {

// The engine test fixture with a way to start over inside one test (one runtime at a time). Its
// helpers are public, so the cases of a table can use them.
class Test : public support::EngineTest {
public:
    using support::EngineTest::countLogContaining;
    using support::EngineTest::frames;
    using support::EngineTest::logTexts;
    using support::EngineTest::rt;
    using support::EngineTest::runFor;

protected:
    void fresh() {
        rt_.reset();
        engine::RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<engine::Runtime>(config);
        clearLog();
    }
};

// Records "pop <kind>", "score <new>" and "blow" in order, and runs `check` at each moment so a
// test can look at the bubble's state right then.
class Recorder : public engine::Behaviour {
    ENGINE_COMPONENT(Recorder, engine::Behaviour)
public:
    std::vector<std::string> events;
    std::function<void(const std::string&)> check;

    void listenToAllKinds() {
        Bubble::OnValidateAnswer->add(this, &Recorder::popped<Bubble>);
        BubbleDefault::OnValidateAnswer->add(this, &Recorder::popped<BubbleDefault>);
        MinigameBubble::OnValidateAnswer->add(this, &Recorder::popped<MinigameBubble>);
    }
    void listenTo(Lumora::TimerScore::ScoreManager& keeper) { keeper.OnChanged.add(this, &Recorder::scored); }

    template <class K>
    void popped(K*) { note(std::string("pop ") + K::staticType().name); }
    void scored(float, float newScore) { note("score " + engine::text::general(newScore)); }
    void Blow() { note("blow"); }
    void Started() { note("started"); }
    void Ended() { note("ended"); }
    // Times of the events named so, in order.
    std::vector<double> times(const std::string& name) const {
        std::vector<double> out;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i] == name) out.push_back(at.at(i));
        return out;
    }

private:
    std::vector<double> at;
    void note(const std::string& e) {
        events.push_back(e);
        at.push_back(engine::Time::time());
        if (check) check(e);
    }
};
inline void Recorder::describe(engine::TypeBuilder<Recorder>& b) {
    b.op("Blow", &Recorder::Blow).op("Started", &Recorder::Started).op("Ended", &Recorder::Ended);
}

// A private registered field, read or written by name as the engine allows.
template <class T>
T& field(engine::Component& c, const char* name) {
    const engine::FieldInfo* f = c.type().findField(name);
    if (!f || f->type != typeid(T)) throw std::logic_error(std::string("no field ") + name);
    return *static_cast<T*>(f->address(c));
}

// A kinematic body with a small sphere, as the user's hand.
inline engine::SceneObject* makeHand(engine::Scene& s, const char* name, engine::Vec3 at) {
    engine::SceneObject* hand = s.createObject(name);
    auto* body = hand->addComponent<engine::RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    hand->addComponent<engine::SphereCollider>()->radius = 0.05f;
    hand->transform().setPosition(at);
    return hand;
}

inline engine::AudioSource* quietSource(engine::SceneObject* obj, const char* clip, float length) {
    auto* source = obj->addComponent<engine::AudioSource>();
    source->playOnAwake = false;
    if (clip) source->setClip(std::make_shared<engine::AudioClip>(clip, length));
    return source;
}

// The pieces a bubble template provides: sounds (the right-answer clip times the pop), effects,
// the look and the "circulo negro" child. The sphere is a trigger.
template <class K>
K* dressBubble(engine::SceneObject* obj, float correctLength = 1.0f) {
    auto* b = obj->getComponent<K>();
    if (!b) b = obj->addComponent<K>();
    obj->getComponent<engine::SphereCollider>()->isTrigger = true;
    auto child = [&](const char* name, bool active) {
        engine::SceneObject* c = obj->runtime().createObject(name, obj);
        c->setActive(active);
        return c;
    };
    b->effectBubble = child("Look", true);
    child("circulo negro", true);
    b->effectCorrect = child("EffectCorrect", false);
    b->effectWrong = child("EffectWrong", false);
    b->bubblePopSound = quietSource(child("PopSound", true), "burbuja", 0.3f);
    b->wrongSound = quietSource(child("WrongSound", true), "error", 0.6f);
    b->correctSound = quietSource(child("CorrectSound", true), "acierto", correctLength);
    return b;
}

}  // namespace bubbletest
