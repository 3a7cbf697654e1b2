#pragma once
// Components and behaviours: what a scene object carries and the callbacks the frame runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fwd.hpp"
#include "engine/ref.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace engine {

class Component : public Object {
public:
    Component();
    ~Component() override;

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const;
    static void describe(TypeBuilder<Component>&) {}

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    const std::string& objectName() const override;
    Runtime& runtime() const { return *runtime_; }

    // The lookups are defined in scene_object.hpp (core.hpp brings both).
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    bool isEnabledSelf() const { return enabled_; }
    // Enabled, object active in the hierarchy, and not marked for destruction.
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool markedForDestruction() const;

protected:
    explicit Component(bool isBehaviour);
    virtual void awake() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onDestroyed() {}

    bool enabled_ = true;

private:
    friend class SceneObject;
    friend class Runtime;
    SceneObject* object_ = nullptr;
    Runtime* runtime_ = nullptr;  // its object's, kept here: one line fewer per call into the runtime
    bool awoken_ = false;
    bool enabledCalled_ = false;  // onEnabled ran and onDisabled has not yet
    bool marked_ = false;
    bool isBehaviour_ = false;
};

class Behaviour : public Component {
public:
    Behaviour();
    ~Behaviour() override;
    static const TypeInfo& staticType();
    const TypeInfo& type() const override;
    static void describe(TypeBuilder<Behaviour>&) {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool started() const { return started_; }

    RoutineHandle startRoutine(Routine routine, std::string name = {});
    void stopRoutine(const RoutineHandle& handle);
    void stopRoutines(const std::string& name);
    void stopAllRoutines();

    void invoke(const std::string& op, double delay);
    void invokeRepeating(const std::string& op, double first, double period);
    void cancelInvoke(const std::string& op);
    void cancelInvoke();
    bool isInvoking(const std::string& op) const;
    bool isInvoking() const;

    // Contact delivery for the physics service: checks that the behaviour may receive it now,
    // and is its own dispatch boundary.
    enum class Contact { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
    void deliverContact(Contact kind, Collider* other, const Collision* collision);

protected:
    friend class Runtime;  // the only writer of the lifecycle state (see lifecycle.cpp)
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEntered(Collider&) {}
    virtual void onTriggerStaying(Collider&) {}
    virtual void onTriggerExited(Collider&) {}
    virtual void onCollisionEntered(const Collision&) {}
    virtual void onCollisionStaying(const Collision&) {}
    virtual void onCollisionExited(const Collision&) {}

private:
    static constexpr std::uint32_t kNoInvoke = 0xffffffffu;
    // Its pending delayed calls, chained through their slots in the runtime: first slot here.
    std::uint32_t invokeHead_ = kNoInvoke;
    bool started_ = false;
    bool startQueued_ = false;
    std::int64_t enabledFrame_ = 0;  // the frame of the latest enabling
    std::vector<std::shared_ptr<RoutineTask>> routines_;  // ended ones (owner cleared) leave in batches
    std::size_t endedRoutines_ = 0;
    // Which of fixedUpdate, update, lateUpdate its class overrides: only those are called.
    enum FrameCallback : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
    std::uint8_t frameCallbacks_ = 0;
    bool frameCallbacksKnown_ = false;
    std::uint8_t frameCallbacks();
    using FrameFn = void (*)(Behaviour*);
    FrameFn frameFunction(FrameCallback which);  // the override its class calls
    static constexpr std::uint32_t kNoGate = 0xffffffffu;
    std::uint32_t gate_ = kNoGate;  // its byte in the runtime's dispatch gates, once listed
};

}  // namespace engine
