// Experience "shell": a hub with the persistent loader, the next-scene selector, the exposure fade
// and the screen arrow, and two small moment scenes entered, switched and left through them. Each
// moment points the arrow at its sign; the selection window counts down its seconds, its buttons
// sound, and the Space key presses Continue.
#include "blocks/EnableEvents.hpp"
#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "guidance/ArrowLookAtScreen.hpp"
#include "guidance/MultiButtonController.hpp"
#include "screen_log.hpp"
#include "shell/ButtonSounds.hpp"
#include "shell/CountdownTimer.hpp"
#include "shell/PostExposureAdjuster.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell_parts.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace {

using namespace engine;

void buildHub(Scene& s) {
    scenes::ShellObjects shell = scenes::buildShellObjects(s, {"ShellMomentA", "ShellMomentB"});
    SceneObject* cameraObj = s.createObject("Main Camera");
    cameraObj->setTag("MainCamera");
    auto* camera = cameraObj->addComponent<Camera>();
    cameraObj->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));

    // The view darkens while the loader leads in and brightens once the scene is there.
    SceneObject* fadeObj = s.createObject("ExposureFade");
    auto* volume = fadeObj->addComponent<Volume>();
    volume->profile.add<ColorAdjustments>();
    auto* fade = fadeObj->addComponent<PostExposureAdjuster>();
    fade->globalVolume = volume;
    shell.loader->OnStartLoadScene.bind(fade, "FadeIn");
    shell.loader->OnLoadScene.bind(fade, "FadeOut");
    shell.loader->OnStartUnloadScene.bind(fade, "FadeIn");
    shell.loader->OnUnloadScene.bind(fade, "FadeOut");

    SceneObject* arrowObj = s.createObject("ScreenArrow");
    auto* arrow = arrowObj->addComponent<ArrowLookAtScreen>();
    SceneObject* graphic = s.createObject("Arrow", arrowObj);
    graphic->transform().setPosition(Vec3(0.0f, 1.6f, 1.0f));
    auto* arrowRenderer = graphic->addComponent<Renderer>();
    arrowRenderer->setSharedMaterial(std::make_shared<Material>("flecha"));
    arrow->arrow = &graphic->transform();
    arrow->cam = camera;
    arrow->objRenderer = arrowRenderer;

    SceneObject* soundsObj = s.createObject("ButtonSounds");
    auto* soundSource = soundsObj->addComponent<AudioSource>();
    soundSource->playOnAwake = false;
    auto* sounds = soundsObj->addComponent<ButtonSoundsManager>();
    sounds->hoverSound = std::make_shared<AudioClip>("boton_encima", 0.1f);
    sounds->clickSound = std::make_shared<AudioClip>("boton_click", 0.1f);

    SceneObject* selection = s.runtime().findByPath("Selector/SelectionWindow");
    SceneObject* cont = selection->findChild("Continue");
    cont->addComponent<ButtonSounds>();
    cont->addComponent<MultiButtonController>();  // Space presses Continue
    selection->findChild("Exit")->addComponent<ButtonSounds>();
    auto* seconds = selection->addComponent<CountdownTimer>();
    seconds->countdownText = s.createObject("Seconds", selection, true)->addComponent<Text>();

    auto* screen = s.createObject("Screen")->addComponent<scenes::ScreenLog>();
    screen->level([fade = Ref<PostExposureAdjuster>(fade)] { return fade ? fade->postExposure() : 0.0f; }, -5.0f,
                  "Vista normal", "Vista oscura");
    screen->level(
        [r = Ref<Renderer>(arrowRenderer)] {
            Renderer* renderer = r.get();
            return renderer && renderer->material() ? renderer->material()->color().a : 0.0f;
        },
        0.5f, "Flecha visible", "Flecha oculta");
    screen->window(selection, "Ventana de selección abierta", "Ventana de selección cerrada");
    screen->label(seconds->countdownText.get(), "Elige en: ");
    screen->sounds(soundSource, "Sonido de botón: ");
}

// Each moment points the screen arrow at its sign when it comes in.
void buildMoment(Scene& s, const char* root, int current, int next, Vec3 sign) {
    auto* obj = s.createObject(root);
    auto* custom = obj->addComponent<CustomNextScene>();
    custom->currentSceneNameCustom = current;
    custom->nextSceneNameCustom = next;
    SceneObject* signObj = s.createObject("Cartel", obj);
    signObj->transform().setPosition(sign);
    auto* setter = obj->addComponent<SetTargetArrowLookAt>();
    obj->addComponent<EnableEvents>()->onEnable.bind(setter, "SetTarget", Arg::of(&signObj->transform()));
}

const char* kSession = R"(# The view dips to dark and back at start (4 s). Enter moment A, open the selection window,
# continue to moment B with the Space key, then leave it.
at 5.0 call Loader SceneAsynLoader.LoadSceneIndex 0
at 10.0 call MomentA CustomNextScene.OpenSelection
at 11.5 hover Selector/SelectionWindow/Exit
at 12.0 key Space down
at 12.1 key Space up
at 21.0 call MomentB CustomNextScene.OpenSelection
at 23.0 click Selector/SelectionWindow/Exit
)";

}  // namespace

scenes::Experience scenes::shellExperience() {
    return {
        "shell",
        "scene loader, next-scene selector, exposure fade, screen arrow and windows on two small moments",
        [](Runtime& rt) {
            rt.registerScene("ShellHub", buildHub);
            // Moment A's sign is straight behind the user, moment B's behind to the right.
            rt.registerScene("ShellMomentA", [](Scene& s) { buildMoment(s, "MomentA", 0, 1, Vec3(0.0f, 1.6f, -3.0f)); });
            rt.registerScene("ShellMomentB", [](Scene& s) { buildMoment(s, "MomentB", 1, 0, Vec3(3.0f, 1.6f, -1.0f)); });
        },
        kSession,
        28.0,
        {},
    };
}
