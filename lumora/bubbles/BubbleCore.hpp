#pragma once
// What the three answer-bubble kinds share: the launch, the pop on first contact and its routine.
// Each kind declares its own fields (their order differs from kind to kind), its own TypeObject
// and its own class-wide pop notification; this base reaches them through the kind (Self).
//
// A kind may define, as private members visible to this base:
//   bool scoresPop() const           score the pop (else: right-answer feedback, no points)
//   bool waitsBeforeRemoval() const  wait 0.5 s after `blow` before the object goes
//   void writePoints(bool right)     show the points of a scored pop
#include <string>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "timerscore/ScoreManager.hpp"

namespace bubbles {

inline constexpr double kRemovalDelay = 0.5;
inline constexpr const char* kBlackCircle = "circulo negro";

// Both points are vectors from the world origin: the direction turns evenly through the angle
// between them while the length changes linearly. t is clamped to [0, 1].
engine::Vec3 slerpPoints(const engine::Vec3& from, const engine::Vec3& to, float t);

// The score keeper that woke last gets the points; without one the points are dropped.
void addToScore(float points, const engine::Object* context);

void play(const engine::Ref<engine::AudioSource>& source, const char* what, const engine::Object* context);
void setActive(const engine::Ref<engine::SceneObject>& object, bool value, const char* what,
               const engine::Object* context);

}  // namespace bubbles

template <class Self>
class BubbleCore : public engine::Behaviour {
    ENGINE_COMPONENT(BubbleCore, engine::Behaviour)
public:
    // Hands the bubble its spawn point and destination and shows it.
    void Launch(engine::Transform* pInicio, engine::Transform* pFin);
    // Destroys the bubble's object at once.
    void Eliminar();

protected:
    void onTriggerEntered(engine::Collider& other) override;
    engine::Routine Explotar();

    bool scoresPop() const { return true; }
    bool waitsBeforeRemoval() const { return true; }
    void writePoints(bool right) { (void)right; }

    Self& self() { return static_cast<Self&>(*this); }
    // The flying kinds' points, current world positions; false (reported once) when one is gone.
    bool pathEnds(engine::Vec3& from, engine::Vec3& to);

private:
    float correctClipLength();
    bool pathReported_ = false;
};

template <class Self>
void BubbleCore<Self>::describe(engine::TypeBuilder<BubbleCore<Self>>& b) {
    b.template requires_<engine::SphereCollider>().op("Eliminar", &BubbleCore::Eliminar);
}

template <class Self>
void BubbleCore<Self>::Launch(engine::Transform* pInicio, engine::Transform* pFin) {
    Self& s = self();
    s.initialPosition = engine::Ref<engine::Transform>(pInicio);
    s.endPosition = engine::Ref<engine::Transform>(pFin);
    sceneObject().setActive(true);
    if (s.randomSpeed) s.speed = runtime().random().range(s.minSpeed, s.maxSpeed);
}

template <class Self>
void BubbleCore<Self>::Eliminar() {
    runtime().destroy(&sceneObject());
}

template <class Self>
void BubbleCore<Self>::onTriggerEntered(engine::Collider&) {
    Self& s = self();
    if (s.touched) return;
    startRoutine(Explotar(), "Explotar");
    s.touched = true;
}

template <class Self>
float BubbleCore<Self>::correctClipLength() {
    engine::AudioSource* source = self().correctSound.get();
    if (!source || !source->clip()) {
        engine::log::debug("Bubble: no right-answer clip to time the pop; no wait", this);
        return 0.0f;
    }
    return source->clip()->length;
}

template <class Self>
engine::Routine BubbleCore<Self>::Explotar() {
    using Type = typename Self::TypeObject;
    Self& s = self();
    s.exploding = true;
    bubbles::play(s.bubblePopSound, "pop sound", this);
    // Listeners see the score as it was before this pop.
    if (!Self::OnValidateAnswer->empty()) Self::OnValidateAnswer->raise(&s);
    if (s.scoresPop()) {
        switch (s.typeObject) {
            case Type::BadObject:
                bubbles::addToScore(static_cast<float>(s.subtractPoints), this);
                bubbles::play(s.wrongSound, "wrong sound", this);
                bubbles::setActive(s.effectWrong, true, "wrong effect", this);
                s.writePoints(false);
                break;
            case Type::GoodObject:
                bubbles::addToScore(static_cast<float>(s.addPoints), this);
                bubbles::play(s.correctSound, "right sound", this);
                bubbles::setActive(s.effectCorrect, true, "right effect", this);
                s.writePoints(true);
                break;
            case Type::Default:
                engine::log::error("The Object type value is not assigned, the default value will be taken", this);
                break;
        }
    } else {
        bubbles::play(s.correctSound, "right sound", this);
        bubbles::setActive(s.effectCorrect, true, "right effect", this);
    }
    bubbles::setActive(s.effectBubble, false, "bubble look", this);
    if (engine::SceneObject* circle = sceneObject().findChild(bubbles::kBlackCircle)) circle->setActive(false);
    else engine::log::debug("Bubble: no child 'circulo negro' to hide", this);

    // The right-answer clip times every pop, whatever the answer.
    co_await engine::waitSeconds(correctClipLength());
    s.blow.raise();
    engine::log::info("explotar burbuja", this);
    if (s.waitsBeforeRemoval()) co_await engine::waitSeconds(bubbles::kRemovalDelay);
    runtime().destroy(&sceneObject());
}

template <class Self>
bool BubbleCore<Self>::pathEnds(engine::Vec3& from, engine::Vec3& to) {
    Self& s = self();
    engine::Transform* a = s.initialPosition.get();
    engine::Transform* b = s.endPosition.get();
    if (!a || !b) {
        if (!pathReported_) engine::log::debug("Bubble: no spawn point or destination to fly between", this);
        pathReported_ = true;
        return false;
    }
    from = a->position();
    to = b->position();
    return true;
}
