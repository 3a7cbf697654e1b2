/*
 * Builds the ride's trains and steers them through the clip states of their carts. build() checks
 * the template, registers the first train, clones the template for each further train and
 * publishes the finished list in cartAnimations. SetSpeed, Rewind and FastForward work on that
 * list and do nothing until it exists. Reset destroys the clones, builds again and rewinds.
 * AnimationDelay holds a cart's start offset, applies it once by itself, and is read again by
 * every rewind and fast-forward.
 */
#include "coaster/CoasterControllerOrvask.hpp"

#include <algorithm>
#include <cmath>

using engine::ClipAnimation;
using engine::Ref;
using engine::SceneObject;

namespace {

constexpr const char* kUnsetTemplate =
    "Unable to execute.\n Train templates are missing. Try to reload template, reassign script or assign train templates manually.";

// Sets every state of the clip animation, not just the default clip's, so a cart keeps the speed
// whichever clip it plays.
void setSpeedOfStates(ClipAnimation& anim, float speed) {
    for (engine::AnimationState* s : anim.states()) s->speed = speed;
}

// A delay that is not a finite number (scene data, or an endless offset from the table) would
// leave the cart's clip time NaN for good: such a cart starts the track instead.
float startOf(const AnimationDelay& d) { return std::isfinite(d.delay) ? d.delay : 0.0f; }

}  // namespace

// ---- AnimationDelay ------------------------------------------------------------------------------

void AnimationDelay::describe(engine::TypeBuilder<AnimationDelay>& b) { b.field("delay", &AnimationDelay::delay); }

// Runs once: whether or not a state was found, the component switches itself off at the end. Later
// moves to the offset come from Rewind and FastForward, which read delay even while this component
// is off.
void AnimationDelay::update() {
    ClipAnimation* anim = getComponent<ClipAnimation>();
    if (!anim) engine::log::debug("AnimationDelay: no clip animation on '" + objectName() + "'", this);
    else if (!anim->clip) engine::log::debug("AnimationDelay: no default clip on '" + objectName() + "'", this);
    else if (engine::AnimationState* s = anim->state(anim->clip->name)) {
        if (!std::isfinite(delay))
            engine::log::warning("AnimationDelay on '" + objectName() + "': delay " + engine::text::general(delay) +
                                     " is not a number of seconds; the cart starts at 0",
                                 this);
        s->setTime(startOf(*this));
    }
    setEnabled(false);
}

// ---- CoasterControllerOrvask ---------------------------------------------------------------------

void CoasterControllerOrvask::describe(engine::TypeBuilder<CoasterControllerOrvask>& b) {
    using C = CoasterControllerOrvask;
    // FastForward and the two Check forms are not registered as operations here; they are reached
    // from code only.
    b.field("trains", &C::trains)
        .field("animationSpeed", &C::animationSpeed)
        .field("trainTemplate", &C::trainTemplate)
        .field("firstTrain", &C::firstTrain)
        .field("startDelay", &C::startDelay)
        .privateField("cartAnimations", &C::cartAnimations)
        .op("SetSpeed", &C::SetSpeed)
        .op("Reset", &C::Reset)
        .op("Rewind", &C::Rewind);
}

void CoasterControllerOrvask::start() { build(); }

// Stops at the first problem and leaves its position in index, which both Check forms put in their
// text. An empty template passes, since the loop has nothing to refuse. Index means nothing for
// Unset or None.
CoasterControllerOrvask::Failure CoasterControllerOrvask::checkTemplate(std::size_t& index) const {
    if (!trainTemplate) return Failure::Unset;
    for (index = 0; index < trainTemplate->size(); ++index) {
        SceneObject* cart = (*trainTemplate)[index].get();
        if (!cart) return Failure::EmptyEntry;
        if (!cart->getComponent<ClipAnimation>() || !cart->getComponent<AnimationDelay>()) return Failure::Components;
    }
    return Failure::None;
}

// Logs the reason for a refusal; build() relies on this form, so a failed build has already been
// explained when it returns.
bool CoasterControllerOrvask::Check() {
    std::size_t i = 0;
    const Failure failure = checkTemplate(i);
    const std::string index = std::to_string(i);
    switch (failure) {
        case Failure::None: return true;
        case Failure::Unset: engine::log::info(kUnsetTemplate, this); break;
        case Failure::EmptyEntry:
            engine::log::info("Unable to execute.\n Train template cart nr: " + index + " is missing. please assign a template.",
                              this);
            break;
        case Failure::Components:
            engine::log::info("Unable to execute.\n Animation or animation delay component is missing on template cart " +
                                  index + ". A template cart must use these components.",
                              this);
            break;
    }
    return false;
}

// Hands the reason to the caller instead of logging it, and clears the message on success so that
// no older text remains.
bool CoasterControllerOrvask::Check(std::string& message) {
    std::size_t i = 0;
    const Failure failure = checkTemplate(i);
    const std::string index = std::to_string(i);
    switch (failure) {
        case Failure::None: message.clear(); return true;
        case Failure::Unset: message = kUnsetTemplate; break;
        case Failure::EmptyEntry: message = "train template cart nr: " + index + " is missing. please assign a template."; break;
        case Failure::Components:
            message = "Animation or animation delay component is missing on template cart " + index +
                      ". A template cart must use these components.";
            break;
    }
    return false;
}

// Limits trains to the entries startDelay has, and to 1000 at most. With the default four entries,
// 7 becomes 4 and 0 becomes 1. The field itself is left as it was, so a later build warns again.
int CoasterControllerOrvask::trainCount() {
    const int tableSize = static_cast<int>(std::min<std::size_t>(startDelay.size(), 1000));
    // The inner max keeps the upper bound at 1 for an empty table; std::clamp needs a lower bound
    // no greater than the upper one.
    const int count = std::clamp(trains, 1, std::max(1, tableSize));
    if (count != trains)
        engine::log::warning("CoasterControllerOrvask: trains = " + std::to_string(trains) +
                                 " lies outside the offset table (1 to " + std::to_string(tableSize) + "); building " +
                                 std::to_string(count),
                             this);
    return count;
}

void CoasterControllerOrvask::build() {
    // Activating a clone runs its own wake-up code, which could ask for another build in the
    // middle of this one.
    if (building_) {
        engine::log::debug("CoasterControllerOrvask: a build was asked for while building; ignored", this);
        return;
    }
    if (!Check()) return;
    building_ = true;
    // Carts are gathered here and moved into cartAnimations only at the end, so a SetSpeed or
    // Rewind called during the build sees the earlier list, not a half-filled one.
    std::vector<Ref<ClipAnimation>> carts;
    // A copy, so that code run by a clone's activation can change trainTemplate without upsetting
    // the loops below.
    const std::vector<Ref<SceneObject>> templates = *trainTemplate;
    for (const Ref<SceneObject>& t : templates)
        if (SceneObject* cart = t.get())
            if (ClipAnimation* anim = cart->getComponent<ClipAnimation>()) setSpeedOfStates(*anim, animationSpeed);

    const std::vector<Ref<SceneObject>> first = firstTrain;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SceneObject* cart = first[i].get();
        ClipAnimation* anim = cart ? cart->getComponent<ClipAnimation>() : nullptr;
        if (!anim) {
            engine::log::warning("CoasterControllerOrvask: first train cart " + std::to_string(i) +
                                     (cart ? " has no clip animation" : " is missing") + "; it is left out of the ride",
                                 this);
            // A bad first-train cart is only skipped, while a bad template cart refuses the whole
            // build.
            continue;
        }
        carts.emplace_back(anim);
        setSpeedOfStates(*anim, animationSpeed);
    }

    // With no template carts there is nothing to clone, so the table is not consulted and
    // trainCount() gives no warning.
    const int count = templates.empty() ? 1 : trainCount();
    // The table holds one spacing per train count, not one delay per train. Three trains take
    // entry 2, 24.25 s, and the clones start at 24.25 and 48.5; four take 17.25 and start at
    // 17.25, 34.5 and 51.75. A count above 1 never exceeds the table, so at() finds its entry.
    const float offset = count > 1 ? startDelay.at(static_cast<std::size_t>(count - 1)) : 0.0f;
    // Starts at 1 because train 0 is the first train, registered above.
    for (int i = 1; i < count; ++i) {
        for (const Ref<SceneObject>& t : templates) {
            SceneObject* cart = t.get();
            if (!cart) continue;  // gone since the check
            SceneObject* clone =
                runtime().instantiate(*cart, cart->transform().position(), cart->transform().rotation());
            if (!clone) continue;
            clone->setActive(true);
            if (!clone->alive()) continue;  // removed by its own wake-up
            // Must be written before the clone's first update, which applies the delay once and
            // then switches the component off.
            if (AnimationDelay* d = clone->getComponent<AnimationDelay>()) d->delay = offset * static_cast<float>(i);
            clone->transform().setParent(&transform(), true);
            if (ClipAnimation* anim = clone->getComponent<ClipAnimation>()) {
                carts.emplace_back(anim);
                // Set on the clone itself, so its speed does not depend on what instantiate
                // carries over from the template.
                setSpeedOfStates(*anim, animationSpeed);
            }
        }
    }
    cartAnimations = std::move(carts);
    building_ = false;
    // No per-frame work; the operations keep working while switched off.
    setEnabled(false);
}

// Changes the running carts only. animationSpeed stays as it is, so the next build brings the
// carts back to that value.
void CoasterControllerOrvask::SetSpeed(float speed) {
    if (!cartAnimations) return;
    const std::vector<Ref<ClipAnimation>> carts = *cartAnimations;
    for (const Ref<ClipAnimation>& ref : carts)
        if (ClipAnimation* anim = ref.get()) setSpeedOfStates(*anim, speed);
}

// Puts each cart back at its own start offset rather than at 0, which keeps the spacing between
// trains. A cart without an AnimationDelay keeps its present time. Speed is not touched, so a
// stopped ride stays stopped.
void CoasterControllerOrvask::Rewind() {
    if (!cartAnimations) return;
    const std::vector<Ref<ClipAnimation>> carts = *cartAnimations;
    for (const Ref<ClipAnimation>& ref : carts) {
        ClipAnimation* anim = ref.get();
        AnimationDelay* d = anim ? anim->getComponent<AnimationDelay>() : nullptr;
        if (!d) continue;
        for (engine::AnimationState* s : anim->states()) s->setTime(startOf(*d));
    }
}

// The time counts from each cart's start offset, not from where it is now: in seconds, 10 puts a
// cart with delay 48.5 at 58.5, and calling it twice gives the same place.
void CoasterControllerOrvask::FastForward(float time, bool normalizedTime) {
    if (!cartAnimations) return;
    // Refused before any cart is touched, because a NaN or endless time would be written into
    // every state.
    if (!std::isfinite(time)) {
        engine::log::debug("FastForward skipped: " + engine::text::general(time) + " is not a time", this);
        return;
    }
    const std::vector<Ref<ClipAnimation>> carts = *cartAnimations;
    for (const Ref<ClipAnimation>& ref : carts) {
        ClipAnimation* anim = ref.get();
        AnimationDelay* d = anim ? anim->getComponent<AnimationDelay>() : nullptr;
        if (!d) continue;
        // The normalized form adds the delay unscaled, as seconds.
        for (engine::AnimationState* s : anim->states()) {
            if (normalizedTime) s->setNormalizedTime(startOf(*d) + time);
            else s->setTime(startOf(*d) + time);
        }
    }
}

// Ignored before the first successful build, and during a build, when the list it would clear is
// about to be replaced.
void CoasterControllerOrvask::Reset() {
    if (!cartAnimations || building_) return;
    // The clones go now; only the first train stays registered, so a rebuild whose check fails
    // leaves nothing that is being removed.
    std::vector<Ref<ClipAnimation>> kept;
    const std::vector<Ref<ClipAnimation>> carts = *cartAnimations;
    for (const Ref<ClipAnimation>& ref : carts) {
        ClipAnimation* anim = ref.get();
        if (!anim) continue;
        SceneObject* cart = &anim->sceneObject();
        // Membership in firstTrain decides what survives; any other registered cart counts as a
        // clone and is destroyed.
        const bool firstTrainCart =
            std::any_of(firstTrain.begin(), firstTrain.end(), [&](const Ref<SceneObject>& f) { return f.get() == cart; });
        if (firstTrainCart) kept.push_back(ref);
        else runtime().destroy(cart);
    }
    cartAnimations = std::move(kept);
    build();
    // The first train's carts were not recreated and have normally used up their one-time delay,
    // so only this takes them back to the start.
    Rewind();
}
