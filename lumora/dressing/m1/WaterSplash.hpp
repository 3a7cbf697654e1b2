#pragma once
// Sits where the water falls: casts a ray straight down every frame. When a contact begins it
// plays the splash particles, shows an object and raises its event list; while it lasts the
// target follows the hit point; when it ends all of that is undone once.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class WaterSplash : public engine::Behaviour {
    ENGINE_COMPONENT(WaterSplash, engine::Behaviour)
public:
    float rayDistance = 10.0f;                   // "Distancia máxima del rayo."
    engine::Ref<engine::Transform> targetObject;   // "Objeto al que se le asignará la posición del impacto."
    engine::Ref<engine::Transform> activateObject; // "Objeto al que se activa al impacto."
    engine::EventList<> onCollision;               // "Evento al que se activa al impacto."
    engine::EventList<> onCollisionExit;           // "Evento al que se activa al dejar de impactar."
    int raycastLayers = 0;                         // "Máscara para limitar los objetos que puede impactar el rayo."

    bool isColliding() const { return isColliding_; }
    engine::ParticleSystem* particles() const { return waterSplashParticles_.get(); }

protected:
    void start() override;
    void update() override;

private:
    void showActivated(bool shown);
    engine::Ref<engine::ParticleSystem> waterSplashParticles_;
    bool isColliding_ = false;
};
