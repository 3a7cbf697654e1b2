#pragma once
// Animation: clips with keyframed transform curves, a state-machine animator driven by a shared
// controller, a per-object clip player, animation events and blend shapes. Animators and clip
// players advance by the game frame delta at step 8 (the Animation service), where their events
// are delivered too.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/runtime.hpp"

namespace engine {

// An operation called by name on every component of the animated object, with no argument or
// with one int.
struct AnimationEvent {
    float time = 0.0f;  // clip time, seconds
    std::string functionName;
    std::optional<int> intParameter;
};

template <class T>
struct Keyframe {
    float time = 0.0f;
    T value{};
};

// How a clip player maps time past the end: Default takes the clip's mode, then the player's,
// and is Once when all are Default.
enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds
    WrapMode wrapMode = WrapMode::Default;
    // Local pose curves, keys in increasing time; an empty curve leaves that channel alone.
    std::vector<Keyframe<Vec3>> position;
    std::vector<Keyframe<Quat>> rotation;
    std::vector<Keyframe<Vec3>> scale;
    std::vector<AnimationEvent> events;

    void addEvent(float time, std::string function);
    void addEvent(float time, std::string function, int argument);
    bool hasCurves() const { return !position.empty() || !rotation.empty() || !scale.empty(); }
    // Linear between keys (spherical for rotations), held before the first and after the last.
    void sampleInto(Transform& target, float time) const;
};

// ---- state machine -------------------------------------------------------------------------------

struct AnimatorState {
    std::string name;
    float length = 1.0f;  // clip length, seconds
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimationEvent> events;
    // Optional pose curves, sampled at the state's clip time; their events fire with the state's.
    Asset<AnimationClip> motion;
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0.0f;
};

// Instant switch to `to` when every condition holds (and, with an exit time, once the source
// state's normalized time has reached it). A transition without conditions waits for its exit
// time, 1 by default. Triggers that a taken transition tests are consumed.
struct AnimatorTransition {
    std::string from;  // empty: from any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;

    AnimatorTransition& when(AnimatorConditionMode mode, std::string parameter, float threshold = 0.0f);
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorTransition> transitions;

    // The reference is valid until the next state is added.
    AnimatorState& addState(std::string stateName, float length = 1.0f, bool loop = false);
    AnimatorTransition& addTransition(std::string from, std::string to);
    int findState(const std::string& stateName) const;  // -1 when absent
};

class AnimatorController {
public:
    std::string name = "Controller";
    std::vector<AnimatorLayer> layers;
    std::vector<AnimatorParameter> parameters;

    // The reference is valid until the next layer is added.
    AnimatorLayer& addLayer(std::string layerName);
    void addBool(std::string paramName, bool value = false);
    void addInt(std::string paramName, int value = 0);
    void addFloat(std::string paramName, float value = 0.0f);
    void addTrigger(std::string paramName);
    const AnimatorParameter* findParameter(const std::string& paramName) const;
};

class AnimatorStateInfo {
public:
    int fullPathHash = 0;   // hash of "Layer.State"
    int shortNameHash = 0;  // hash of "State"
    float length = 0.0f;
    bool loop = false;
    float speed = 1.0f;
    // Elapsed × speed ÷ length, unwrapped: the integer part counts the loops.
    float normalizedTime = 0.0f;

    bool isName(const std::string& name) const { return !name.empty() && (name == name_ || name == path_); }

private:
    friend class Animator;
    std::string name_;
    std::string path_;
};

class Animator : public Behaviour {
    ENGINE_COMPONENT(Animator, Behaviour)
public:
    Asset<AnimatorController> controller;
    float speed = 1.0f;

    // 32-bit FNV-1a of the bytes, as a signed int; the same on every platform and run.
    static int nameHash(std::string_view text);

    // Enters the state at once and applies its pose. Layer -1 is the first layer that has the
    // state. An unknown state, a bad layer or an inactive object is ignored with a warning.
    void play(const std::string& stateName, int layer = -1, float normalizedTime = 0.0f);
    // By full-path hash ("Layer.State") or short-name hash.
    void play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
    // Advances every layer by deltaTime × speed (0 allowed) and applies the pose at once. Events
    // crossed here are delivered at step 8 of this frame.
    void update(float deltaTime);

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);

    int layerCount() const;
    bool hasState(int layer, int stateHash) const;
    // A layer out of range logs a warning and reads as an empty info.
    AnimatorStateInfo currentStateInfo(int layer) const;

protected:
    void awake() override;

private:
    friend class Animation;
    struct LayerRun {
        int state = -1;
        double time = 0.0;   // seconds of clip time, unwrapped
        bool fresh = false;  // no advance yet since the state was entered
        bool reportedStep = false;  // a step that is not finite was reported (once until it is again)
    };
    struct ParamValue {
        AnimatorParameterType type = AnimatorParameterType::Bool;
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    bool ensureBuilt() const;
    void enterState(std::size_t layer, int state, double time);
    void advance(float deltaTime);
    void applyPose();
    void takeTransition(std::size_t layer);
    bool conditionsHold(const AnimatorTransition& t) const;
    const AnimatorState* stateAt(std::size_t layer) const;
    ParamValue* param(const std::string& name, AnimatorParameterType type, const char* what);
    const ParamValue* param(const std::string& name, AnimatorParameterType type, const char* what) const;
    bool findByHash(int hash, int layer, int& layerOut, int& stateOut) const;
    void playResolved(int layer, int state, float normalizedTime);
    void deliverEvents();
    void playOp(const std::string& stateName) { play(stateName); }

    // Run-time state follows the controller lazily, so a controller may be set at any time.
    mutable Asset<AnimatorController> built_;
    mutable std::vector<LayerRun> layers_;
    mutable std::map<std::string, ParamValue> params_;
    std::vector<AnimationEvent> pending_;
};

// ---- clip player ---------------------------------------------------------------------------------

class AnimationState {
public:
    const std::string& name() const { return name_; }
    const Asset<AnimationClip>& clip() const { return clip_; }
    float length() const;

    // Seconds since the state started, unwrapped. Setting it jumps without firing events.
    float time() const { return static_cast<float>(time_); }
    void setTime(float t);  // a time that is not finite is refused with an error
    float normalizedTime() const;
    void setNormalizedTime(float t);

    float speed = 1.0f;
    WrapMode wrapMode = WrapMode::Default;

    bool enabled() const { return playing_; }  // playing

private:
    friend class ClipAnimation;
    std::string name_;
    Asset<AnimationClip> clip_;
    double time_ = 0.0;
    bool playing_ = false;
    bool fresh_ = false;
    bool reportedStep_ = false;  // a step that is not finite was reported (once until it is again)
};

class ClipAnimation : public Behaviour {
    ENGINE_COMPONENT(ClipAnimation, Behaviour)
public:
    Asset<AnimationClip> clip;  // the default clip
    std::vector<Asset<AnimationClip>> clips;
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;

    // Plays the default clip's state. A state already playing goes on from where it is; the
    // others stop. False (with a warning) for an unknown state or an inactive object.
    bool play();
    bool play(const std::string& stateName);
    void stop();  // every state, back to time 0
    void stop(const std::string& stateName);
    bool isPlaying() const;
    bool isPlaying(const std::string& stateName) const;

    // States are named after their clips; null when absent.
    AnimationState* state(const std::string& stateName);
    std::vector<AnimationState*> states();
    int clipCount();
    // Another state over a clip, under a name of its own.
    void addClip(Asset<AnimationClip> c, const std::string& stateName);

protected:
    void awake() override;
    void onEnabled() override;

private:
    friend class Animation;
    void ensureStates();
    void advance(float deltaTime);
    void deliverEvents();
    WrapMode effectiveWrap(const AnimationState& s) const;
    void playOp() { play(); }
    void playNamedOp(const std::string& stateName) { play(stateName); }
    void stopOp() { stop(); }

    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<AnimationEvent> pending_;
};

// ---- blend shapes --------------------------------------------------------------------------------

class SkinnedMeshRenderer : public Renderer {
    ENGINE_COMPONENT(SkinnedMeshRenderer, Renderer)
public:
    Asset<Mesh> sharedMesh;

    Bounds localBounds() const override;
    int blendShapeCount() const { return sharedMesh ? sharedMesh->blendShapeCount() : 0; }
    // An index outside the mesh's shapes logs an error: the getter reads 0, the setter does
    // nothing. Weights are kept within [0, 100].
    float getBlendShapeWeight(int index) const;
    void setBlendShapeWeight(int index, float weight);

private:
    bool checkIndex(int index) const;
    mutable std::vector<float> weights_;
};

// ---- the step-8 service --------------------------------------------------------------------------

class Animation : public Service {
public:
    explicit Animation(Runtime& rt) : Service(rt, Slot::Animation) {}
    void onAnimationStep() override;
};

namespace detail {
enum class EventWrap { Clamp, Loop, PingPong };
// Events whose clip time is crossed when the unwrapped time goes from `from` to `to`, in time
// order: (from, to], or [from, to] for the first advance of a state. Going backwards fires none.
void collectAnimationEvents(const std::vector<AnimationEvent>& events, double length, EventWrap wrap,
                            double from, double to, bool includeStart, std::vector<AnimationEvent>& out);
// Calls the event's operation on every component of the object, in component order.
void deliverAnimationEvent(SceneObject& target, const AnimationEvent& event);
}  // namespace detail

}  // namespace engine
