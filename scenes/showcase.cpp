// Experience "showcase": the mixed-reality showcase. The main scene (build index 0) holds the
// adjustable mock-up, the configuration canvas opened with the menu button, the scanner button,
// the 3D interactions with a quiz bubble and the touch bubbles that choose a point, and the
// passthrough toggle; the point scene (1) puts the user at the chosen point; the moment scenes
// "RM-PirvelMoment0".."2" are loaded into it by number. The mock-up's placement and the coming-back
// mark live in the preferences file, so a second run starts where the first one left off.
#include <string>

#include "blocks/EnableEvents.hpp"
#include "bubbles/Bubble.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/prefs.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "guidance/ArrowLookAtScreen.hpp"
#include "guidance/LumoraTogglePassthrough.hpp"
#include "screen_log.hpp"
#include "shell/ButtonSounds.hpp"
#include "shell/ChangeScene.hpp"
#include "showcase/BubbleButton.hpp"
#include "showcase/ManagerPirvel.hpp"
#include "showcase/ManagerPirvelMoment.hpp"
#include "showcase/TransformManager.hpp"

namespace {

using namespace engine;

// What the headset shows, written to the log when it changes: the fade to black, the
// configuration canvas, the scanner button, the 3D interactions and their hide animation, the
// coming-back bubble and the passthrough view.
class ShowcaseScreen : public Behaviour {
    ENGINE_COMPONENT(ShowcaseScreen, Behaviour)
public:
    Ref<SceneObject> canvas;
    Ref<SceneObject> scanner;
    Ref<Animator> interactions;
    Ref<SceneObject> goBack;
    Ref<PassthroughManager> headset;
    Ref<Animator> fade;

protected:
    void lateUpdate() override {
        if (Animator* f = fade.get()) {
            // The state keeps this name for as long as it lasts, so comparing with the last frame
            // logs the fade once, on entry.
            const bool out = f->currentStateInfo(0).isName("fadeOut");
            if (out && !fadingOut_) log::info("Vista: fundido a negro", this);
            fadingOut_ = out;
        }
        show(canvas.get(), shown_[0], "lienzo de configuración abierto", "lienzo de configuración cerrado");
        show(scanner.get(), shown_[1], "botón del escáner visible", "botón del escáner oculto");
        // The interactions are held through their animator, so the object to check for visibility
        // is taken from it.
        show(interactions ? &interactions->sceneObject() : nullptr, shown_[2], "interacciones 3D visibles",
             "interacciones 3D ocultas");
        show(goBack.get(), shown_[3], "burbuja de regreso visible", "burbuja de regreso oculta");
        if (Animator* a = interactions.get()) {
            const bool hiding = a->currentStateInfo(0).isName("hide");
            if (hiding && !hiding_) log::info("Vista: las interacciones 3D se esconden", this);
            hiding_ = hiding;
        }
        // passthrough_ starts as false, so a headset that begins in passthrough is reported in the
        // first frame, while one that begins in the virtual view stays silent until it changes.
        if (PassthroughManager* h = headset.get(); h && h->isPassthroughEnabled != passthrough_) {
            passthrough_ = h->isPassthroughEnabled;
            log::info(passthrough_ ? "Vista: realidad mixta (la sala real)" : "Vista: entorno virtual", this);
        }
    }

private:
    // last is one slot of shown_, updated in place, so each watched object needs an index of its
    // own. A missing object counts as hidden, and losing a visible one logs the off text once.
    void show(SceneObject* o, int& last, const char* on, const char* off) {
        const int now = o && o->activeInHierarchy() ? 1 : 0;
        if (now != last) log::info(std::string("Vista: ") + (now ? on : off), this);
        last = now;
    }
    // Everything counts as hidden before the first frame, which reports what is visible.
    int shown_[4] = {0, 0, 0, 0};
    bool hiding_ = false;
    bool passthrough_ = false;
    bool fadingOut_ = false;
};
void ShowcaseScreen::describe(TypeBuilder<ShowcaseScreen>& b) {
    b.field("canvas", &ShowcaseScreen::canvas)
        .field("scanner", &ShowcaseScreen::scanner)
        .field("interactions", &ShowcaseScreen::interactions)
        .field("goBack", &ShowcaseScreen::goBack)
        .field("headset", &ShowcaseScreen::headset)
        .field("fade", &ShowcaseScreen::fade);
}

// Logs where the point scene put the user and where a moment scene put its panel.
class PlacementScreen : public Behaviour {
    ENGINE_COMPONENT(PlacementScreen, Behaviour)
public:
    std::string label;
    Ref<Transform> target;

protected:
    // The position is read once, at start, so later moves are not logged; an empty target logs
    // nothing.
    void start() override {
        if (Transform* t = target.get()) log::info("Vista: " + label + " en " + text::vec(t->position()), this);
    }
};
void PlacementScreen::describe(TypeBuilder<PlacementScreen>& b) {
    b.field("label", &PlacementScreen::label).field("target", &PlacementScreen::target);
}

Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

// playOnAwake is switched off so that the sound waits until something plays it. The clip may be
// null, as for the source of the button sounds.
AudioSource* quietSource(SceneObject* obj, Asset<AudioClip> c) {
    auto* source = obj->addComponent<AudioSource>();
    source->playOnAwake = false;
    source->setClip(std::move(c));
    return source;
}

// Builds a new controller for each call, so no two animators share states. Idle comes ahead of the
// named states, which all get the same length. The names matter: ShowcaseScreen looks for
// "fadeOut" and "hide" by name.
Animator* animatorWith(SceneObject* obj, std::initializer_list<const char*> states, float length) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorLayer& base = ctrl->addLayer("Base Layer");
    base.addState("Idle", 1.0f, true);
    for (const char* s : states) base.addState(s, length);
    auto* animator = obj->addComponent<Animator>();
    animator->controller = ctrl;
    return animator;
}

// The user's hand, moved by the session: a small kinematic sphere.
void hand(Scene& s) {
    // Kinematic and without gravity, the hand stays where the session's move actions put it. It
    // rests five units below the origin, far from every bubble, and goes back there between
    // touches.
    SceneObject* h = s.createObject("Hand");
    auto* body = h->addComponent<RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    h->addComponent<SphereCollider>()->radius = 0.05f;
    h->transform().setPosition(Vec3(0.0f, -5.0f, 0.0f));
}

// Makes the bubble without its action: the caller binds blow. The trigger's radius of 0.1 and the
// hand's 0.05 mean that they touch when their centres are within 0.15 of each other. Without
// isTrigger the collider would be a solid body and not a touch area.
BubbleButton* bubbleButton(Scene& s, const std::string& name, SceneObject* parent, Vec3 position) {
    SceneObject* obj = s.createObject(name, parent);
    obj->transform().setPosition(position);
    auto* collider = obj->addComponent<SphereCollider>();
    collider->isTrigger = true;
    collider->radius = 0.1f;
    auto* button = obj->addComponent<BubbleButton>();
    button->bubblePopSound = quietSource(s.createObject("PopSound", obj), clip("burbuja", 0.3f));
    SceneObject* effect = s.createObject("EffectCorrect", obj);
    // The effect starts hidden, and the button holds a reference through which it can be shown.
    effect->setActive(false);
    button->effectCorrect = effect;
    button->spriteImage = s.createObject("Picture", obj)->addComponent<SpriteRenderer>();
    return button;
}

// The persistent screen arrow's visibility, whichever scene is loaded.
void watchArrow(Scene& s) {
    // The arrow is looked up through Instance at each reading and not captured, because the one in
    // use may come from an earlier scene than this watcher. With no arrow, renderer or material
    // the reading is 0, which counts as hidden. The final true makes an arrow already visible at
    // the first reading get its line too.
    s.createObject("ArrowScreen")->addComponent<scenes::ScreenLog>()->level(
        [] {
            ArrowLookAtScreen* arrow = ArrowLookAtScreen::Instance.get().get();
            Renderer* r = arrow ? arrow->objRenderer.get() : nullptr;
            return r && r->material() ? r->material()->color().a : 0.0f;
        },
        0.5f, "Vista: flecha visible", "Vista: flecha oculta", true);
}

// The order follows the references: the manager is created before the scanner button and the
// bubbles that bind to it, and its own fields are filled near the end, once the objects they point
// to exist.
void buildMain(Scene& s) {
    SceneObject* cameraObj = s.createObject("Main Camera");
    cameraObj->setTag("MainCamera");
    cameraObj->addComponent<Camera>();
    cameraObj->addComponent<CameraRenderData>();
    cameraObj->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    s.createObject("PlayerRig")->setTag("Player");
    hand(s);

    auto* headset = s.createObject("Headset")->addComponent<PassthroughManager>();
    SceneObject* environment = s.createObject("VirtualEnvironment");
    SceneObject* mini = s.createObject("VirtualEnvironmentMini");
    // The toggle gets both versions of the virtual surroundings and the headset's passthrough
    // manager; ShowcaseScreen watches that same manager, so the switches made in the session reach
    // the log.
    auto* toggle = s.createObject("PassthroughToggle")->addComponent<LumoraTogglePassthrough>();
    toggle->virtualEnvironment = environment;
    toggle->virtualEnvironmentMini = mini;
    toggle->passthroughManager = headset;

    SceneObject* fadeObj = s.createObject("FadeOverlay", nullptr, true);
    // The animator and ChangeScene sit on the same overlay. ShowcaseScreen later gets this
    // animator too, and logs the fade to black when its "fadeOut" state begins.
    Animator* fade = animatorWith(fadeObj, {"fadeIn", "fadeOut"}, 1.0f);
    auto* change = fadeObj->addComponent<ChangeScene>();
    change->animatorFade = fade;

    SceneObject* mockup = s.createObject("Mockup");
    mockup->addComponent<MeshFilter>();

    // The configuration canvas: four sliders with their labels.
    SceneObject* canvas = s.createObject("Configuration", nullptr, true);
    canvas->addComponent<Canvas>();
    canvas->transform().setPosition(Vec3(0.0f, 1.4f, 0.8f));
    auto* editor = canvas->addComponent<TransformManager>();
    const char* axes[] = {"Scale", "PosX", "PosY", "PosZ"};
    // Pointers to the editor's own fields let one loop fill them all. The three arrays go by the
    // same index: i = 1 creates PosXSlider and PosXText and stores them in posXSlider and
    // posXText. Reordering one array alone would tie a slider to the wrong axis.
    Ref<Slider>* sliders[] = {&editor->scaleSlider, &editor->posXSlider, &editor->posYSlider, &editor->posZSlider};
    Ref<Text>* labels[] = {&editor->scaleText, &editor->posXText, &editor->posYText, &editor->posZText};
    for (int i = 0; i < 4; ++i) {
        *sliders[i] = s.createObject(std::string(axes[i]) + "Slider", canvas, true)->addComponent<Slider>();
        *labels[i] = s.createObject(std::string(axes[i]) + "Text", canvas, true)->addComponent<Text>();
    }
    editor->objectToTransform = &mockup->transform();
    // Hidden once it is filled; the session presses the menu button before it uses the sliders,
    // and the manager gets the canvas below.
    canvas->setActive(false);

    auto* manager = s.createObject("ShowcaseManager")->addComponent<ManagerPirvel>();

    // The scanner button: pressing it retires it for the rest of the visit.
    SceneObject* scanner = s.createObject("ScannerButton", nullptr, true);
    scanner->addComponent<Button>()->onClick.bind(manager, "SetBool");
    scanner->addComponent<ButtonSounds>();
    scanner->setActive(false);
    SceneObject* soundsObj = s.createObject("ButtonSounds");
    // This source has no clip of its own, as the hover and click clips belong to the sounds
    // manager beside it. It is kept in a variable because the ScreenLog at the end watches it.
    AudioSource* buttonSource = quietSource(soundsObj, nullptr);
    auto* buttonSounds = soundsObj->addComponent<ButtonSoundsManager>();
    buttonSounds->hoverSound = clip("boton_encima", 0.1f);
    buttonSounds->clickSound = clip("boton_click", 0.1f);

    // The persistent arrow that shows where to look; point scenes aim it at their objects. The
    // first main scene's arrow stays; a later copy goes.
    SceneObject* arrowObj = s.createObject("ScreenArrow");
    auto* arrow = arrowObj->addComponent<ArrowLookAtScreen>();
    SceneObject* arrowGraphic = s.createObject("Arrow", arrowObj);
    auto* arrowRenderer = arrowGraphic->addComponent<Renderer>();
    arrowRenderer->setSharedMaterial(std::make_shared<Material>("flecha"));
    arrow->arrow = &arrowGraphic->transform();
    arrow->objRenderer = arrowRenderer;
    watchArrow(s);

    // Shown by a touch bubble; a quiz bubble inside hides them again when it pops; three touch
    // bubbles choose the point to visit.
    BubbleButton* showInteractions = bubbleButton(s, "InteractionsBubble", nullptr, Vec3(0.5f, 1.2f, 0.6f));
    showInteractions->blow.bind(manager, "interactions3DShow");
    SceneObject* interactions = s.createObject("Interactions3D");
    Animator* interactionsAnimator = animatorWith(interactions, {"hide"}, 1.0f);
    SceneObject* quiz = s.createObject("QuizBubble", interactions);
    quiz->transform().setPosition(Vec3(-0.5f, 1.2f, 0.6f));
    auto* bubble = quiz->addComponent<Bubble>();
    // No collider is added by hand here: these calls rely on the one that comes with Bubble, so
    // Bubble has to be added first.
    quiz->getComponent<SphereCollider>()->isTrigger = true;
    quiz->getComponent<SphereCollider>()->radius = 0.1f;
    bubble->isGame = false;
    bubble->bubblePopSound = quietSource(s.createObject("PopSound", quiz), clip("burbuja", 0.3f));
    bubble->correctSound = quietSource(s.createObject("CorrectSound", quiz), clip("acierto", 1.0f));
    SceneObject* correct = s.createObject("EffectCorrect", quiz);
    correct->setActive(false);
    bubble->effectCorrect = correct;
    // Puts the bubbles at x = -0.4, 0 and 0.4 and binds each with its own number, which ShowFade
    // receives as its argument. Point 2 is thus at (0.4, 1, 1), where the session moves the hand
    // to choose it.
    for (int point = 0; point < 3; ++point) {
        BubbleButton* choose = bubbleButton(s, "PointBubble" + std::to_string(point), interactions,
                                            Vec3(-0.4f + 0.4f * static_cast<float>(point), 1.0f, 1.0f));
        choose->blow.bind(manager, "ShowFade", Arg::of(point));
    }
    // The quiz and point bubbles are children of this object, so this one call hides them all. It
    // comes last, after the group is built.
    interactions->setActive(false);

    // Shown on the way back; touching it forgets the visit.
    BubbleButton* back = bubbleButton(s, "GoBackBubble", nullptr, Vec3(0.0f, 1.2f, 0.5f));
    back->blow.bind(manager, "ResetSavedPreferences");
    // Starts hidden; the manager gets the object below as goBackBubbleTouch.
    back->sceneObject().setActive(false);

    // The manager reaches the scene only through these references, so an object replaced above has
    // to be replaced here as well. Those that ShowcaseScreen also watches are set a second time
    // below.
    manager->changeScene = change;
    manager->interactions3D = interactionsAnimator;
    manager->buttonScanner = scanner;
    manager->transformMockup = &mockup->transform();
    manager->uiCanvasConfiguration = canvas;
    manager->goBackBubbleTouch = &back->sceneObject();

    auto* screen = s.createObject("Screen")->addComponent<ShowcaseScreen>();
    screen->canvas = canvas;
    screen->scanner = scanner;
    screen->interactions = interactionsAnimator;
    screen->goBack = &back->sceneObject();
    screen->headset = headset;
    screen->fade = fade;
    s.createObject("Sounds")->addComponent<scenes::ScreenLog>()->sounds(buttonSource, "Vista: sonido de botón ");
    s.createObject("EventSystem")->addComponent<EventSystem>();
}

// Spaces the points along x at z = 3: point 0 gives -2, point 1 gives 0 and point 2 gives 2. The
// point scene and the moment scenes both use it, so a panel stays lined up with its point when
// this changes.
Vec3 pointPose(int point) { return Vec3(2.0f * static_cast<float>(point) - 2.0f, 0.0f, 3.0f); }

void buildPoint(Scene& s) {
    SceneObject* rig = s.createObject("PlayerRig");
    rig->setTag("Player");
    SceneObject* head = s.createObject("Main Camera", rig);
    head->setTag("MainCamera");
    head->addComponent<Camera>();
    // A local position keeps the eyes 1.6 above the rig wherever the rig is put: with the rig at
    // point 2, (2, 0, 3), and not turned over, the head is at (2, 1.6, 3).
    head->transform().setLocalPosition(Vec3(0.0f, 1.6f, 0.0f));
    hand(s);
    auto* manager = s.createObject("PointManager")->addComponent<ManagerPirvelMoment1>();
    // Each pass adds one entry to each of the manager's three lists, so one point number serves as
    // the index in all of them.
    for (int point = 0; point < 3; ++point) {
        SceneObject* pose = s.createObject("Point" + std::to_string(point));
        pose->transform().setPosition(pointPose(point));
        // Turns about the vertical axis by -90, 0 and 90 degrees for points 0, 1 and 2.
        pose->transform().setRotation(math::fromEuler(Vec3(0.0f, 90.0f * static_cast<float>(point - 1), 0.0f)));
        manager->pointsReference.emplace_back(&pose->transform());
        SceneObject* content = s.createObject("PointContent" + std::to_string(point));
        // All three contents start hidden, so none shows before its point is picked.
        content->setActive(false);
        manager->moments.emplace_back(content);
        // Points 0 and 2 open with an animation ("R" and "L"); point 1 has none.
        manager->animators.emplace_back(point == 1 ? nullptr : animatorWith(content, {"R", "L"}, 2.0f));
    }
    // Placed in the scene itself and not under the rig, so it stays at (0, 1, 0.5), where the
    // session sends the hand, whichever point the user is at.
    BubbleButton* ret = bubbleButton(s, "ReturnBubble", nullptr, Vec3(0.0f, 1.0f, 0.5f));
    ret->blow.bind(manager, "ResetGame");
    // The screen arrow shows the way to the bubble that goes back.
    auto* aim = ret->sceneObject().addComponent<SetTargetArrowLookAt>();
    ret->sceneObject().addComponent<EnableEvents>()->onEnable.bind(aim, "SetTarget", Arg::of(&ret->transform()));
    watchArrow(s);
    // Reports the rig and not the camera, so the logged height is that of the floor position.
    auto* screen = s.createObject("Screen")->addComponent<PlacementScreen>();
    screen->label = "el usuario";
    screen->target = &rig->transform();
}

// One builder serves all three moment scenes, which therefore differ only in name; the panel's
// place comes from the placer's list of three poses.
void buildMoment(Scene& s) {
    SceneObject* panel = s.createObject("MomentPanel", nullptr, true);
    panel->addComponent<Canvas>();
    // The tag comes from the constant that showcaseExperience declares with the runtime, so the
    // two cannot drift apart.
    panel->setTag(ManagerPirvelMoment2::kPanelTag);
    auto* placer = s.createObject("PanelPlacer")->addComponent<ManagerPirvelMoment2>();
    for (int point = 0; point < 3; ++point) {
        SceneObject* pose = s.createObject("PanelPoint" + std::to_string(point));
        // Raises the panel 1.5 and sets it 1 further along z than the point itself: for point 2,
        // (2, 0, 3) becomes (2, 1.5, 4).
        pose->transform().setPosition(pointPose(point) + Vec3(0.0f, 1.5f, 1.0f));
        placer->positionPanelReferences.emplace_back(&pose->transform());
    }
    auto* screen = s.createObject("Screen")->addComponent<PlacementScreen>();
    screen->label = "el panel del momento";
    screen->target = &panel->transform();
}

// The hand's coordinates repeat the bubble positions set in the builders, so a bubble moved there
// must be moved here too. Each touch is a pair of moves, onto the bubble and 0.2 s later back to
// rest, which takes the hand out of the trigger before the next touch. The point choice at 9.0 and
// the visit at 15.0 leave room for the fade and the wait before the scene changes.
const char* kSession = R"(# Open the configuration with the menu button, move the mock-up, close it again.
at 1.0 button Menu down
at 1.1 button Menu up
at 2.0 call Configuration/PosXSlider Slider.SetValue 1.5
at 2.5 call Configuration/ScaleSlider Slider.SetValue 2
at 3.0 button Menu down
at 3.1 button Menu up
at 3.5 hover ScannerButton
# Touch the bubble that shows the 3D interactions, then pop the quiz bubble among them.
at 4.0 move Hand 0.5 1.2 0.6
at 4.2 move Hand 0 -5 0
at 5.0 move Hand -0.5 1.2 0.6
at 5.2 move Hand 0 -5 0
# Out of mixed reality and back.
at 7.0 call PassthroughToggle LumoraTogglePassthrough.TogglePassthrough
at 8.0 call PassthroughToggle LumoraTogglePassthrough.TogglePassthrough
# Choose point 2: the fade, and 5 s later the point scene.
at 9.0 move Hand 0.4 1 1
at 9.2 move Hand 0 -5 0
# Visit it: its moment scene, then the bubble that goes back to the main scene.
at 15.0 call PointManager ManagerPirvelMoment1.LoadMoment 2
at 17.0 move Hand 0 1 0.5
at 17.2 move Hand 0 -5 0
)";

}  // namespace

scenes::Experience scenes::showcaseExperience() {
    return {
        "showcase",
        "mixed-reality showcase: stored mock-up, menu, passthrough, a point visited and left",
        [](Runtime& rt) {
            // Declared before any scene is registered, so the tag is known by the time a moment
            // scene gives it to its panel.
            rt.declareTag(ManagerPirvelMoment2::kPanelTag);
            rt.registerScene("PirvelMain", buildMain);
            rt.registerScene("PirvelPoint", buildPoint);
            // The names come from momentSceneName, so the registered scenes follow any change in
            // how the manager forms them.
            for (int moment = 0; moment < 3; ++moment)
                rt.registerScene(ManagerPirvelMoment1::momentSceneName(moment), buildMoment);
        },
        kSession,
        19.0,
        [](Runtime& rt) -> std::string {
            // Sums up where the preferences ended up. The file test comes first, so a run kept in
            // memory is reported as such and its unsaved values are not taken for a failed save.
            Preferences& prefs = preferences(rt);
            if (!prefs.hasFile()) return "preferences kept in memory";
            // The player's last save has run: what is still unsaved never reached the file.
            if (prefs.unsaved()) return "preferences not saved to " + prefs.file().string();
            return "preferences in " + prefs.file().string();
        },
    };
}
