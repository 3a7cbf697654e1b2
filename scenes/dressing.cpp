// Experience "dressing": the dressing training's hub (moment 0) with its persistent document,
// character roster and player rig, the hand-washing moment (washed through the arm anchors by
// scripted hands, under a running tap), moments 2 and 3, moment 6's branch choice, moment 7's
// video, lid and continue logic, the two scenes that follow it (one per branch), and the
// dirt-mask painting test, painted with the mouse.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dressing/Clean.hpp"

#include "dressing/MomentActions.hpp"
#include "dressing/m0/ApositosCaredon2NextStep.hpp"
#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m0/MyAnimationEventReceiver.hpp"
#include "dressing/m1/AnchorsTypeManager.hpp"
#include "dressing/m1/AnimationManager.hpp"
#include "dressing/m1/ArmAnchor.hpp"
#include "dressing/m1/HandTagManager.hpp"
#include "dressing/m1/HandWashingManager.hpp"
#include "dressing/m1/StepManager.hpp"
#include "dressing/m1/WaterSplash.hpp"
#include "dressing/m1/WetEffect.hpp"
#include "dressing/m2/M2CaredonAP2.hpp"
#include "dressing/m3/MomentCaredonManager.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "dressing/m6/M6AP2StepSelector.hpp"
#include "dressing/m6/M6CaredonAP2.hpp"
#include "dressing/m7/M7CaredonContinue.hpp"
#include "dressing/m7/SetVideosm7.hpp"
#include "dressing/m7/TapaM7CaredonAP2.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "shell_parts.hpp"
#include "guidance/GlobalPlayerCustomProperties.hpp"
#include "guidance/LumoraLookAt.hpp"
#include "guidance/RotationOfPlayer.hpp"
#include "guidance/VRCanvasInFront.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace {

using namespace engine;

// The loader's scene list: positions 0, 1 and 2 are the moments whose exits are built into their
// managers, position 7 the branch scene that M6AP2StepSelector leaves.
enum SceneIndex : int {
    // These values are positions in kSceneNames, and the numbers also travel as plain integers in
    // event arguments and in the session's LoadSceneIndex call. Inserting or moving an entry means
    // changing both lists together and checking the literal 8 in kSession.
    kM1 = 0,
    kM2 = 1,
    kM3 = 2,
    kM6 = 3,
    kM7 = 4,
    kM8Branch1 = 5,
    kM8Branch2 = 6,
    kM6Branch = 7,
    kDirtTest = 8,
};
// The order must follow SceneIndex: the loader receives this list as it stands, while registration
// picks names with kSceneNames[kM1] and so on. The hub, ApositosM0, is not in the list, so it has
// no index of its own.
const char* const kSceneNames[] = {"ApositosM1",   "ApositosM2",   "ApositosM3",      "ApositosM6",           "ApositosM7",
                                   "ApositosM8_1", "ApositosM8_2", "ApositosM6_Rama", "ApositosPruebaSuciedad"};

// The hands' layer: the water's ray sees nothing else.
constexpr int kHandsLayer = 8;

// What the headset shows, written to the log: the arm anchors switching on, becoming touchable
// and going off, the hands' tags, the bubble sound, the wetness of the skin, the video, and the
// dirt left on the test surface when the mouse button comes up. Designers' notes come through
// Note. Created before the objects it watches, so that what the physics step changed shows
// before their frame work.
class DressingScreen : public Behaviour {
    // The same component serves the hand washing, moment 7 and the dirt test, each of which fills
    // in just the fields it needs. Every reference is therefore tested before use, and an empty
    // one simply logs nothing.
    ENGINE_COMPONENT(DressingScreen, Behaviour)
public:
    std::vector<Ref<ArmAnchor>> anchors;
    std::vector<Ref<SceneObject>> hands;
    Ref<AudioSource> bubble;
    Asset<Material> skin;
    Ref<VideoPlayer> video;
    Ref<Clean> dirt;

    void Note(std::string text) { log::info(text, this); }

protected:
    // Takes the starting state as a baseline, so that later frames log changes and not the initial
    // values. The value -1 marks an anchor that has not been looked at yet.
    void start() override {
        shownAnchors_.assign(anchors.size(), -1);
        // A null hand still gets an empty entry, because hands and handTags_ are matched by index.
        for (const auto& h : hands) handTags_.push_back(h ? h->tag() : std::string());
        if (AudioSource* b = bubble.get()) bubbles_ = b->playCount();
        if (skin) alpha_ = skin->color().a;
    }
    // Touches come in the physics step: shown before the washing managers' own frame work.
    void update() override {
        showAnchors();
        for (std::size_t i = 0; i < hands.size() && i < handTags_.size(); ++i)
            if (SceneObject* h = hands[i].get(); h && h->tag() != handTags_[i]) {
                handTags_[i] = h->tag();
                log::info("Mano " + h->name() + ": " + handTags_[i], this);
            }
        // Comparing play counts catches a sound that starts and ends between two frames, which a
        // test for "is playing" would miss. Several plays between two frames still give a single
        // line.
        if (AudioSource* b = bubble.get(); b && b->playCount() != bubbles_) {
            bubbles_ = b->playCount();
            log::info("Burbuja", this);
        }
    }
    // The anchors are looked at a second time here, so a change made during the frame's own work
    // is logged in that same frame. The stored state keeps the two looks from reporting one change
    // twice.
    void lateUpdate() override {
        showAnchors();
        // The comparison is exact, so a gradual fade writes one line for each frame in which alpha
        // moved.
        if (skin && skin->color().a != alpha_) {
            alpha_ = skin->color().a;
            log::info("Piel mojada: alfa " + text::general(alpha_), this);
        }
        // Both edges are logged, start and end. The flag begins as false, so a video that has
        // never played gives no "terminado" line.
        if (VideoPlayer* v = video.get(); v && v->isPlaying() != videoPlaying_) {
            videoPlaying_ = v->isPlaying();
            const std::string name = v->clip() ? v->clip()->name : std::string("?");
            log::info("Vídeo '" + name + (videoPlaying_ ? "' en reproducción" : "' terminado"), this);
        }
        // Measuring walks the whole mask, so it is done once per stroke, on the frame the left
        // button comes up, and not while the mouse is painting.
        if (Clean* c = dirt.get(); c && c->workingMask() && Input::current().getMouseButtonUp(0)) showDirt(*c->workingMask());
    }

private:
    // Reduces each anchor to one number and logs it when it differs from the number last shown.
    // The size test on shownAnchors_ keeps the loop inside the baseline taken in start.
    void showAnchors() {
        for (std::size_t i = 0; i < anchors.size() && i < shownAnchors_.size(); ++i) {
            ArmAnchor* a = anchors[i].get();
            if (!a) continue;
            const BoxCollider* box = a->getComponent<BoxCollider>();
            // 0 means off, 1 on but not yet touchable, 2 on with its box enabled. The test uses
            // the whole hierarchy, so an anchor also counts as off when its parent is switched
            // off, and one without a box stays at 1.
            const int state = !a->sceneObject().activeInHierarchy() ? 0 : (box && box->enabled() ? 2 : 1);
            if (state == shownAnchors_[i]) continue;
            // Anchors that are off at first sight are stored silently: -1 to 0 logs nothing, while
            // -1 to 1 logs "encendida" and a later 1 to 0 logs "apagada".
            if (shownAnchors_[i] >= 0 || state != 0) {
                static const char* const kStates[] = {"apagada", "encendida", "lista para tocar"};
                log::info("Ancla " + a->objectName() + ": " + kStates[state], this);
            }
            shownAnchors_[i] = state;
        }
    }
    // Dirt is the mean of the mask's green channel, as a percentage. A mask of 256 pixels with
    // green at 255 gives 100.0%; with 64 of them brought down to 0, the sum is 192 and the result
    // 75.0%.
    void showDirt(const Texture2D& mask) {
        double sum = 0.0;
        for (const auto& p : mask.getPixels32()) sum += p[1] / 255.0;
        const double left = 100.0 * sum / static_cast<double>(mask.getPixels32().size());
        log::info("Suciedad restante: " + text::fixed(left, 1) + "%", this);
    }
    // The last values written to the log. The two vectors run parallel to anchors and hands and
    // are sized once, in start, so entries added to those lists later are not watched.
    std::vector<int> shownAnchors_;
    std::vector<std::string> handTags_;
    std::size_t bubbles_ = 0;
    float alpha_ = 0.0f;
    bool videoPlaying_ = false;
};
// Publishes Note by name, which is what lets the scene builders bind it to events as the string
// "Note". Renaming it means changing those strings too.
void DressingScreen::describe(TypeBuilder<DressingScreen>& b) { b.op("Note", &DressingScreen::Note); }

// A tracked hand, moved by the session's move lines: grabs its target where the hand is and
// carries the grab point along while it holds it.
class ScriptedHand : public Behaviour {
    ENGINE_COMPONENT(ScriptedHand, Behaviour)
public:
    Ref<Grabbable> target;

    // The hand's position at this moment becomes the grab point, so the hand has to be at the
    // object before the call. With no target, nothing happens.
    void Grab() {
        if (Grabbable* g = target.get()) g->grab(transform().position());
    }
    void Release() {
        if (Grabbable* g = target.get()) g->release();
    }

protected:
    // The session moves the hand's transform directly, and this passes the new position on each
    // frame. It asks the target whether it is held, so no separate flag has to be kept in step
    // with Grab and Release.
    void update() override {
        if (Grabbable* g = target.get(); g && g->isGrabbed()) g->moveHand(transform().position());
    }
};
// The names given here are those used by the session's "call M7Mano ScriptedHand.Grab" and
// "ScriptedHand.Release" lines.
void ScriptedHand::describe(TypeBuilder<ScriptedHand>& b) {
    b.op("Grab", &ScriptedHand::Grab).op("Release", &ScriptedHand::Release);
}

// Makes an empty object marking where a moment puts the player; heading is in degrees about the
// vertical axis. The scene owns the object, so the returned pointer must not outlive the scene.
Transform* startPoint(Scene& s, const char* name, Vec3 position, float heading) {
    Transform& t = s.createObject(name)->transform();
    t.setPosition(position);
    t.setEulerAngles(Vec3(0.0f, heading, 0.0f));
    return &t;
}

// The shell objects come first because the guided sequence at the end binds to the loader they
// return.
void buildHub(Scene& s) {
    SceneAsynLoader* loader = scenes::buildShellObjects(s, {std::begin(kSceneNames), std::end(kSceneNames)}).loader;

    // The rig the moments move; the camera and the canvas anchor travel with it.
    auto* rig = s.createObject("PlayerRig");
    rig->addComponent<GlobalPlayerCustomProperties>();
    auto* cameraObj = s.createObject("MainCamera", rig);
    cameraObj->setTag("MainCamera");
    // Local offset, so the eye height of 1.6 is measured from the rig's floor position and holds
    // wherever a moment places the rig.
    cameraObj->transform().setLocalPosition(Vec3(0.0f, 1.6f, 0.0f));
    cameraObj->addComponent<Camera>();
    auto* anchor = s.createObject("CanvasAnchor", rig);
    anchor->transform().setLocalPosition(Vec3(0.0f, 1.4f, 0.8f));
    anchor->addComponent<VRCanvasParent>();

    auto* guide = s.createObject("GuideCanvas", nullptr, true);
    guide->addComponent<Canvas>();
    guide->addComponent<VRCanvasInFront>();
    s.createObject("GuideText", guide, true)->addComponent<Text>()->text = "Formación en apósitos";

    auto* belt = s.createObject("ToolBelt");
    // The belt is not a child of the rig, so it does not inherit the rig's movement; the component
    // is given the rig to refer to instead.
    belt->addComponent<RotationOfPlayer>()->player = Ref<SceneObject>(rig);

    auto* docHolder = s.createObject("DocHolder");
    // DocDesactive sits on the holder and not on the document, so switching the document off
    // leaves the component itself active.
    auto* holder = docHolder->addComponent<DocDesactive>();
    auto* doc = s.createObject("Documento", docHolder);
    doc->transform().setPosition(Vec3(0.5f, 1.2f, 1.0f));
    auto* look = doc->addComponent<Lumora::Utilidades::LumoraLookAt>();
    look->loockY = false;
    holder->doc = Ref<SceneObject>(doc);

    auto* rosterObj = s.createObject("Roster");
    auto* roster = rosterObj->addComponent<ManagerMoment0APCaredon2>();
    roster->player = Ref<Transform>(&rig->transform());
    // The order is the roster's index order: SelectHuman with 0 means Enfermera. All three start
    // switched off, so no character is visible until one is selected.
    for (const char* name : {"Enfermera", "Paciente", "Medico"}) {
        auto* human = s.createObject(name, rosterObj);
        human->setActive(false);
        roster->humans.emplace_back(human);
    }

    // The hub's guided sequence: greet with the nurse, then enter the hand washing, then moment 6.
    auto* steps = s.createObject("HubSteps")->addComponent<ApositosCaredon2NextStep>();
    // Entries are taken in order. kSession presses Space three times, at 1.0, 2.0 and 24.0, one
    // press for each entry.
    steps->events.resize(3);
    steps->events[0].stepEvents.bind(roster, "SelectHuman", Arg::of(0));
    steps->events[1].stepEvents.bind(loader, "LoadSceneIndex", Arg::of(static_cast<int>(kM1)));
    steps->events[2].stepEvents.bind(loader, "LoadSceneIndex", Arg::of(static_cast<int>(kM6)));
    steps->validate();
}

// Gives the clip the same name and the same 2.0 seconds as the animator state built beside it in
// buildHandWashing. The two are made separately, so a change to one has to be repeated in the
// other.
Asset<AnimationClip> stepClip(const std::string& name) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 2.0f;
    return clip;
}

// One pair says which tag counts for one kind of washing and how many touches finish it. When the
// count is reached, the anchor's own object is switched off.
TagEventPair anchorPair(anchorsTypes type, const char* tag, int needed, SceneObject* anchor) {
    TagEventPair pair;
    pair.type = type;
    pair.tagToTrigger = tag;
    pair.triggerCountNeeded = needed;
    pair.onTriggerEnterEvent.bind(anchor, "SetActive", Arg::of(false));  // done: the zone goes away
    return pair;
}

// Builds a hand that starts with the tag "Mano", the one counted by the water pairs. The body is
// kinematic because the session places it: physics reports its contacts but must not push it or
// let it fall.
SceneObject* hand(Scene& s, const char* name, Vec3 at) {
    auto* h = s.createObject(name);
    h->setTag("Mano");
    h->setLayer(kHandsLayer);
    h->transform().setPosition(at);
    h->addComponent<SphereCollider>()->radius = 0.04f;
    h->addComponent<RigidBody>()->isKinematic = true;
    h->addComponent<HandTagManager>();
    return h;
}

// Builds the scene from the bottom up: sounds and instructor, then the step manager, then anchors
// and hands, and last the washing managers, whose events tie all of these together.
void buildHandWashing(Scene& s) {
    Transform* start = startPoint(s, "M1Start", Vec3(2.0f, 0.0f, 3.0f), 90.0f);

    auto* narration = s.createObject("M1Narration")->addComponent<AudioSource>();
    narration->setClip(std::make_shared<AudioClip>("narracion_lavado", 2.5f));
    auto* chime = s.createObject("M1Chime")->addComponent<AudioSource>();
    chime->playOnAwake = false;
    chime->setClip(std::make_shared<AudioClip>("paso_completado", 0.3f));
    auto* bubble = s.createObject("BubbleFx")->addComponent<AudioSource>();
    bubble->playOnAwake = false;
    bubble->setClip(std::make_shared<AudioClip>("burbuja", 0.2f));

    // Created early for the sake of frame order, but its lists are filled further down, once the
    // anchors, the hands and the skin exist.
    auto* screen = s.createObject("M1Pantalla")->addComponent<DressingScreen>();

    // Starts off and is driven by the instructor's clips: each one switches it on at 1.0 s and off
    // at its end, 2.0 s.
    auto* water = s.createObject("M1Agua");
    water->setActive(false);

    // The instructor plays one state per step; each clip opens the water halfway and reports its end.
    auto* instructor = s.createObject("M1Instructor");
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "LavadoManos";
    AnimatorLayer& layer = controller->addLayer("Base Layer");
    layer.addState("Idle", 1.0f, true);
    auto* animations = instructor->addComponent<AnimationManager>();
    for (const char* name : {"LavadoPaso1", "LavadoPaso2", "LavadoPaso3"}) {
        AnimatorState& state = layer.addState(name, 2.0f);
        // The argument 0 selects AnimationEvents[0] on the receiver below, the entry bound to
        // switching the water on. The two events at 2.0 carry no argument.
        state.events.push_back({1.0f, "AnimationEvent", 0});
        state.events.push_back({2.0f, "OnAnimationEnd", std::nullopt});
        state.events.push_back({2.0f, "OnAnimationFinished", std::nullopt});
        // The clips are added in step order, the order that PlayNextAnimation has to follow.
        animations->animations.push_back(stepClip(name));
    }
    auto* animator = instructor->addComponent<Animator>();
    animator->controller = controller;
    animations->animator = Ref<Animator>(animator);
    animations->onAnimationEnd.bind(water, "SetActive", Arg::of(false));
    auto* receiver = instructor->addComponent<MyAnimationEventReceiver>();
    receiver->AnimationEvents.resize(1);
    receiver->AnimationEvents[0].bind(water, "SetActive", Arg::of(true));

    auto* managerObj = s.createObject("M1Manager");
    auto* manager = managerObj->addComponent<StepManager>();
    manager->playerStartPosition = Ref<Transform>(start);
    manager->animationManager = Ref<AnimationManager>(animations);
    manager->audioSource = Ref<AudioSource>(narration);
    manager->onStepComplete.bind(chime, "Play");
    // The manager listens to its own event, so finishing the last step also leaves the moment,
    // with nothing outside having to call ExitMoment.
    manager->onFinishedMoment.bind(manager, "ExitMoment");
    const char* stepObjects[] = {"M1Grifo", "M1Jabon", "M1Toalla"};
    // Kept by step index because the tap's parts and the washing managers are attached under these
    // roots later. The roots start off, and each one is listed in its step as an element to
    // activate.
    SceneObject* stepRoots[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* element = s.createObject(stepObjects[i]);
        element->setActive(false);
        stepRoots[i] = element;
        Step step;
        step.elementsToActivate.emplace_back(element);
        step.shouldDeactivatePreviousStep = i < 2;  // tap and soap go away when the next step starts
        manager->steps.push_back(std::move(step));
    }

    // The arm's touch zones: wet under the tap, then soaped (the wrist takes two rubs). Their
    // volumes are off in the scene data, so each comes on 3 s after its step switches it on.
    auto* arm = s.createObject("M1Brazo");
    auto* types = arm->addComponent<AnchorsTypeManager>();
    std::vector<Ref<SceneObject>> anchorObjects;
    struct Zone {
        const char* name;
        Vec3 at;
        int soapRubs;
    };
    // The zones lie 0.2 apart. A box reaches 0.04 from its centre and a hand's sphere another
    // 0.04, so a hand centred on one zone stays clear of the other, and the resting places at x
    // 2.3 are clear of both.
    for (Zone z : {Zone{"AnclaMuneca", Vec3(2.6f, 1.0f, 2.4f), 2}, Zone{"AnclaPalma", Vec3(2.6f, 1.0f, 2.6f), 1}}) {
        auto* o = s.createObject(z.name, arm);
        o->transform().setPosition(z.at);
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vec3(0.08f);
        box->setEnabled(false);
        auto* anchor = o->addComponent<ArmAnchor>();
        // Both pairs sit on the same anchor, and the washing step chooses between them through
        // SetAnchorsType. The tags differ too, so a hand still tagged "Mano" does not match the
        // soap pair.
        anchor->tagEventPairs.push_back(anchorPair(anchorsTypes::Water, "Mano", 1, o));
        anchor->tagEventPairs.push_back(anchorPair(anchorsTypes::Soap, "ManoEnjabonada", z.soapRubs, o));
        o->setActive(false);
        types->AnchorList.emplace_back(anchor);
        anchorObjects.emplace_back(o);
    }
    screen->hands.emplace_back(hand(s, "M1ManoDerecha", Vec3(2.3f, 1.0f, 2.7f)));
    screen->hands.emplace_back(hand(s, "M1ManoIzquierda", Vec3(2.3f, 1.0f, 3.3f)));

    auto skin = std::make_shared<Material>("PielManos");
    skin->setColor(Color{0.85f, 0.7f, 0.6f, 1.0f});
    auto* wet = s.createObject("M1Piel")->addComponent<WetEffect>();
    // WetEffect and the screen share this one material, which is how a change of alpha made by the
    // first is seen by the second.
    wet->material = skin;

    // This copies the list, so it has to come after the loop that fills it.
    screen->anchors = types->AnchorList;
    screen->bubble = Ref<AudioSource>(bubble);
    screen->skin = skin;

    // The tap of the first step: the water falls from its spout onto whatever hand is under it.
    SceneObject* tap = stepRoots[0];
    tap->transform().setPosition(Vec3(2.6f, 1.3f, 3.0f));
    auto* splashTarget = s.createObject("M1Salpicadura", tap);
    s.createObject("Gotas", splashTarget)->addComponent<ParticleSystem>();
    auto* stream = s.createObject("M1Chorro", tap);
    auto* spout = s.createObject("M1Surtidor", tap);
    // A world position, set after the tap has been placed, so moving the tap later would carry the
    // spout along with it.
    spout->transform().setPosition(Vec3(2.6f, 1.25f, 3.0f));
    auto* splash = spout->addComponent<WaterSplash>();
    // The spout is at height 1.25 and a hand under it at 1.0 with radius 0.04, so the stream meets
    // the hand after about 0.21, well within the ray. The layer mask keeps the ray from stopping
    // on anything but hands.
    splash->rayDistance = 0.6f;
    splash->raycastLayers = 1 << kHandsLayer;
    splash->targetObject = Ref<Transform>(&splashTarget->transform());
    splash->activateObject = Ref<Transform>(&stream->transform());
    splash->onCollision.bind(wet, "AddValueWet", Arg::of(0.0f));
    splash->onCollision.bind(screen, "Note", Arg::of("El agua cae sobre la mano"));
    splash->onCollisionExit.bind(screen, "Note", Arg::of("La mano sale del agua"));

    // One washing manager per washing step; each finished step completes the moment's step, starts
    // the next one and its animation.
    struct Washing {
        int step;
        const char* name;
        const char* description;
        anchorsTypes kind;
        const char* done;
    };
    // Each manager hangs under its step's root, so it wakes when that step is switched on, not
    // when the scene loads. Both work on the same two anchors. The third step, the towel, has no
    // washing manager, and the session ends it with the N key.
    for (Washing w : {Washing{0, "M1LavadoAgua", "Mojar la muñeca y la palma bajo el grifo.", anchorsTypes::Water,
                              "Lavado con agua: all anchors off"},
                      Washing{1, "M1LavadoJabon", "Enjabonar la muñeca (dos pasadas) y la palma.", anchorsTypes::Soap,
                              "Lavado con jabón: all anchors off"}}) {
        auto* washing = s.createObject(w.name, stepRoots[w.step])->addComponent<HandWashingManager>();
        washing->DescripcionDelPaso = w.description;
        washing->armsAnchor = anchorObjects;
        washing->starOnAwake = true;
        // The kind is set once the anchors are on, so the touches that follow are counted against
        // the right pair: Water in the first step, Soap in the second.
        washing->OnAllAnchorsActivated.bind(types, "SetAnchorsType", Arg::of(static_cast<int>(w.kind)));
        washing->OnAllAnchorsDeactivated.bind(screen, "Note", Arg::of(w.done));
        // The order of the next three bindings matters: the current step is completed before the
        // next one starts, and the instructor's animation then follows the new step.
        washing->OnAllAnchorsDeactivated.bind(manager, "OnCompleteStep");
        washing->OnAllAnchorsDeactivated.bind(manager, "StartStepNext");
        washing->OnAllAnchorsDeactivated.bind(animations, "PlayNextAnimation");
    }
}

// The moment selects its character through its own start event, so the choice is made each time
// the moment starts and not while the scene is being built.
void buildMoment2(Scene& s) {
    auto* manager = s.createObject("M2Manager")->addComponent<M2CaredonAP2>();
    manager->startPositionPlayer = Ref<Transform>(startPoint(s, "M2Start", Vec3(-1.0f, 0.0f, 2.0f), 180.0f));
    manager->OnStartMoment.bind(manager, "SelectCharacter", Arg::of(1));
}

void buildMoment3(Scene& s) {
    auto* manager = s.createObject("M3Manager")->addComponent<MomentCaredonManager>();
    manager->startPositionPlayer = Ref<Transform>(startPoint(s, "M3Start", Vec3(0.0f, 0.0f, 4.0f), 0.0f));
    manager->OnStartMoment.bind(manager, "SelectCharacter", Arg::of(1));
}

void buildMoment6(Scene& s) {
    auto* manager = s.createObject("M6Manager")->addComponent<M6CaredonAP2>();
    manager->startPositionPlayer = Ref<Transform>(startPoint(s, "M6Start", Vec3(3.0f, 0.0f, -2.0f), 270.0f));
    auto* record = s.createObject("BranchRecord")->addComponent<M6AP2StepManager>();

    // Each choice records its branch, enters the branch scene and leaves the choice scene.
    auto* choices = s.createObject("M6Choices", nullptr, true);
    choices->addComponent<Canvas>();
    struct Option {
        const char* name;
        const char* select;
    };
    for (Option o : {Option{"OptionM6_1", "SelectM6_1"}, Option{"OptionM6_2", "SelectM6_2"}}) {
        auto* button = s.createObject(o.name, choices, true)->addComponent<Button>();
        // The three reactions are bound in the order they are needed: record the branch, ask for
        // the branch scene, then leave. Leaving comes last because it unloads the scene that holds
        // this button.
        button->onClick.bind(record, o.select);
        // The loader lives in the hub: it is looked up when the button is pressed.
        button->onClick.addListener([name = std::string(o.name)] {
            dressing::loadSceneIndex(kM6Branch, nullptr, name.c_str());
        });
        // Here the scene to leave is passed as an argument, unlike the hand washing's ExitMoment,
        // which takes none.
        button->onClick.bind(manager, "ExitMoment", Arg::of(static_cast<int>(kM6)));
    }
}

// Both contents hang under the selector, which receives a reference to each and shows the one that
// matches the branch recorded in moment 6.
void buildBranchScene(Scene& s) {
    auto* selector = s.createObject("M6Branch")->addComponent<M6AP2StepSelector>();
    auto* content1 = s.createObject("ContenidoM6_1", &selector->sceneObject());
    auto* content2 = s.createObject("ContenidoM6_2", &selector->sceneObject());
    selector->M6_1 = Ref<SceneObject>(content1);
    selector->M6_2 = Ref<SceneObject>(content2);
    auto* next = s.createObject("Continue", &selector->sceneObject(), true)->addComponent<Button>();
    // Moment 7 is requested before this scene is left, for the same reason as in moment 6.
    // ExitMoment takes no index, so it depends on this scene staying at position 7 of the list.
    next->onClick.bind(selector, "EnterMomentCustom", Arg::of(static_cast<int>(kM7)));
    next->onClick.bind(selector, "ExitMoment");
}

void buildMoment7(Scene& s) {
    auto* manager = s.createObject("M7Manager")->addComponent<M7CaredonContinue>();
    // Despite their names, these fields take SceneIndex numbers: 4 for this scene, then 5 or 6
    // depending on the recorded branch.
    manager->currentSceneNameCustom = kM7;
    manager->nextSceneNameCustomM6_1 = kM8Branch1;
    manager->nextSceneNameCustomM6_2 = kM8Branch2;

    // The video of the moment, started from its button.
    auto* screenObj = s.createObject("M7Pantalla", nullptr, true);
    screenObj->addComponent<Canvas>();
    auto* player = screenObj->addComponent<VideoPlayer>();
    auto* videos = screenObj->addComponent<SetVideosm7>();
    videos->player = Ref<VideoPlayer>(player);
    auto* screen = screenObj->addComponent<DressingScreen>();
    screen->video = Ref<VideoPlayer>(player);
    auto* play = s.createObject("Reproducir", screenObj, true)->addComponent<Button>();
    // Looping is turned off before the clip is set, so the video plays once and comes to an end.
    // Clicked at 38.0, the 4-second clip is over by about 42.0, just before the session grabs the
    // lid at 42.5.
    play->onClick.bind(videos, "SetLoopVideoPlayer", Arg::of(false));
    play->onClick.bind(videos, "SetVideo", Arg::ofAsset(std::make_shared<VideoClip>("retirada_aposito", 4.0)));

    // The box whose lid the user turns open about its hinge; opened, the moment offers what follows.
    auto* box = s.createObject("M7Caja");
    box->transform().setPosition(Vec3(0.0f, 0.9f, 5.0f));
    // The hinge is a parent of its own so that the lid has a fixed point to turn about. It ends up
    // at (0, 1.0, 5.0), with the lid's centre 0.15 further along z.
    auto* hinge = s.createObject("Bisagra", box);
    hinge->transform().setLocalPosition(Vec3(0.0f, 0.1f, 0.0f));
    auto* lidObj = s.createObject("Tapa", hinge);
    lidObj->transform().setLocalPosition(Vec3(0.0f, 0.0f, 0.15f));
    auto* rotate = lidObj->addComponent<OneHandRotateTransformer>();
    rotate->pivot = Ref<Transform>(&hinge->transform());
    rotate->rotationAxis = 1;
    auto* grab = lidObj->addComponent<Grabbable>();
    // The watcher sits on the box, which does not turn, and reads the angle from the lid's
    // transformer.
    auto* lid = box->addComponent<TapaM7CaredonAP2>();
    lid->rotateTransformer = Ref<OneHandRotateTransformer>(rotate);
    lid->OnRotationReached.bind(screen, "Note", Arg::of("Tapa abierta a 90 grados"));
    lid->OnRotationReached.bind(manager, "OpenSelection");

    // The user's hand, resting on the lid's edge.
    auto* handObj = s.createObject("M7Mano");
    // Read after the box, hinge and lid are in place, giving (0, 1.0, 5.15). The session then
    // moves the hand to (0.1061, 1.0, 5.1061) and (0.15, 1.0, 5.0): 45 and then 90 degrees around
    // the hinge at a constant radius of 0.15, which opens the lid fully.
    handObj->transform().setPosition(lidObj->transform().position());
    handObj->addComponent<ScriptedHand>()->target = Ref<Grabbable>(grab);
}

// The dirt-mask test: a dirty panel in front of its own camera, wiped with the mouse.
void buildDirtTest(Scene& s) {
    auto* camObj = s.createObject("PruebaCamara");
    camObj->transform().setPosition(Vec3(0.0f, 1.0f, 8.0f));
    auto* camera = camObj->addComponent<Camera>();

    auto panelMesh = std::make_shared<Mesh>();
    panelMesh->name = "PanelSucio";
    // The corner order makes both triangles face towards negative z, where the camera is. The uv
    // list follows the same order, so a point on the panel maps straight to the matching point of
    // the mask.
    panelMesh->vertices = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    panelMesh->uv = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)};
    panelMesh->triangles = {0, 1, 2, 0, 2, 3};
    panelMesh->recalculateNormals();
    panelMesh->recalculateBounds();
    auto* panel = s.createObject("PanelSucio");
    panel->transform().setPosition(Vec3(0.0f, 1.0f, 10.0f));
    panel->addComponent<MeshFilter>()->setSharedMesh(panelMesh);
    auto* renderer = panel->addComponent<Renderer>();
    auto surface = std::make_shared<Material>("Suciedad");
    renderer->setSharedMaterial(surface);
    // The collider uses the drawn mesh itself, so the point the mouse hits has the same uv as the
    // point the user sees.
    panel->addComponent<MeshCollider>()->sharedMesh = panelMesh;

    auto mask = std::make_shared<Texture2D>(16, 16);
    mask->name = "MascaraSuciedad";
    // Clamping keeps the edges apart; with a repeating texture, the dirt of one border would bleed
    // into the opposite one.
    mask->wrapMode = TextureWrapMode::Clamp;
    // Full green everywhere is the fully dirty state, which showDirt reports as 100.0%.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) mask->setPixel(x, y, Color{0.0f, 1.0f, 0.0f, 1.0f});
    auto brush = std::make_shared<Texture2D>(3, 3);
    brush->name = "Pincel";
    // The brush works in green too, the channel that showDirt averages: 0 at the centre and 0.5 in
    // the ring of eight pixels around it.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) brush->setPixel(x, y, Color{0.0f, x == 1 && y == 1 ? 0.0f : 0.5f, 0.0f, 1.0f});

    auto* cleanObj = s.createObject("Limpieza");
    auto* clean = cleanObj->addComponent<Clean>();
    clean->_camera = Ref<Camera>(camera);
    clean->_dirtMaskBase = mask;
    clean->_brush = brush;
    // The same material is on the panel's renderer, so what Clean does to it shows on the panel.
    clean->_material = surface;
    cleanObj->addComponent<DressingScreen>()->dirt = Ref<Clean>(clean);
}

// The two closing scenes differ in nothing but the root's name and the caption, which is enough to
// see which branch was followed.
void buildBranchEnd(Scene& s, const char* root, const char* caption) {
    s.createObject(root, nullptr, true)->addComponent<Text>()->text = caption;
}

// The times leave room for the 3-second delay of the touch zones. The step started at 8.5 has
// zones ready from about 11.5, and the first touch comes at 12.0. The last water touch, at 13.0,
// starts the soap step, ready from about 16.0, and the first rub comes at 16.5. The hand moves
// away between the two wrist rubs because a touch counts on entering the zone.
const char* kSession = R"(# The hub greets and enters the hand washing: the tap wets both hands, the hands wet the wrist and the
# palm until the first step's anchors are all off, the soaped hands rub them off again (the wrist
# twice), and the N key finishes the moment, which unloads itself. Moment 6 records branch M6_2;
# moment 7 plays its video, the hand turns the lid open and the selection window continues to the
# branch's scene. Last, the dirt-mask test is wiped with the mouse in two strokes.
at 1.0 key Space down
at 1.1 key Space up
at 2.0 key Space down
at 2.1 key Space up
at 8.5 call M1Manager StepManager.StartStepNext
at 9.5 move M1ManoDerecha 2.6 1.0 3.0
at 10.5 move M1ManoDerecha 2.3 1.0 2.7
at 11.0 move M1ManoIzquierda 2.6 1.0 3.0
at 11.5 move M1ManoIzquierda 2.3 1.0 3.3
at 12.0 move M1ManoDerecha 2.6 1.0 2.4
at 12.5 move M1ManoDerecha 2.3 1.0 2.7
at 13.0 move M1ManoIzquierda 2.6 1.0 2.6
at 13.5 move M1ManoIzquierda 2.3 1.0 3.3
at 14.5 call M1ManoDerecha HandTagManager.ChangeTag ManoEnjabonada
at 14.5 call M1ManoIzquierda HandTagManager.ChangeTag ManoEnjabonada
at 16.5 move M1ManoDerecha 2.6 1.0 2.4
at 17.0 move M1ManoDerecha 2.3 1.0 2.7
at 17.5 move M1ManoDerecha 2.6 1.0 2.4
at 18.0 move M1ManoDerecha 2.3 1.0 2.7
at 18.5 move M1ManoIzquierda 2.6 1.0 2.6
at 19.0 move M1ManoIzquierda 2.3 1.0 3.3
at 22.0 key N down
at 22.1 key N up
at 24.0 key Space down
at 24.1 key Space up
at 28.0 call M6Manager M6CaredonAP2.StartMoment
at 29.0 click M6Choices/OptionM6_2
at 34.0 click M6Branch/Continue
at 38.0 click M7Pantalla/Reproducir
at 42.5 call M7Mano ScriptedHand.Grab
at 43.0 move M7Mano 0.1061 1.0 5.1061
at 43.5 move M7Mano 0.15 1.0 5.0
at 44.0 call M7Mano ScriptedHand.Release
at 45.0 click Selector/SelectionWindow/Continue
at 53.0 call Loader SceneAsynLoader.LoadSceneIndex 8
at 57.0 mouse move 860 540
at 57.1 mouse down
at 57.2 mouse move 900 540
at 57.3 mouse move 940 540
at 57.4 mouse move 980 540
at 57.5 mouse move 1020 540
at 57.6 mouse up
at 58.5 mouse move 960 600
at 58.6 mouse down
at 59.0 mouse up
)";

}  // namespace

scenes::Experience scenes::dressingExperience() {
    return {
        "dressing",
        "dressing training: hub, hand washing through the arm anchors, moment 6's branch choice, moment 7's video, "
        "lid and continue, and the dirt-mask test",
        [](Runtime& rt) {
            // The tags are declared before any scene is built, since the hands are given "Mano" as
            // they are created and "ManoEnjabonada" later by the session.
            for (const char* tag : {"Mano", "ManoEnjabonada"}) rt.declareTag(tag);
            rt.registerScene("ApositosM0", buildHub);
            rt.registerScene(kSceneNames[kM1], buildHandWashing);
            rt.registerScene(kSceneNames[kM2], buildMoment2);
            rt.registerScene(kSceneNames[kM3], buildMoment3);
            rt.registerScene(kSceneNames[kM6], buildMoment6);
            rt.registerScene(kSceneNames[kM7], buildMoment7);
            // The lambdas fit buildBranchEnd to the one-argument form that registration takes. The
            // captions name the branch, so 5 must stay paired with M6_1 and 6 with M6_2, as moment
            // 7 has them.
            rt.registerScene(kSceneNames[kM8Branch1], [](Scene& s) { buildBranchEnd(s, "M8Rama1", "Rama M6_1"); });
            rt.registerScene(kSceneNames[kM8Branch2], [](Scene& s) { buildBranchEnd(s, "M8Rama2", "Rama M6_2"); });
            rt.registerScene(kSceneNames[kM6Branch], buildBranchScene);
            rt.registerScene(kSceneNames[kDirtTest], buildDirtTest);
        },
        kSession,
        60.0,
        {},
    };
}
