/*
 * Moves the flying bubbles along their paths and supplies the helpers through which a pop scores,
 * sounds and switches objects on or off. Launch stores two transforms; each frame the flying kinds
 * add speed times frame time to `currPosition`, a path fraction where 1 means arrival, and read
 * both ends afresh, so a bubble follows end points that move. The arc kind goes through
 * slerpPoints, the straight kind through a plain lerp. The pop routine of the shared base runs
 * alongside and does not itself halt the flight; `touched` tells the straight kind not to charge
 * for a miss.
 */
#include "bubbles/Bubble.hpp"

#include <algorithm>
#include <cmath>
#include <string>

using engine::Vec3;

// One signal per kind, shared by its instances: a listener on BubbleDefault hears the pops of that
// kind from anywhere in the scene, and none of the other two.
engine::Static<engine::Signal<Bubble*>> Bubble::OnValidateAnswer;
engine::Static<engine::Signal<BubbleDefault*>> BubbleDefault::OnValidateAnswer;
engine::Static<engine::Signal<MinigameBubble*>> MinigameBubble::OnValidateAnswer;

namespace bubbles {

// The result is a direction times a length, each interpolated on its own. From (2, 0, 0) to (0, 4,
// 0) at t = 0.5 the angle is 90 degrees and the length 3, so the point lies 45 degrees round, near
// (2.12, 2.12, 0); a straight lerp would give (1, 2, 0).
Vec3 slerpPoints(const Vec3& from, const Vec3& to, float t) {
    t = engine::math::clamp01(t);
    const float lenFrom = glm::length(from);
    const float lenTo = glm::length(to);
    // Without a direction on one side there is no arc to follow.
    if (lenFrom < 1e-6f || lenTo < 1e-6f) return engine::math::lerp(from, to, t);
    const Vec3 a = from / lenFrom;
    const Vec3 b = to / lenTo;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN
    // and the bubble's position would be lost.
    const float cosAngle = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    const float length = lenFrom + (lenTo - lenFrom) * t;
    // For nearly equal directions the cross product is close to zero and gives no usable axis, so
    // only the length changes.
    if (angle < 1e-5f) return a * length;
    Vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-6f) {
        // Opposite directions: any axis at right angles to the first turns through the half turn.
        axis = glm::cross(a, Vec3(0.0f, 1.0f, 0.0f));
        // A vertical first direction makes the cross product with the y axis vanish too; the x
        // axis then serves, as no direction is parallel to both.
        if (glm::length(axis) < 1e-6f) axis = glm::cross(a, Vec3(1.0f, 0.0f, 0.0f));
    }
    axis = glm::normalize(axis);
    const Vec3 dir = glm::angleAxis(angle * t, axis) * a;
    return dir * length;
}

void addToScore(float points, const engine::Object* context) {
    if (auto* keeper = Lumora::TimerScore::ScoreManager::instance.get().get()) keeper->Add(points);
    else engine::log::debug("Bubble: no score keeper; the points are dropped", context);
}

// A missing source is only logged, so a bubble with sounds left unset still goes through the rest
// of its pop.
void play(const engine::Ref<engine::AudioSource>& source, const char* what, const engine::Object* context) {
    if (engine::AudioSource* s = source.get()) s->play();
    else engine::log::debug(std::string("Bubble: no ") + what + " to play", context);
}

void setActive(const engine::Ref<engine::SceneObject>& object, bool value, const char* what,
               const engine::Object* context) {
    if (engine::SceneObject* o = object.get()) o->setActive(value);
    else engine::log::debug(std::string("Bubble: no ") + what + " to " + (value ? "show" : "hide"), context);
}

}  // namespace bubbles

// ---- Bubble --------------------------------------------------------------------------------------

void Bubble::describe(engine::TypeBuilder<Bubble>& b) {
    using B = Bubble;
    b.field("addPoints", &B::addPoints)
        .field("subtractPoints", &B::subtractPoints)
        .field("multiplier", &B::multiplier)
        .field("typeObject", &B::typeObject)
        .field("isKinematic", &B::isKinematic)
        .field("speed", &B::speed)
        .field("minSpeed", &B::minSpeed)
        .field("maxSpeed", &B::maxSpeed)
        .field("bubbleIndex", &B::bubbleIndex)
        .field("randomSpeed", &B::randomSpeed)
        .field("touched", &B::touched)
        .field("isGame", &B::isGame)
        .field("bubblePopSound", &B::bubblePopSound)
        .field("wrongSound", &B::wrongSound)
        .field("correctSound", &B::correctSound)
        .field("effectCorrect", &B::effectCorrect)
        .field("effectWrong", &B::effectWrong)
        .field("effectBubble", &B::effectBubble)
        .privateField("currPosition", &B::currPosition)
        .privateField("exploding", &B::exploding)
        .privateField("initialPosition", &B::initialPosition)
        .privateField("endPosition", &B::endPosition)
        .field("incorrectSprites", &B::incorrectSprites)
        .field("blow", &B::blow);
}

// ---- BubbleDefault -------------------------------------------------------------------------------

void BubbleDefault::describe(engine::TypeBuilder<BubbleDefault>& b) {
    using B = BubbleDefault;
    b.field("boolIndex", &B::boolIndex)
        .field("addPoints", &B::addPoints)
        .field("subtractPoints", &B::subtractPoints)
        .field("multiplier", &B::multiplier)
        .field("bubbleIndex", &B::bubbleIndex)
        .field("typeObject", &B::typeObject)
        .field("isKinematic", &B::isKinematic)
        .field("touched", &B::touched)
        .field("speed", &B::speed)
        .field("minSpeed", &B::minSpeed)
        .field("maxSpeed", &B::maxSpeed)
        .field("randomSpeed", &B::randomSpeed)
        .field("bubblePopSound", &B::bubblePopSound)
        .field("wrongSound", &B::wrongSound)
        .field("correctSound", &B::correctSound)
        .field("effectCorrect", &B::effectCorrect)
        .field("effectWrong", &B::effectWrong)
        .field("effectBubble", &B::effectBubble)
        .privateField("currPosition", &B::currPosition)
        .privateField("exploding", &B::exploding)
        .privateField("initialPosition", &B::initialPosition)
        .privateField("endPosition", &B::endPosition)
        .field("incorrectSprites", &B::incorrectSprites)
        .field("blow", &B::blow);
}

// Arrival is tested before the step, so the frame that carries `currPosition` to 1 or past it
// still places the bubble at its destination and the next one removes it. At speed 0.5 the flight
// takes about 2 seconds, whatever the distance.
void BubbleDefault::update() {
    if (isKinematic) return;
    if (currPosition >= 1.0f) {
        // Arrived: gone without sound or points, even in the middle of a pop.
        runtime().destroy(&sceneObject());
        return;
    }
    // Progress grows even when an end point is gone: the bubble then stays where it is but is
    // still removed on time.
    currPosition += speed * engine::Time::deltaTime();
    Vec3 from, to;
    if (pathEnds(from, to)) transform().setPosition(bubbles::slerpPoints(from, to, currPosition));
}

// ---- MinigameBubble ------------------------------------------------------------------------------

void MinigameBubble::describe(engine::TypeBuilder<MinigameBubble>& b) {
    using B = MinigameBubble;
    // The entries follow the order in which the class declares its fields. The two run-time flags
    // `removalScheduled_` and `specialReported_` are left out.
    b.field("boolIndex", &B::boolIndex)
        .field("addPoints", &B::addPoints)
        .field("subtractPoints", &B::subtractPoints)
        .field("multiplier", &B::multiplier)
        .field("bubbleIndex", &B::bubbleIndex)
        .field("typeObject", &B::typeObject)
        .field("isKinematic", &B::isKinematic)
        .field("touched", &B::touched)
        .field("isSpecial", &B::isSpecial)
        .field("speed", &B::speed)
        .field("minSpeed", &B::minSpeed)
        .field("maxSpeed", &B::maxSpeed)
        .field("randomSpeed", &B::randomSpeed)
        .privateField("count", &B::count)
        .field("bubblePopSound", &B::bubblePopSound)
        .field("wrongSound", &B::wrongSound)
        .field("correctSound", &B::correctSound)
        .field("effectCorrect", &B::effectCorrect)
        .field("effectWrong", &B::effectWrong)
        .field("effectBubble", &B::effectBubble)
        .field("effectSpecial", &B::effectSpecial)
        .privateField("scoreGood", &B::scoreGood)
        .privateField("scoreBad", &B::scoreBad)
        .privateField("currPosition", &B::currPosition)
        .privateField("exploding", &B::exploding)
        .field("letPass", &B::letPass)
        .privateField("initialPosition", &B::initialPosition)
        .privateField("endPosition", &B::endPosition)
        .field("incorrectSprites", &B::incorrectSprites)
        .field("blow", &B::blow);
}

// Reached from the pop routine after the points are booked. The miss penalty in update does not
// come through here, so a missed bubble writes no label.
void MinigameBubble::writePoints(bool right) {
    engine::Text* label = right ? scoreGood.get() : scoreBad.get();
    if (!label) {
        engine::log::debug("MinigameBubble: no label for the points", this);
        return;
    }
    // to_string gives a negative number its minus sign but a positive one no plus, hence the
    // prefix: 10 shows as "+10", a penalty of -5 as "-5".
    label->text = right ? "+" + std::to_string(addPoints) : std::to_string(subtractPoints);
}

// `isKinematic` holds back flight, miss penalty and removal together, while the special effect is
// handled either way.
void MinigameBubble::update() {
    if (!isKinematic) {
        if (currPosition < 1.0f) {
            currPosition += speed * engine::Time::deltaTime();
            Vec3 from, to;
            if (pathEnds(from, to)) transform().setPosition(engine::math::lerp(from, to, currPosition));
        } else {
            // Arrival is found again on each frame until the object goes, so `count` keeps the
            // penalty to one charge. A touched bubble is exempt because its pop does the scoring.
            if (!touched && count == 0 && !letPass) {
                bubbles::play(wrongSound, "wrong sound", this);
                bubbles::addToScore(static_cast<float>(subtractPoints), this);
                engine::log::info("Se paso", this);
                count = 1;
            }
            // Counted from the first frame that finds it arrived, even while a pop still waits.
            if (!removalScheduled_) runtime().destroy(&sceneObject(), bubbles::kRemovalDelay);
            // Keeps the later frames of the half-second wait from asking for the destruction
            // again.
            removalScheduled_ = true;
        }
    }
    if (isSpecial) {
        if (engine::SceneObject* fx = effectSpecial.get()) fx->setActive(true);
        else if (!specialReported_) engine::log::debug("MinigameBubble: no special effect to show", this);
        specialReported_ = specialReported_ || !effectSpecial;
    }
}
