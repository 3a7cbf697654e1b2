/*
 * Moves scene objects along keyframed curves, either through a layered state machine with
 * parameters and transitions (Animator) or through a player of named clips (ClipAnimation). At
 * each animation step the service takes a snapshot of both kinds, advances the ones that are
 * active, then has each hand out its events. An advance moves an unwrapped clock, queues the
 * events it crossed in pending_, and samples the curves at the wrapped time. Handlers run in
 * deliverEvents, after the pose is written, so they do not interrupt the advance that queued their
 * events. Run state is built on first use by ensureBuilt and ensureStates. Blend shape weights are
 * kept here too, apart from that flow.
 */
#include "engine/animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/call.hpp"
#include "engine/events.hpp"

namespace engine {

namespace {

// Holds the first value before the curve and the last value after it, and interpolates in between.
// The keys must be in ascending time and there must be at least one, since front() and back() are
// undefined on an empty vector.
template <class T, class Lerp>
T sampleCurve(const std::vector<Keyframe<T>>& keys, float time, Lerp lerp) {
    // Settles every time up to the first key, so the loop can start at 1 and read keys[i - 1].
    if (time <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe<T>& b = keys[i];
        // The comparison is strict, so a time exactly on an inner key starts the next segment at t
        // = 0. Where two inner keys share a time, the later one therefore wins, which gives a
        // clean jump.
        if (time < b.time) {
            const Keyframe<T>& a = keys[i - 1];
            float span = b.time - a.time;
            // With keys at 1 and 3, time 1.5 gives t = 0.25. The guard avoids a division by zero
            // or a negative span if keys are out of order.
            float t = span > 0.0f ? (time - a.time) / span : 1.0f;
            return lerp(a.value, b.value, t);
        }
    }
    return keys.back().value;
}

// Clip time of an unwrapped time under a wrap.
double wrapTime(double t, double length, detail::EventWrap wrap) {
    // Without this, fmod by zero would give NaN and the pose with it.
    if (length <= 0.0) return 0.0;
    switch (wrap) {
        case detail::EventWrap::Clamp: return std::clamp(t, 0.0, length);
        case detail::EventWrap::Loop: {
            // fmod keeps the sign of its dividend, so negative times need one length added: with
            // length 2, -0.5 becomes 1.5. A time of exactly one length maps back to 0.
            double m = std::fmod(t, length);
            return m < 0.0 ? m + length : m;
        }
        case detail::EventWrap::PingPong: {
            // One period is a leg forth and a leg back. With length 2, time 3 lies in the second
            // leg and gives 4 - 3 = 1.
            double period = 2.0 * length;
            double m = std::fmod(t, period);
            if (m < 0.0) m += period;
            return m <= length ? m : period - m;
        }
    }
    return 0.0;
}

// Wraps whose events one advance delivers: a huge speed on a short loop (a ride sped up a
// billion times) would otherwise hand every receiver millions of events a frame.
constexpr long long kMaxWrapsPerAdvance = 16;

}  // namespace

// ---- clips ---------------------------------------------------------------------------------------

void AnimationClip::addEvent(float time, std::string function) {
    events.push_back({time, std::move(function), std::nullopt});
}

// The argument is kept in an optional, so an event with argument 0 still differs from one without
// an argument when it is delivered.
void AnimationClip::addEvent(float time, std::string function, int argument) {
    events.push_back({time, std::move(function), argument});
}

// A curve without keys leaves that part of the transform untouched, so a clip may drive rotation
// alone. The emptiness checks also meet sampleCurve's need for at least one key.
void AnimationClip::sampleInto(Transform& target, float time) const {
    if (!position.empty())
        target.setLocalPosition(sampleCurve(position, time, [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }));
    if (!rotation.empty())
        target.setLocalRotation(sampleCurve(rotation, time, [](Quat a, Quat b, float t) { return math::slerp(a, b, t); }));
    if (!scale.empty())
        target.setLocalScale(sampleCurve(scale, time, [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }));
}

// ---- events --------------------------------------------------------------------------------------

namespace detail {

// Appends to out the events passed between two unwrapped times, in the order they were passed.
// What out already holds stays in front, which lets several layers share one queue.
void collectAnimationEvents(const std::vector<AnimationEvent>& events, double length, EventWrap wrap,
                            double from, double to, bool includeStart, std::vector<AnimationEvent>& out) {
    // Time that runs backwards raises no events.
    if (events.empty() || to < from) return;
    // The span excludes its start and includes its end, so two advances that meet on an event
    // raise it once. includeStart opens the start for the first advance after entering, or an
    // event at time 0 would be missed.
    auto crossed = [&](double t) { return (t > from || (includeStart && t >= from)) && t <= to; };
    std::vector<std::pair<double, std::size_t>> hits;
    if (wrap == EventWrap::Clamp || length <= 0.0) {
        // Clamping both ends keeps a finished clip quiet. With length 1 and an event at 1.0, going
        // from 0.9 to 1.3 raises it, while 1.3 to 1.6 becomes 1 to 1 and raises nothing. With no
        // length both ends are 0, so just an event at 0 can fire, and then only with includeStart.
        double c0 = wrapTime(from, length, EventWrap::Clamp);
        double c1 = wrapTime(to, length, EventWrap::Clamp);
        for (std::size_t i = 0; i < events.size(); ++i) {
            double e = events[i].time;
            if ((e > c0 || (includeStart && e >= c0)) && e <= c1) hits.emplace_back(e, i);
        }
    } else {
        // Cycle numbers of the two ends. floor rather than truncation keeps negative times in the
        // right cycle: -0.5 on length 2 is cycle -1.
        const double q0 = std::floor(from / length), q1 = std::floor(to / length);
        // Past 2^53 cycle numbers are no longer exact (and soon overflow an integer): the span
        // then counts as whole wraps from 0, every event in each.
        constexpr double kExactCycles = 9007199254740992.0;
        // Written as a negated test so that NaN and infinity also land in this branch instead of
        // reaching the integer casts below.
        if (!(std::fabs(q0) < kExactCycles && std::fabs(q1) < kExactCycles)) {
            // The comparison is false for NaN and for huge differences, so the cast sees nothing
            // above the cap.
            const long long wraps = q1 - q0 <= static_cast<double>(kMaxWrapsPerAdvance)
                                        ? static_cast<long long>(q1 - q0)
                                        : kMaxWrapsPerAdvance;
            // Both ends count, so at most 17 passes. The times made here serve just as sort keys;
            // no test against from and to is made.
            for (long long k = 0; k <= wraps; ++k) {
                bool backwards = wrap == EventWrap::PingPong && (k % 2 != 0);
                for (std::size_t i = 0; i < events.size(); ++i) {
                    double e = events[i].time;
                    if (e < 0.0 || e > length) continue;
                    hits.emplace_back(static_cast<double>(k) * length + (backwards ? length - e : e), i);
                }
            }
            // Events at the same moment keep the order in which they were added to hits.
            std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& h : hits) out.push_back(events[h.second]);
            return;
        }
        auto first = static_cast<long long>(q0);
        auto last = static_cast<long long>(q1);
        // Keeps the latest cycles and drops the earlier ones: from cycle 0 to 100, first becomes
        // 84.
        if (last - first > kMaxWrapsPerAdvance) first = last - kMaxWrapsPerAdvance;
        for (long long k = first; k <= last; ++k) {
            double base = static_cast<double>(k) * length;
            // Odd ping-pong cycles run from the end to the start, so an event sits at length - e
            // within them. With length 2, an event at 0.5 is met at 0.5 in cycle 0 and at 2 + 1.5
            // = 3.5 in cycle 1, where wrapTime also gives 0.5.
            bool backwards = wrap == EventWrap::PingPong && (k % 2 != 0);
            for (std::size_t i = 0; i < events.size(); ++i) {
                double e = events[i].time;
                // An event outside the clip would otherwise land inside a neighbouring cycle.
                if (e < 0.0 || e > length) continue;
                double t = base + (backwards ? length - e : e);
                if (crossed(t)) hits.emplace_back(t, i);
            }
        }
    }
    // The cycles were visited in list order, so hits must be put in time order. The stable sort
    // leaves events of equal time in the order of the list passed in.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& h : hits) out.push_back(events[h.second]);
}

// Calls the event's function on each component of the target, not just the first that has it.
// Having no receiver is no error and is logged at debug level.
void deliverAnimationEvent(SceneObject& target, const AnimationEvent& event) {
    // Handlers may add or destroy components while this runs, so the list is copied as references
    // first. One destroyed by an earlier handler reads as null and is skipped; one added meanwhile
    // does not get this event.
    std::vector<Ref<Component>> receivers;
    for (auto& c : target.components()) receivers.emplace_back(c.get());
    bool received = false;
    for (auto& ref : receivers) {
        Component* c = ref.get();
        if (!c) continue;
        const Arg arg = event.intParameter ? Arg::of(*event.intParameter) : Arg::none();
        if (callByName(c, event.functionName, arg, "animation event", CallMatch::Loose).ran()) received = true;
    }
    if (!received)
        log::engineWrite(log::Level::Debug,
                         "Animation event '" + event.functionName + "' has no receiver on '" + target.name() + "'",
                         &target);
}

}  // namespace detail

// ---- controller ----------------------------------------------------------------------------------

AnimatorTransition& AnimatorTransition::when(AnimatorConditionMode mode, std::string parameter, float threshold) {
    // Conditions add up: conditionsHold wants all of them. Returning the transition allows further
    // calls to be chained.
    conditions.push_back({mode, std::move(parameter), threshold});
    return *this;
}

// The reference points into the states vector, so it holds only until the next state is added.
// Finish setting up one state before adding another.
AnimatorState& AnimatorLayer::addState(std::string stateName, float length, bool loop) {
    AnimatorState s;
    s.name = std::move(stateName);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    return states.back();
}

// States are named, not looked up, so they may be added after the transition; takeTransition
// resolves them when it runs. An empty from means any state. The reference is good until the next
// transition is added.
AnimatorTransition& AnimatorLayer::addTransition(std::string from, std::string to) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    transitions.push_back(std::move(t));
    return transitions.back();
}

// The first state of that name wins; -1 when there is none.
int AnimatorLayer::findState(const std::string& stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// As with addState, the reference does not outlast the next addLayer.
AnimatorLayer& AnimatorController::addLayer(std::string layerName) {
    AnimatorLayer l;
    l.name = std::move(layerName);
    layers.push_back(std::move(l));
    return layers.back();
}

void AnimatorController::addBool(std::string paramName, bool value) {
    AnimatorParameter p;
    p.name = std::move(paramName);
    p.type = AnimatorParameterType::Bool;
    p.defaultBool = value;
    parameters.push_back(std::move(p));
}

void AnimatorController::addInt(std::string paramName, int value) {
    AnimatorParameter p;
    p.name = std::move(paramName);
    p.type = AnimatorParameterType::Int;
    p.defaultInt = value;
    parameters.push_back(std::move(p));
}

void AnimatorController::addFloat(std::string paramName, float value) {
    AnimatorParameter p;
    p.name = std::move(paramName);
    p.type = AnimatorParameterType::Float;
    p.defaultFloat = value;
    parameters.push_back(std::move(p));
}

// A trigger has no default to give, since ensureBuilt starts each one unset.
void AnimatorController::addTrigger(std::string paramName) {
    AnimatorParameter p;
    p.name = std::move(paramName);
    p.type = AnimatorParameterType::Trigger;
    parameters.push_back(std::move(p));
}

// The pointer goes into the parameters vector, so adding a parameter may invalidate it.
const AnimatorParameter* AnimatorController::findParameter(const std::string& paramName) const {
    for (auto& p : parameters)
        if (p.name == paramName) return &p;
    return nullptr;
}

// ---- animator ------------------------------------------------------------------------------------

void Animator::describe(TypeBuilder<Animator>& b) {
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .op("Play", &Animator::playOp)
        .op("SetTrigger", &Animator::setTrigger)
        .op("ResetTrigger", &Animator::resetTrigger);
}

// 32-bit FNV-1a over the bytes. The arithmetic is unsigned so that overflow wraps, and reading
// unsigned chars keeps bytes above 127 from being sign-extended. The result may be negative once
// cast to int.
int Animator::nameHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Asks for the service whose step advances this component; the result is not kept.
void Animator::awake() { runtime().service<Animation>(); }

// Sets up layers and parameters on first use, and again when the controller is swapped or its
// number of layers changes. A rebuild returns every parameter to its default and every layer to
// its starting state. Parameters added to the same controller after that are not noticed by
// themselves.
bool Animator::ensureBuilt() const {
    if (!controller) return false;
    if (built_ == controller && layers_.size() == controller->layers.size()) return true;
    built_ = controller;
    layers_.assign(controller->layers.size(), LayerRun{});
    params_.clear();
    for (auto& p : controller->parameters) {
        ParamValue v;
        v.type = p.type;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // Triggers start unset whatever defaultBool says.
        v.b = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
        // emplace keeps the first entry, so of two parameters with one name the earlier counts.
        params_.emplace(p.name, v);
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& l = controller->layers[i];
        // Without a named default the first state is used. A layer with no states, or with a
        // default that is not found, gets -1 and stays idle.
        int s = l.defaultState.empty() ? (l.states.empty() ? -1 : 0) : l.findState(l.defaultState);
        layers_[i] = LayerRun{s, 0.0, s >= 0};
    }
    return true;
}

// Null for an idle layer or before the first build. The bounds are checked against the controller
// as well, because its lists can change after the layers were built. The pointer goes into the
// controller's states and does not survive changes to them.
const AnimatorState* Animator::stateAt(std::size_t layer) const {
    if (!built_ || layer >= layers_.size() || layer >= built_->layers.size()) return nullptr;
    const auto& states = built_->layers[layer].states;
    int s = layers_[layer].state;
    if (s < 0 || static_cast<std::size_t>(s) >= states.size()) return nullptr;
    return &states[static_cast<std::size_t>(s)];
}

// Replaces the whole run record, so fresh is set again and events exactly at the entry time are
// raised by the next advance.
void Animator::enterState(std::size_t layer, int state, double time) {
    layers_.at(layer) = LayerRun{state, time, true};
}

int Animator::layerCount() const { return ensureBuilt() ? static_cast<int>(layers_.size()) : 0; }

// A negative layer searches all of them in order, and the first match wins. The outputs are
// written only on success.
bool Animator::findByHash(int hash, int layer, int& layerOut, int& stateOut) const {
    if (!ensureBuilt()) return false;
    const auto& layers = built_->layers;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != l) continue;
        for (std::size_t s = 0; s < layers[l].states.size(); ++s) {
            const std::string& n = layers[l].states[s].name;
            // Accepts either the bare state name or the path "Layer.State".
            if (nameHash(n) == hash || nameHash(layers[l].name + "." + n) == hash) {
                layerOut = static_cast<int>(l);
                stateOut = static_cast<int>(s);
                return true;
            }
        }
    }
    return false;
}

// Here a negative layer is refused, while findByHash alone would take it as any layer.
bool Animator::hasState(int layer, int stateHash) const {
    if (!ensureBuilt() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return false;
    int l = 0, s = 0;
    return findByHash(stateHash, layer, l, s);
}

// Needs a built animator and a resolved layer and state. Normalized time becomes seconds: 0.5 of a
// state of length 2 starts at 1.0. The pose is written at once, so the object does not show the
// old one until the next advance.
void Animator::playResolved(int layer, int state, float normalizedTime) {
    const AnimatorState& st = built_->layers.at(static_cast<std::size_t>(layer)).states.at(static_cast<std::size_t>(state));
    double length = st.length > 0.0f ? st.length : 0.0;
    enterState(static_cast<std::size_t>(layer), state, static_cast<double>(normalizedTime) * length);
    applyPose();
}

// Each refusal logs a warning and leaves the running state as it was. The checks go in this order
// because the layer count is known only after ensureBuilt.
void Animator::play(const std::string& stateName, int layer, float normalizedTime) {
    if (!sceneObject().activeInHierarchy()) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' is inactive: the state '" + stateName + "' was not played",
                         this);
        return;
    }
    if (!ensureBuilt()) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no controller: the state '" + stateName +
                             "' was not played",
                         this);
        return;
    }
    // -1 means any layer; lower numbers are refused.
    if (layer >= static_cast<int>(layers_.size()) || layer < -1) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no layer " + std::to_string(layer), this);
        return;
    }
    int l = 0, s = 0;
    // Looking up by hash lets this overload take a "Layer.State" path too.
    if (!findByHash(nameHash(stateName), layer, l, s)) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no state '" + stateName + "'", this);
        return;
    }
    playResolved(l, s, normalizedTime);
}

// Same checks and outcome as the overload by name, for callers that keep the hash.
void Animator::play(int stateHash, int layer, float normalizedTime) {
    if (!sceneObject().activeInHierarchy()) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' is inactive: the state with hash " +
                             std::to_string(stateHash) + " was not played",
                         this);
        return;
    }
    if (!ensureBuilt()) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no controller: the state with hash " +
                             std::to_string(stateHash) + " was not played",
                         this);
        return;
    }
    if (layer >= static_cast<int>(layers_.size()) || layer < -1) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no layer " + std::to_string(layer), this);
        return;
    }
    int l = 0, s = 0;
    if (!findByHash(stateHash, layer, l, s)) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no state with hash " + std::to_string(stateHash),
                         this);
        return;
    }
    playResolved(l, s, normalizedTime);
}

// Advances by hand, outside the animation step. Events crossed here wait in pending_ until
// deliverEvents runs.
void Animator::update(float deltaTime) { advance(deltaTime); }

// For each layer: move the clock, queue the events passed, then try one transition. A layer
// changes state at most once per advance.
void Animator::advance(float deltaTime) {
    if (!ensureBuilt()) return;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const AnimatorState* st = stateAt(l);
        if (!st) continue;
        LayerRun& run = layers_[l];
        double from = run.time;
        double step = static_cast<double>(deltaTime) * static_cast<double>(speed) * static_cast<double>(st->speed);
        if (!std::isfinite(step)) {
            // NaN or infinity would stay in the clock for good: it holds until the speed is a number.
            if (!run.reportedStep)
                log::engineWrite(log::Level::Warning,
                                 "Animator on '" + objectName() + "': speed is not finite; the state holds", this);
            // Remembered so that a lasting bad speed is reported once, not at every step; a finite
            // step clears it.
            run.reportedStep = true;
            step = 0.0;
        } else {
            run.reportedStep = false;
        }
        double to = from + step;
        // The state's own events go before those of its motion, and the stable sort keeps that
        // order when their times are equal.
        std::vector<AnimationEvent> all = st->events;
        if (st->motion) all.insert(all.end(), st->motion->events.begin(), st->motion->events.end());
        double length = st->length > 0.0f ? st->length : 0.0;
        // Every layer queues into the same pending_, so events are ordered by time within a layer,
        // not across layers.
        detail::collectAnimationEvents(all, length, st->loop ? detail::EventWrap::Loop : detail::EventWrap::Clamp, from,
                                       to, run.fresh, pending_);
        // The time is stored unwrapped, so a looping state keeps count of its cycles:
        // takeTransition can wait for an exit time above 1, and currentStateInfo reports more than
        // 1.
        run.time = to;
        run.fresh = false;
        // Comes after the clock is stored, because exit times are tested against it. The events of
        // the state being left are already queued by then.
        takeTransition(l);
    }
    // Sampling after the transitions shows a newly entered state from its start in the same
    // advance.
    applyPose();
}

// True for an empty list. A condition on an unknown parameter fails whatever its mode, IfNot and
// NotEqual included.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        auto it = params_.find(c.parameter);
        if (it == params_.end()) return false;
        const ParamValue& v = it->second;
        // If and IfNot read the bool and the other modes read this number, whatever the
        // parameter's type. Equals and NotEqual compare exactly, without tolerance.
        float number = v.type == AnimatorParameterType::Float ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = number > c.threshold; break;
            case AnimatorConditionMode::Less: ok = number < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = number == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = number != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Tries the transitions in the order they were added and takes the first that passes, so earlier
// ones have priority.
void Animator::takeTransition(std::size_t layer) {
    const AnimatorState* st = stateAt(layer);
    if (!st) return;
    const AnimatorLayer& l = built_->layers[layer];
    const LayerRun& run = layers_[layer];
    for (const AnimatorTransition& t : l.transitions) {
        if (!t.from.empty() && t.from != st->name) continue;
        // Without this, a transition from any state would restart its own target over and over
        // while its conditions hold.
        if (t.from.empty() && t.to == st->name) continue;
        int target = l.findState(t.to);
        if (target < 0) continue;
        // A transition with no conditions has nothing else to hold it back, so it waits for one
        // full cycle even when hasExitTime is off.
        bool waitsForExit = t.hasExitTime || t.conditions.empty();
        if (waitsForExit) {
            double length = st->length > 0.0f ? st->length : 0.0;
            // A state without length counts as just finished. With length 2 and time 1.5 this is
            // 0.75, which passes an exit time of 0.5 but not of 0.9.
            double nt = length > 0.0 ? run.time / length : 1.0;
            if (nt < static_cast<double>(t.hasExitTime ? t.exitTime : 1.0f)) continue;
        }
        if (!conditionsHold(t)) continue;
        // Triggers are used up only when the transition is really taken; until then they stay set.
        // Layers run in order, so one used here is gone for later layers in the same advance.
        for (const AnimatorCondition& c : t.conditions) {
            auto it = params_.find(c.parameter);
            if (it != params_.end() && it->second.type == AnimatorParameterType::Trigger) it->second.b = false;
        }
        // The new state starts at 0; time beyond the exit point is not carried over. run now
        // describes the new state while st is still the old one, hence the return.
        enterState(layer, target, 0.0);
        return;
    }
}

// Layers are not blended. A later layer overwrites an earlier one in the curves it has keys for.
void Animator::applyPose() {
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const AnimatorState* st = stateAt(l);
        if (!st || !st->motion) continue;
        double length = st->length > 0.0f ? st->length : 0.0;
        // A loop that is exactly at its length shows its start, while a state that does not loop
        // holds its end.
        double clipTime = wrapTime(layers_[l].time, length, st->loop ? detail::EventWrap::Loop : detail::EventWrap::Clamp);
        st->motion->sampleInto(transform(), static_cast<float>(clipTime));
    }
}

// Shares the const lookup. Casting const away is allowed because this overload is reached only on
// an animator that is not const.
Animator::ParamValue* Animator::param(const std::string& name, AnimatorParameterType type, const char* what) {
    return const_cast<ParamValue*>(static_cast<const Animator*>(this)->param(name, type, what));
}

// Null, with a warning naming the caller through what, when the parameter is missing or of another
// type.
const Animator::ParamValue* Animator::param(const std::string& name, AnimatorParameterType type,
                                            const char* what) const {
    // Builds first, or a value set before the first advance would find no parameter to go into.
    ensureBuilt();
    auto it = params_.find(name);
    if (it == params_.end() || it->second.type != type) {
        log::engineWrite(log::Level::Warning,
                         std::string(what) + ": the parameter '" + name + "' does not exist on the animator of '" +
                             objectName() + "'",
                         this);
        return nullptr;
    }
    return &it->second;
}

// Setting a parameter changes no state by itself; transitions read it at the next advance.
void Animator::setBool(const std::string& name, bool value) {
    if (ParamValue* p = param(name, AnimatorParameterType::Bool, "setBool")) p->b = value;
}
bool Animator::getBool(const std::string& name) const {
    const ParamValue* p = param(name, AnimatorParameterType::Bool, "getBool");
    return p && p->b;
}
void Animator::setInteger(const std::string& name, int value) {
    if (ParamValue* p = param(name, AnimatorParameterType::Int, "setInteger")) p->i = value;
}
int Animator::getInteger(const std::string& name) const {
    const ParamValue* p = param(name, AnimatorParameterType::Int, "getInteger");
    return p ? p->i : 0;
}
void Animator::setFloat(const std::string& name, float value) {
    if (ParamValue* p = param(name, AnimatorParameterType::Float, "setFloat")) p->f = value;
}
float Animator::getFloat(const std::string& name) const {
    const ParamValue* p = param(name, AnimatorParameterType::Float, "getFloat");
    return p ? p->f : 0.0f;
}
// Stays set until a transition that tests it is taken or resetTrigger clears it.
void Animator::setTrigger(const std::string& name) {
    if (ParamValue* p = param(name, AnimatorParameterType::Trigger, "setTrigger")) p->b = true;
}
void Animator::resetTrigger(const std::string& name) {
    if (ParamValue* p = param(name, AnimatorParameterType::Trigger, "resetTrigger")) p->b = false;
}

// A missing controller or layer logs a warning; a layer without a state returns the default info
// silently.
AnimatorStateInfo Animator::currentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!ensureBuilt() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) {
        log::engineWrite(log::Level::Warning,
                         "Animator on '" + objectName() + "' has no layer " + std::to_string(layer), this);
        return info;
    }
    const AnimatorState* st = stateAt(static_cast<std::size_t>(layer));
    if (!st) return info;
    const std::string& layerName = built_->layers[static_cast<std::size_t>(layer)].name;
    info.name_ = st->name;
    info.path_ = layerName + "." + st->name;
    info.fullPathHash = nameHash(info.path_);
    info.shortNameHash = nameHash(st->name);
    info.length = st->length;
    info.loop = st->loop;
    // The state's own speed, without the animator's factor.
    info.speed = st->speed;
    double t = layers_[static_cast<std::size_t>(layer)].time;
    // Not wrapped: 2.5 means halfway through the third cycle of a loop.
    info.normalizedTime = st->length > 0.0f ? static_cast<float>(t / static_cast<double>(st->length)) : 0.0f;
    return info;
}

void Animator::deliverEvents() {
    if (pending_.empty()) return;
    // Emptied by a swap before the first handler runs. A handler that advances this animator
    // queues into the fresh list, which waits for the next delivery and does not disturb this
    // loop.
    std::vector<AnimationEvent> events;
    events.swap(pending_);
    for (const AnimationEvent& e : events) {
        // A handler may destroy this component; the events left over are then dropped.
        if (!alive()) return;
        detail::deliverAnimationEvent(sceneObject(), e);
    }
}

// ---- clip player ---------------------------------------------------------------------------------

float AnimationState::length() const { return clip_ ? clip_->length : 0.0f; }

float AnimationState::normalizedTime() const {
    float len = length();
    return len > 0.0f ? static_cast<float>(time_ / static_cast<double>(len)) : 0.0f;
}

// A refused value leaves the clock as it was. Clearing fresh means an event exactly at the new
// time is not raised by the next advance, unlike after play.
void AnimationState::setTime(float t) {
    if (!std::isfinite(t)) {
        log::engineWrite(log::Level::Error, "AnimationState '" + name_ + "': time is not finite; refused");
        return;
    }
    time_ = t;
    fresh_ = false;
}

void AnimationState::setNormalizedTime(float t) {
    if (!std::isfinite(t)) {
        log::engineWrite(log::Level::Error, "AnimationState '" + name_ + "': normalized time is not finite; refused");
        return;
    }
    // Without a clip the length is 0, so the time becomes 0.
    time_ = static_cast<double>(t) * static_cast<double>(length());
    fresh_ = false;
}

void ClipAnimation::describe(TypeBuilder<ClipAnimation>& b) {
    b.field("clip", &ClipAnimation::clip)
        .field("clips", &ClipAnimation::clips)
        .field("playAutomatically", &ClipAnimation::playAutomatically)
        .field("wrapMode", &ClipAnimation::wrapMode)
        .op("Play", &ClipAnimation::playOp)
        .op("Play", &ClipAnimation::playNamedOp)
        .op("Stop", &ClipAnimation::stopOp);
}

void ClipAnimation::awake() { runtime().service<Animation>(); }

// Testing the clip here keeps an object without a default clip from logging play's warning each
// time it is enabled.
void ClipAnimation::onEnabled() {
    if (playAutomatically && clip) play();
}

// Gives each clip in the list, and then the default clip, a state if it has none. Existing states
// are kept, so changes to the clip list are picked up but removals are not. States are held by
// pointer, so addresses handed out stay valid as the vector grows.
void ClipAnimation::ensureStates() {
    auto add = [this](const Asset<AnimationClip>& c) {
        if (!c) return;
        for (auto& s : states_)
            if (s->clip_ == c) return;
        auto s = std::make_unique<AnimationState>();
        s->name_ = c->name;
        s->clip_ = c;
        s->wrapMode = c->wrapMode;
        states_.push_back(std::move(s));
    };
    for (auto& c : clips) add(c);
    add(clip);
}

void ClipAnimation::addClip(Asset<AnimationClip> c, const std::string& stateName) {
    if (!c) {
        log::engineWrite(log::Level::Warning, "addClip on '" + objectName() + "' without a clip", this);
        return;
    }
    // Run first so that a listed clip already owns its name and is found by the search below.
    ensureStates();
    for (auto& s : states_)
        if (s->name_ == stateName) {
            // Under a name in use just the clip is replaced; the state's time, playing flag and
            // wrap mode stay.
            s->clip_ = c;
            return;
        }
    auto s = std::make_unique<AnimationState>();
    s->name_ = stateName;
    s->clip_ = c;
    s->wrapMode = c->wrapMode;
    states_.push_back(std::move(s));
}

// The state belongs to this component; callers may change it but must not delete it.
AnimationState* ClipAnimation::state(const std::string& stateName) {
    ensureStates();
    for (auto& s : states_)
        if (s->name_ == stateName) return s.get();
    return nullptr;
}

std::vector<AnimationState*> ClipAnimation::states() {
    ensureStates();
    std::vector<AnimationState*> out;
    for (auto& s : states_) out.push_back(s.get());
    return out;
}

int ClipAnimation::clipCount() {
    ensureStates();
    return static_cast<int>(states_.size());
}

bool ClipAnimation::play() {
    if (!clip) {
        log::engineWrite(log::Level::Warning, "The clip player on '" + objectName() + "' has no default clip", this);
        return false;
    }
    // Goes by name, so the first state with that name is the one played.
    return play(clip->name);
}

// Plays one state at a time and stops the others. True means the state is playing afterwards, also
// when it already was.
bool ClipAnimation::play(const std::string& stateName) {
    if (!sceneObject().activeInHierarchy()) {
        log::engineWrite(log::Level::Warning,
                         "The clip player on '" + objectName() + "' is inactive: '" + stateName + "' was not played",
                         this);
        return false;
    }
    AnimationState* target = state(stateName);
    if (!target) {
        log::engineWrite(log::Level::Warning,
                         "The clip player on '" + objectName() + "' has no state '" + stateName + "'", this);
        return false;
    }
    for (auto& s : states_)
        if (s.get() != target && s->playing_) {
            // Rewound as well as stopped, so playing it later starts from the beginning.
            s->playing_ = false;
            s->time_ = 0.0;
        }
    // A state already playing goes on from where it is; to restart it, stop it first.
    if (!target->playing_) {
        target->playing_ = true;
        target->time_ = 0.0;
        target->fresh_ = true;
    }
    return true;
}

// Rewinds the clocks but does not sample, so the object keeps its last pose. Events already queued
// are still delivered.
void ClipAnimation::stop() {
    for (auto& s : states_) {
        s->playing_ = false;
        s->time_ = 0.0;
    }
}

void ClipAnimation::stop(const std::string& stateName) {
    if (AnimationState* s = state(stateName)) {
        s->playing_ = false;
        s->time_ = 0.0;
    }
}

bool ClipAnimation::isPlaying() const {
    for (auto& s : states_)
        if (s->playing_) return true;
    return false;
}

// Unlike state(), this does not create missing states, so a clip not yet given one counts as not
// playing.
bool ClipAnimation::isPlaying(const std::string& stateName) const {
    for (auto& s : states_)
        if (s->name_ == stateName) return s->playing_;
    return false;
}

// The state's own mode comes first, then the clip's, then the component's; with all three at
// Default a clip plays once.
WrapMode ClipAnimation::effectiveWrap(const AnimationState& s) const {
    if (s.wrapMode != WrapMode::Default) return s.wrapMode;
    if (s.clip_ && s.clip_->wrapMode != WrapMode::Default) return s.clip_->wrapMode;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return WrapMode::Once;
}

void ClipAnimation::advance(float deltaTime) {
    ensureStates();
    // Collected up front; a state without a clip is left out but keeps its playing flag.
    std::vector<AnimationState*> playing;
    for (auto& s : states_)
        if (s->playing_ && s->clip_) playing.push_back(s.get());
    for (AnimationState* s : playing) {
        const AnimationClip& c = *s->clip_;
        double length = c.length > 0.0f ? c.length : 0.0;
        WrapMode mode = effectiveWrap(*s);
        // Every mode other than Loop and PingPong clamps; Once differs only in the stop at the end
        // of this loop.
        detail::EventWrap wrap = mode == WrapMode::Loop       ? detail::EventWrap::Loop
                                 : mode == WrapMode::PingPong ? detail::EventWrap::PingPong
                                                              : detail::EventWrap::Clamp;
        double from = s->time_;
        double step = static_cast<double>(deltaTime) * static_cast<double>(s->speed);
        if (!std::isfinite(step)) {
            // As the animator's: NaN or infinity would stay in the clock, so it holds.
            if (!s->reportedStep_)
                log::engineWrite(log::Level::Warning,
                                 "Animation state '" + s->name_ + "' on '" + objectName() +
                                     "': speed is not finite; the state holds",
                                 this);
            s->reportedStep_ = true;
            step = 0.0;
        } else {
            s->reportedStep_ = false;
        }
        double to = from + step;
        // Uses the old time and the fresh flag, so it must come before both are updated.
        detail::collectAnimationEvents(c.events, length, wrap, from, to, s->fresh_, pending_);
        s->fresh_ = false;
        s->time_ = to;
        c.sampleInto(transform(), static_cast<float>(wrapTime(to, length, wrap)));
        // A clip played once stops at its end and rewinds; its last pose stays.
        if (mode == WrapMode::Once && to >= length) {
            // The pose was sampled before this rewind, so the last frame stays visible. A clip
            // without length stops on its first advance unless time runs backwards.
            s->playing_ = false;
            s->time_ = 0.0;
        }
    }
}

// Works as the animator's does: the queue is swapped out first, and delivery ends if a handler
// destroys this component.
void ClipAnimation::deliverEvents() {
    if (pending_.empty()) return;
    std::vector<AnimationEvent> events;
    events.swap(pending_);
    for (const AnimationEvent& e : events) {
        if (!alive()) return;
        detail::deliverAnimationEvent(sceneObject(), e);
    }
}

// ---- blend shapes --------------------------------------------------------------------------------

void SkinnedMeshRenderer::describe(TypeBuilder<SkinnedMeshRenderer>& b) {
    b.field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
}

Bounds SkinnedMeshRenderer::localBounds() const { return sharedMesh ? sharedMesh->bounds : Bounds(); }

// Checks the index and also sizes the weights to the mesh, so callers may index right after it
// returns true. New shapes start at 0; after a change of mesh, weights at indices that still exist
// are kept.
bool SkinnedMeshRenderer::checkIndex(int index) const {
    int count = blendShapeCount();
    if (index >= 0 && index < count) {
        if (weights_.size() != static_cast<std::size_t>(count)) weights_.resize(static_cast<std::size_t>(count), 0.0f);
        return true;
    }
    log::engineWrite(log::Level::Error,
                     "Blend shape index " + std::to_string(index) + " is out of range (" + std::to_string(count) +
                         " shapes) on '" + objectName() + "'",
                     this);
    return false;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    if (!checkIndex(index)) return 0.0f;
    return weights_[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    if (!checkIndex(index)) return;
    // Weights run from 0 to 100, so 130 is stored as 100.
    weights_[static_cast<std::size_t>(index)] = std::clamp(weight, 0.0f, 100.0f);
}

// ---- service -------------------------------------------------------------------------------------

void Animation::onAnimationStep() {
    // Handlers can create or destroy behaviours during the step, so it works on a copy of
    // references. Those created meanwhile wait for the next step.
    std::vector<Ref<Behaviour>> snapshot;
    for (Behaviour* b : rt_.behaviours())
        if (dynamic_cast<Animator*>(b) || dynamic_cast<ClipAnimation*>(b)) snapshot.emplace_back(b);
    float dt = rt_.deltaTime();
    for (auto& ref : snapshot) {
        Behaviour* b = ref.get();
        if (!b) continue;
        // Read when the component's turn comes, so one disabled by an earlier handler in this step
        // no longer advances.
        bool runs = b->awoken() && b->isActiveAndEnabled();
        if (auto* a = dynamic_cast<Animator*>(b)) {
            if (runs) guarded("animator", a, [&] { a->advance(dt); });
            // Called even when the component does not run, so events queued by hand or before it
            // was disabled still go out. Each component finishes its handlers before the next one
            // advances.
            a->deliverEvents();
        } else if (auto* c = dynamic_cast<ClipAnimation*>(b)) {
            if (runs) guarded("clip animation", c, [&] { c->advance(dt); });
            c->deliverEvents();
        }
    }
}

}  // namespace engine
