// Experience "dressing": the dressing training's hub (moment 0) with its persistent document,
// character roster and player rig, the hand-washing moment, moments 2 and 3, moment 6's branch
// choice, moment 7's continue logic and the two scenes that follow it, one per branch.
#include <memory>
#include <string>

#include "dressing/MomentActions.hpp"
#include "dressing/m0/ApositosCaredon2NextStep.hpp"
#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m0/MyAnimationEventReceiver.hpp"
#include "dressing/m1/AnimationManager.hpp"
#include "dressing/m1/StepManager.hpp"
#include "dressing/m2/M2CaredonAP2.hpp"
#include "dressing/m3/MomentCaredonManager.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "dressing/m6/M6AP2StepSelector.hpp"
#include "dressing/m6/M6CaredonAP2.hpp"
#include "dressing/m7/M7CaredonContinue.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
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
    kM1 = 0,
    kM2 = 1,
    kM3 = 2,
    kM6 = 3,
    kM7 = 4,
    kM8Branch1 = 5,
    kM8Branch2 = 6,
    kM6Branch = 7,
};
const char* const kSceneNames[] = {"ApositosM1", "ApositosM2", "ApositosM3", "ApositosM6",
                                   "ApositosM7", "ApositosM8_1", "ApositosM8_2", "ApositosM6_Rama"};

Transform* startPoint(Scene& s, const char* name, Vec3 position, float heading) {
    Transform& t = s.createObject(name)->transform();
    t.setPosition(position);
    t.setEulerAngles(Vec3(0.0f, heading, 0.0f));
    return &t;
}

void buildHub(Scene& s) {
    SceneAsynLoader* loader = scenes::buildShellObjects(s, {std::begin(kSceneNames), std::end(kSceneNames)}).loader;

    // The rig the moments move; the camera and the canvas anchor travel with it.
    auto* rig = s.createObject("PlayerRig");
    rig->addComponent<GlobalPlayerCustomProperties>();
    auto* cameraObj = s.createObject("MainCamera", rig);
    cameraObj->setTag("MainCamera");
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
    belt->addComponent<RotationOfPlayer>()->player = Ref<SceneObject>(rig);

    auto* docHolder = s.createObject("DocHolder");
    auto* holder = docHolder->addComponent<DocDesactive>();
    auto* doc = s.createObject("Documento", docHolder);
    doc->transform().setPosition(Vec3(0.5f, 1.2f, 1.0f));
    auto* look = doc->addComponent<Lumora::Utilidades::LumoraLookAt>();
    look->loockY = false;
    holder->doc = Ref<SceneObject>(doc);

    auto* rosterObj = s.createObject("Roster");
    auto* roster = rosterObj->addComponent<ManagerMoment0APCaredon2>();
    roster->player = Ref<Transform>(&rig->transform());
    for (const char* name : {"Enfermera", "Paciente", "Medico"}) {
        auto* human = s.createObject(name, rosterObj);
        human->setActive(false);
        roster->humans.emplace_back(human);
    }

    // The hub's guided sequence: greet with the nurse, then enter the hand washing, then moment 6.
    auto* steps = s.createObject("HubSteps")->addComponent<ApositosCaredon2NextStep>();
    steps->events.resize(3);
    steps->events[0].stepEvents.bind(roster, "SelectHuman", Arg::of(0));
    steps->events[1].stepEvents.bind(loader, "LoadSceneIndex", Arg::of(static_cast<int>(kM1)));
    steps->events[2].stepEvents.bind(loader, "LoadSceneIndex", Arg::of(static_cast<int>(kM6)));
    steps->validate();
}

Asset<AnimationClip> stepClip(const std::string& name) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 2.0f;
    return clip;
}

void buildHandWashing(Scene& s) {
    Transform* start = startPoint(s, "M1Start", Vec3(2.0f, 0.0f, 3.0f), 90.0f);

    auto* narration = s.createObject("M1Narration")->addComponent<AudioSource>();
    narration->setClip(std::make_shared<AudioClip>("narracion_lavado", 2.5f));
    auto* chime = s.createObject("M1Chime")->addComponent<AudioSource>();
    chime->playOnAwake = false;
    chime->setClip(std::make_shared<AudioClip>("paso_completado", 0.3f));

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
        state.events.push_back({1.0f, "AnimationEvent", 0});
        state.events.push_back({2.0f, "OnAnimationEnd", std::nullopt});
        state.events.push_back({2.0f, "OnAnimationFinished", std::nullopt});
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
    manager->onFinishedMoment.bind(manager, "ExitMoment");
    const char* stepObjects[] = {"M1Grifo", "M1Jabon", "M1Toalla"};
    for (int i = 0; i < 3; ++i) {
        auto* element = s.createObject(stepObjects[i]);
        element->setActive(false);
        Step step;
        step.elementsToActivate.emplace_back(element);
        step.shouldDeactivatePreviousStep = i < 2;  // tap and soap go away when the next step starts
        manager->steps.push_back(std::move(step));
    }
}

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
        button->onClick.bind(record, o.select);
        // The loader lives in the hub: it is looked up when the button is pressed.
        button->onClick.addListener([name = std::string(o.name)] {
            dressing::loadSceneIndex(kM6Branch, nullptr, name.c_str());
        });
        button->onClick.bind(manager, "ExitMoment", Arg::of(static_cast<int>(kM6)));
    }
}

void buildBranchScene(Scene& s) {
    auto* selector = s.createObject("M6Branch")->addComponent<M6AP2StepSelector>();
    auto* content1 = s.createObject("ContenidoM6_1", &selector->sceneObject());
    auto* content2 = s.createObject("ContenidoM6_2", &selector->sceneObject());
    selector->M6_1 = Ref<SceneObject>(content1);
    selector->M6_2 = Ref<SceneObject>(content2);
    auto* next = s.createObject("Continue", &selector->sceneObject(), true)->addComponent<Button>();
    next->onClick.bind(selector, "EnterMomentCustom", Arg::of(static_cast<int>(kM7)));
    next->onClick.bind(selector, "ExitMoment");
}

void buildMoment7(Scene& s) {
    auto* manager = s.createObject("M7Manager")->addComponent<M7CaredonContinue>();
    manager->currentSceneNameCustom = kM7;
    manager->nextSceneNameCustomM6_1 = kM8Branch1;
    manager->nextSceneNameCustomM6_2 = kM8Branch2;
}

void buildBranchEnd(Scene& s, const char* root, const char* caption) {
    s.createObject(root, nullptr, true)->addComponent<Text>()->text = caption;
}

const char* kSession = R"(# The hub greets, moment 1 runs its hand-washing steps (operations and the N key) and unloads
# itself, moment 6 records branch M6_2, and moment 7 continues through the selection window.
at 1.0 key Space down
at 1.1 key Space up
at 2.0 key Space down
at 2.1 key Space up
at 8.5 call M1Manager StepManager.StartStepNext
at 9.0 call M1Manager StepManager.OnCompleteStep
at 9.5 call M1Manager StepManager.StartStepNext
at 9.6 call M1Instructor AnimationManager.PlayNextAnimation
at 13.0 key N down
at 13.1 key N up
at 19.5 key N down
at 19.6 key N up
at 24.0 key Space down
at 24.1 key Space up
at 28.0 call M6Manager M6CaredonAP2.StartMoment
at 29.0 click M6Choices/OptionM6_2
at 34.0 click M6Branch/Continue
at 39.0 call M7Manager M7CaredonContinue.OpenSelection
at 40.5 click Selector/SelectionWindow/Continue
)";

const bool registered = scenes::registerExperience({
    "dressing",
    "dressing training: hub, hand washing, moment 6's branch choice and moment 7's continue",
    [](Runtime& rt) {
        rt.registerScene("ApositosM0", buildHub);
        rt.registerScene(kSceneNames[kM1], buildHandWashing);
        rt.registerScene(kSceneNames[kM2], buildMoment2);
        rt.registerScene(kSceneNames[kM3], buildMoment3);
        rt.registerScene(kSceneNames[kM6], buildMoment6);
        rt.registerScene(kSceneNames[kM7], buildMoment7);
        rt.registerScene(kSceneNames[kM8Branch1], [](Scene& s) { buildBranchEnd(s, "M8Rama1", "Rama M6_1"); });
        rt.registerScene(kSceneNames[kM8Branch2], [](Scene& s) { buildBranchEnd(s, "M8Rama2", "Rama M6_2"); });
        rt.registerScene(kSceneNames[kM6Branch], buildBranchScene);
    },
    kSession,
    50.0,
    {},
});

}  // namespace
