#pragma once
// A bubble-shaped button pressed by touch: the first contact pops it (sound, grey picture, the
// effect shown) and raises `blow`; it stays disarmed until IsActive re-arms it.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"

class BubbleButton : public engine::Behaviour {
    ENGINE_COMPONENT(BubbleButton, engine::Behaviour)
public:
    bool touched = false;
    engine::Ref<engine::AudioSource> bubblePopSound;
    engine::Ref<engine::SceneObject> effectCorrect;
    engine::Ref<engine::SpriteRenderer> spriteImage;
    engine::EventList<> blow;

    static constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};

    void IsActive();
    void NotActive();

protected:
    void onTriggerEntered(engine::Collider& other) override;

private:
    engine::Routine TouchBubble();
    void setColor(const engine::Color& c);
};
