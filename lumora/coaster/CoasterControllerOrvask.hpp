#pragma once
// The ride: carts that run the track by playing their own clips. The controller registers the
// first train's carts, clones the deactivated template train into the further trains with their
// start offsets, and then changes speed, rewinds, fast-forwards and rebuilds all registered
// carts. Each cart's AnimationDelay moves its clip to the cart's offset on its first frame.
#include <optional>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/engine.hpp"

class AnimationDelay : public engine::Behaviour {
    ENGINE_COMPONENT(AnimationDelay, engine::Behaviour)
public:
    float delay = 30.0f;  // seconds into the cart's clip

protected:
    void update() override;
};

class CoasterControllerOrvask : public engine::Behaviour {
    ENGINE_COMPONENT(CoasterControllerOrvask, engine::Behaviour)
public:
    int trains = 2;  // including the first one
    float animationSpeed = 1.0f;
    // Deactivated copy of a train. Used to instantiate all trains but the first one.
    // Unset (nullopt) differs from empty: the check refuses the first and passes the second.
    std::optional<std::vector<engine::Ref<engine::SceneObject>>> trainTemplate;
    // The train that is activated in editor. Use this train to add camera etc.
    std::vector<engine::Ref<engine::SceneObject>> firstTrain;
    std::vector<float> startDelay{0.0f, 48.5f, 24.25f, 17.25f};  // by trains - 1

    void SetSpeed(float speed);
    void Reset();
    void Rewind();
    void FastForward(float time, bool normalizedTime);
    bool Check();
    bool Check(std::string& message);

    // The registered carts, in build order; null before the first successful build.
    const std::optional<std::vector<engine::Ref<engine::ClipAnimation>>>& registeredCarts() const {
        return cartAnimations;
    }

protected:
    void start() override;

private:
    void build();
    // The number of trains to build, kept within the offset table.
    int trainCount();
    bool building_ = false;
    enum class Failure { None, Unset, EmptyEntry, Components };
    Failure checkTemplate(std::size_t& index) const;

    std::optional<std::vector<engine::Ref<engine::ClipAnimation>>> cartAnimations;
};
