// Experience "coaster": a ride of two trains of two carts on a looping clip track with a lift
// hill, the in-car display, score labels and three rings the user's cart pops for points, and two
// floating props hanging over the track that the trains' front force fields push aside.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "coaster/AudioVelocityControl.hpp"
#include "coaster/CoasterControllerOrvask.hpp"
#include "coaster/CoasterManager.hpp"
#include "coaster/FloatingForceObject.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"

namespace {

using namespace engine;

// Used in two forms: as a layer number on the carts and as the bit 1 << 9, which is 512, in the
// props' layer mask.
constexpr int kCartLayer = 9;
// Has to equal the time of the last corner in kTrack, since trackAt wraps at this value and the
// clips take it as their length.
constexpr float kTrackSeconds = 40.0f;
constexpr float kCartSpacing = 0.5f;  // seconds of track between the carts of a train
// The lift times repeat the corners at 2 and 10 s, the foot and the top of the climb. Moving those
// corners means changing both.
constexpr float kLiftStart = 2.0f;    // track seconds of the lift hill
constexpr float kLiftEnd = 10.0f;

// The track: corners at whole seconds, straight between them; slow up the lift hill, fast down.
struct Corner {
    // Seconds from the start of the lap. Times must rise from corner to corner, because trackAt
    // divides by the difference between neighbours.
    float time;
    Vec3 position;
};
// The first and last corners share one position, so the loop closes without a jump. Time between
// corners sets the speed: the climb covers about 17.9 units in 8 s, or 2.2 a second, and the drop
// about 32.2 units in 4 s, or 8.1 a second.
const Corner kTrack[] = {
    {0.0f, {0.0f, 0.0f, 0.0f}},     {2.0f, {4.0f, 0.0f, 0.0f}},    {10.0f, {12.0f, 16.0f, 0.0f}},
    {14.0f, {40.0f, 0.0f, 0.0f}},   {20.0f, {40.0f, 0.0f, 40.0f}}, {28.0f, {0.0f, 4.0f, 40.0f}},
    {36.0f, {0.0f, 0.0f, 8.0f}},    {40.0f, {0.0f, 0.0f, 0.0f}},
};

// Finds the first corner at or after t and blends from the one before it. For t = 6 that is the
// stretch from 2 to 10 s, half way along, which gives (8, 8, 0).
Vec3 trackAt(float t) {
    // Wrapping also serves times before the start: the second cart asks for -0.5 at the beginning
    // of its clip, which becomes 39.5 and gives (0, 0, 1), just short of the loop's closing point.
    t = math::repeat(t, kTrackSeconds);
    for (std::size_t i = 1; i < std::size(kTrack); ++i)
        if (t <= kTrack[i].time) {
            const Corner& a = kTrack[i - 1];
            const Corner& b = kTrack[i];
            return math::lerpUnclamped(a.position, b.position, (t - a.time) / (b.time - a.time));
        }
    // Fallback for a time that no corner covers; a wrapped time normally ends inside the loop.
    return kTrack[0].position;
}

// A cart's own clip: the track, `behind` seconds later than the train's front, facing its way,
// with the lift hill's sound switches.
Asset<AnimationClip> cartClip(const std::string& name, float behind) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = kTrackSeconds;
    clip->wrapMode = WrapMode::Loop;
    constexpr float kKeyEvery = 0.25f;
    // 40 s at 0.25 s a step makes 160 steps. The loop runs to k = 160 inclusive, so there are 161
    // keys and the last lies exactly on the clip's end, where it matches the first.
    const int keys = static_cast<int>(kTrackSeconds / kKeyEvery);
    for (int k = 0; k <= keys; ++k) {
        const float t = static_cast<float>(k) * kKeyEvery;
        const float along = t - behind;
        clip->position.push_back({t, trackAt(along)});
        // Faces along the line from 0.05 s behind to 0.05 s ahead, which blends the two directions
        // at a corner. At 2 s the difference is (0.15, 0.1, 0), between level track and the climb.
        // The seam of the lap needs no special case, because trackAt wraps.
        clip->rotation.push_back({t, math::lookRotation(trackAt(along + 0.05f) - trackAt(along - 0.05f))});
    }
    // Shifted by the cart's lag, so each cart switches the sound where it reaches the hill itself:
    // 2.0 and 10.0 s for the front cart, 2.5 and 10.5 s for the next.
    clip->addEvent(kLiftStart + behind, "EnableLift");
    clip->addEvent(kLiftEnd + behind, "DisableLift");
    return clip;
}

AudioSource* loopSource(SceneObject* obj, const char* clipName, float length, float volume) {
    auto* source = obj->addComponent<AudioSource>();
    source->setClip(std::make_shared<AudioClip>(clipName, length));
    source->loop = true;
    source->setVolume(volume);
    return source;
}

// place is the cart's index in its train: 0 is the front, and each further place runs kCartSpacing
// later on the track. delay goes to the AnimationDelay component and is separate from that
// spacing.
SceneObject* makeCart(Scene& s, const std::string& name, SceneObject* train, int place, float delay) {
    SceneObject* cart = s.createObject(name, train);
    cart->setLayer(kCartLayer);
    cart->addComponent<ClipAnimation>()->clip = cartClip("Track_" + name, kCartSpacing * static_cast<float>(place));
    cart->addComponent<AnimationDelay>()->delay = delay;
    auto* box = cart->addComponent<BoxCollider>();
    // A trigger reports overlaps without pushing, so the cart passes through rings.
    box->isTrigger = true;
    box->size = Vec3(1.0f, 1.0f, 2.0f);

    auto* sounds = cart->addComponent<AudioVelocityControl>();
    // The lists here and below line up by index: entry 0 is the rumble, entry 1 the wind. A
    // further source needs an entry in each of them.
    sounds->a_sources = {Ref<AudioSource>(loopSource(s.createObject("Rumble", cart), "rumble", 4.0f, 0.2f)),
                         Ref<AudioSource>(loopSource(s.createObject("Wind", cart), "wind", 6.0f, 0.0f))};
    sounds->min_pitch = {0.8f, 0.6f};
    sounds->min_volume = {0.2f, 0.0f};
    sounds->pitch_per_velocity = {0.05f, 0.1f};
    AudioSource* lift = loopSource(s.createObject("Lift", cart), "chain_lift", 3.0f, 0.8f);
    // Off at the start, so the chain is not heard before the clip's EnableLift event.
    lift->setEnabled(false);
    sounds->lift_sound = lift;

    // The front cart alone carries the force field. As a child object the field moves along with
    // the cart.
    if (place == 0) {
        SceneObject* field = s.createObject("ForceField", cart);
        auto* sphere = field->addComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1.0f;
        field->addComponent<ForceFieldZone>()->forceStrength = 20.0f;
    }
    return cart;
}

// A ring over the track: the user's cart passing through it pops it.
class RideRing : public Behaviour {
    ENGINE_COMPONENT(RideRing, Behaviour)
public:
    // Raised once per pop; buildCoaster binds the ring's points to it.
    EventList<> popped;

protected:
    void onTriggerEntered(Collider& other) override {
        // Only the first train's front cart is tagged Player, so the cart behind it and the other
        // train leave the ring alone.
        if (other.sceneObject().tag() != "Player") return;
        log::info("Ring popped: " + objectName(), this);
        // Raised before the ring is switched off, so listeners still find it active. Once off, it
        // cannot be popped again until something turns it back on.
        popped.raise();
        sceneObject().setActive(false);
    }
};
void RideRing::describe(TypeBuilder<RideRing>& b) { b.field("popped", &RideRing::popped); }

// What the user would notice, written to the log: the ride starting and standing, the cart's
// speed with its rumble every few seconds, the lift sound, the display and its panel, the
// message shown, and the score.
class RideScreen : public Behaviour {
    ENGINE_COMPONENT(RideScreen, Behaviour)
public:
    // The first four references are used without a check, so they must be set before the first
    // frame. Only scoreLabel may be left empty.
    Ref<ClipAnimation> userCart;
    Ref<AudioVelocityControl> sounds;
    Ref<Animator> displayAnimator;
    Ref<DisplayCarManager> display;
    Ref<Text> scoreLabel;

protected:
    // Without this the first speed would be measured from the world origin instead of the cart's
    // own place.
    void start() override { lastPos_ = userCart->transform().position(); }
    void lateUpdate() override {
        showRide();
        showDisplay();
        if (scoreLabel && scoreLabel->text != shownScore_) {
            shownScore_ = scoreLabel->text;
            log::info("Score: " + shownScore_, this);
        }
        if (AudioSource* lift = sounds->lift_sound.get(); lift && lift->isPlaying() != liftOn_) {
            liftOn_ = lift->isPlaying();
            log::info(liftOn_ ? "Lift sound on" : "Lift sound off", this);
        }
    }

private:
    void showRide() {
        ClipAnimation& cart = *userCart;
        const Vec3 p = cart.transform().position();
        const float dt = Time::deltaTime();
        // Speed is taken from the change in position, since a clip moves the cart. A frame with no
        // elapsed time counts as speed 0, which avoids dividing by zero.
        const float speed = dt > 0.0f ? glm::distance(p, lastPos_) / dt : 0.0f;
        lastPos_ = p;
        const AnimationState* state = cart.state(cart.clip->name);
        // The ride counts as standing when the clip has no state yet or its playback speed is 0.
        const bool moving = state && state->speed != 0.0f;
        // first_ forces one line on the first frame, so a ride that begins by standing is logged
        // too.
        if (moving != moving_ || first_) {
            log::info(moving ? "Ride moving" : "Ride standing, cart at " + text::vec(p), this);
            // The first speed report comes one second after a change, then every three: a ride
            // seen moving at 3.0 reports at 4.0, 7.0 and 10.0.
            nextReport_ = Time::time() + 1.0;
        }
        moving_ = moving;
        first_ = false;
        if (moving && Time::time() >= nextReport_ - 1e-6) {
            // Counts on from the due time and not from the current time, so late frames do not add
            // up to a drift.
            nextReport_ += 3.0;
            const AudioSource* rumble = sounds->a_sources.empty() ? nullptr : sounds->a_sources.front().get();
            if (rumble)
                log::info("Cart at " + text::fixed(speed, 1) + " u/s: rumble pitch " + text::fixed(rumble->pitch, 2) +
                              ", volume " + text::fixed(rumble->volume(), 2),
                          this);
        }
    }
    // Reduces the display to a shown flag, a panel index and a message index, and logs when they
    // change. An index of -1 means that none is active; with several active, the last one counts.
    void showDisplay() {
        const bool shown = displayAnimator->currentStateInfo(0).isName("Shown");
        int panel = -1;
        for (std::size_t i = 0; i < display->listOfPanels.size(); ++i)
            if (SceneObject* o = display->listOfPanels[i].get(); o && o->activeSelf()) panel = static_cast<int>(i);
        if (shown != shown_ || panel != panel_)
            log::info(std::string(shown ? "Display shown" : "Display hidden") + ", panel " + std::to_string(panel), this);
        shown_ = shown;
        panel_ = panel;
        int message = -1;
        for (std::size_t i = 0; i < display->listOfMenssage.size(); ++i)
            if (SceneObject* o = display->listOfMenssage[i].get(); o && o->activeSelf()) message = static_cast<int>(i);
        if (message != message_ && message >= 0) log::info("Message shown: " + std::to_string(message), this);
        // Stored even when no message is up, so the same message shown a second time is logged
        // again.
        message_ = message;
    }

    Vec3 lastPos_{0.0f};
    bool first_ = true;
    bool moving_ = false;
    double nextReport_ = 0.0;
    bool shown_ = false;
    // -2 is a value the search cannot return, so the first frame always logs the display's state.
    int panel_ = -2;
    int message_ = -1;
    bool liftOn_ = false;
    std::string shownScore_;
};
void RideScreen::describe(TypeBuilder<RideScreen>&) {}

SceneObject* labelled(Scene& s, const char* name, SceneObject* parent) {
    SceneObject* o = s.createObject(name, parent);
    o->addComponent<Text>()->text = name;
    return o;
}

// Builds the user's train first, then the template for further trains, the display and the flow.
// The rings follow the flow because their events are bound to it, and the screen comes last
// because it reads from the parts made before.
void buildCoaster(Scene& s) {
    SceneObject* rideObj = s.createObject("Ride");
    auto* ride = rideObj->addComponent<CoasterControllerOrvask>();
    ride->trains = 2;
    // The entries are 0, 20, 13.3 and 10 s: after the first, the lap divided by 2, 3 and 4. Half a
    // lap is the gap that spaces two trains evenly.
    ride->startDelay = {0.0f, kTrackSeconds / 2.0f, kTrackSeconds / 3.0f, kTrackSeconds / 4.0f};

    SceneObject* train = s.createObject("Train");
    SceneObject* userCart = makeCart(s, "Cart0", train, 0, 1.0f);
    userCart->setTag("Player");
    SceneObject* camera = s.createObject("Main Camera", userCart);
    camera->setTag("MainCamera");
    camera->addComponent<Camera>();
    camera->transform().setLocalPosition(Vec3(0.0f, 1.2f, 0.0f));
    // Gets the same delay as the front cart, since the 0.5 s between them is already built into
    // their clips.
    SceneObject* second = makeCart(s, "Cart1", train, 1, 1.0f);
    ride->firstTrain = {Ref<SceneObject>(userCart), Ref<SceneObject>(second)};

    SceneObject* templateTrain = s.createObject("TemplateTrain");
    ride->trainTemplate = std::vector<Ref<SceneObject>>{Ref<SceneObject>(makeCart(s, "Cart0", templateTrain, 0, 0.0f)),
                                                        Ref<SceneObject>(makeCart(s, "Cart1", templateTrain, 1, 0.0f))};
    // Switched off once complete, so the template does not ride or sound itself. Its carts share
    // their names with the first train's, so the session names them by path from Train.
    templateTrain->setActive(false);

    // The in-car display: a panel shown at a time behind an animator flag, with a cue.
    SceneObject* displayObj = s.createObject("Display", userCart);
    auto* display = displayObj->addComponent<DisplayCarManager>();
    auto* animator = displayObj->addComponent<Animator>();
    auto controller = std::make_shared<AnimatorController>();
    AnimatorLayer& layer = controller->addLayer("Base Layer");
    layer.addState("Hidden");
    layer.addState("Shown");
    // One flag drives both ways: ShowPanel true leads to Shown, and false leads back to Hidden.
    // RideScreen looks for the state name Shown, so the two must agree.
    layer.addTransition("Hidden", "Shown").when(AnimatorConditionMode::If, "ShowPanel");
    layer.addTransition("Shown", "Hidden").when(AnimatorConditionMode::IfNot, "ShowPanel");
    controller->addBool("ShowPanel");
    animator->controller = controller;
    display->animator = animator;
    auto* cue = displayObj->addComponent<AudioSource>();
    cue->playOnAwake = false;
    cue->setClip(std::make_shared<AudioClip>("panel_cue", 0.4f));
    display->audioSource = cue;
    for (const char* name : {"Welcome", "RideAgain", "Results"}) {
        SceneObject* panel = labelled(s, name, displayObj);
        // The list is empty only on the first pass, so Welcome starts visible and the others
        // hidden. The order fixes the indexes: the session's ShowPanel 2 is Results.
        panel->setActive(display->listOfPanels.empty());
        display->listOfPanels.emplace_back(panel);
    }
    // The session calls these by index as well: 0 is HoldOn and 1 is LookLeft.
    for (const char* name : {"HoldOn", "LookLeft"}) {
        SceneObject* m = labelled(s, name, displayObj);
        m->setActive(false);
        display->listOfMenssage.emplace_back(m);
    }

    SceneObject* flowObj = s.createObject("Flow");
    auto* flow = flowObj->addComponent<CoasterManager>();
    flow->coasterController = ride;
    flow->displayCarManager = display;
    flow->scoreTexts = {Ref<Text>(s.createObject("CarScore", displayObj)->addComponent<Text>()),
                        Ref<Text>(s.createObject("ScoreBoard")->addComponent<Text>())};

    // Rings along the track where the user's cart passes, worth 10, 5 and 2.5 points.
    SceneObject* rings = s.createObject("Rings");
    const std::pair<float, float> ringAt[] = {{8.0f, 10.0f}, {18.0f, 5.0f}, {30.0f, 2.5f}};
    int n = 0;
    for (auto [along, points] : ringAt) {
        SceneObject* ring = s.createObject("Ring" + std::to_string(++n), rings);
        ring->transform().setPosition(trackAt(along));
        auto* body = ring->addComponent<RigidBody>();
        // Kinematic and without gravity, so the ring hangs where it is placed.
        body->isKinematic = true;
        body->useGravity = false;
        auto* sphere = ring->addComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.6f;
        // AddScore is looked up by its name as text, so a rename in the flow has to be matched
        // here. Each ring carries its own points as a fixed argument.
        ring->addComponent<RideRing>()->popped.bind(flow, "AddScore", Arg::of(points));
        flow->listOfBubbles.emplace_back(ring);
    }

    // Props over the track; a cart within reach of a prop's place holds its way back.
    SceneObject* props = s.createObject("Props");
    const std::pair<const char*, float> propAt[] = {{"Lantern", 15.0f}, {"Balloon", 24.0f}};
    for (auto [name, along] : propAt) {
        SceneObject* prop = s.createObject(name, props);
        // One unit above the track: the Lantern at 15 s hangs over (40, 0, 6.67), early on the
        // straight after the drop.
        prop->transform().setPosition(trackAt(along) + Vec3(0.0f, 1.0f, 0.0f));
        auto* floating = prop->addComponent<FloatingForceObject>();
        floating->triggerLayer = 1 << kCartLayer;
        // No RigidBody is added here; the line relies on FloatingForceObject bringing one. With
        // gravity off the prop stays up when nothing pushes it.
        prop->getComponent<RigidBody>()->useGravity = false;
        prop->addComponent<SphereCollider>()->radius = 0.3f;
    }

    auto* screen = s.createObject("Screen")->addComponent<RideScreen>();
    screen->userCart = userCart->getComponent<ClipAnimation>();
    screen->sounds = userCart->getComponent<AudioVelocityControl>();
    screen->displayAnimator = animator;
    screen->display = display;
    screen->scoreLabel = flow->scoreTexts.front();
}

// Two rides: the ride stands from 0.5 s until the first start, a lap with the results panel near
// its end, a reset that leaves it standing, and a second ride.
const char* kSession = R"(# First ride.
at 3.0 call Flow CoasterManager.StartGame
at 12.0 call Train/Cart0/Display DisplayCarManager.ShowMessage 0
at 38.0 call Train/Cart0/Display DisplayCarManager.ShowPanel 2
# Ready for another ride: score back to 0, rings back, the ride rebuilt and standing.
at 46.0 call Flow CoasterManager.ReseGame
# Second ride.
at 52.0 call Flow CoasterManager.StartGame
at 60.0 call Train/Cart0/Display DisplayCarManager.ShowMessage 1
)";

}  // namespace

scenes::Experience scenes::coasterExperience() {
    return {
        "coaster",
        "roller-coaster ride: two trains on a looping track, in-car display, score rings, floating props",
        [](Runtime& rt) { rt.registerScene("Coaster", buildCoaster); },
        kSession,
        90.0,
        [](Runtime& rt) -> std::string {
            // Looked up when the report is made, because the scene is built later than this
            // function returns; null means that no flow exists.
            auto* flow = rt.findObjectOfType<CoasterManager>();
            return flow ? "final score " + text::fixed(flow->currentScore, 0) : "no ride flow";
        },
    };
}
