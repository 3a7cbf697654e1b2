// Experience "therapy": one compression-therapy training walked through by its step sequencer,
// with a narration clip for each step. The criteria are revealed one by one, the user places the leg (a position and a rotation
// watcher joined by the two-flag connection), bends the knee to both hinge limits, presses the
// continue button, applies the sticker and the bandage (material and emission switches), and
// watches the treatment days pass; then the scene is reloaded once.
#include <string>
#include <vector>

#include "blocks/AudioEventTrigger.hpp"
#include "blocks/onDelayFinished.hpp"
#include "blocks/LookAwayDetector.hpp"
#include "blocks/TriggerEvents.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "guidance/NotificationCaller.hpp"
#include "therapy/ChangeMaterialByIndex.hpp"
#include "therapy/DestroyObject.hpp"
#include "therapy/EmissionToggle.hpp"
#include "therapy/ExperienceStepsManager.hpp"
#include "therapy/HingeJointLimitEvent.hpp"
#include "therapy/MedicalCriteriesBehaviour.hpp"
#include "therapy/MeshSticker.hpp"
#include "therapy/ObjectFollow.hpp"
#include "therapy/PlayAudioClip.hpp"
#include "therapy/StickerProjector.hpp"
#include "therapy/TimeLapse.hpp"
#include "therapy/TransformConditionChecker.hpp"
#include "therapy/YConection.hpp"

namespace {

using namespace engine;

// What the headset shows, written to the log: each step entered, each criterion that appears,
// the panels' texts, the day label, the narration clips, the treated zone's glow, the bandage's
// material, the sticker once it lies on the leg; and the notes that the scene's event lists
// send it.
class TherapyScreen : public Behaviour {
    ENGINE_COMPONENT(TherapyScreen, Behaviour)
public:
    // Static, so the count belongs to no single scene instance: a reload builds a new
    // TherapyScreen but goes on from the same number, which therapyExperience reports at the end.
    static Static<int> loads;

    // The references below are filled in at the end of buildTherapy. lateUpdate tests each one
    // before use, so an empty reference only silences its own messages.
    Ref<ExperienceStepsManager> steps;
    std::vector<Ref<Text>> labels;  // criteria, panels and the day counter
    Ref<Renderer> treatedZone;
    Ref<Renderer> bandage;
    Ref<MeshFilter> sticker;
    // The very mesh object first given to the sticker's filter. It serves twice: comparing
    // pointers shows that the filter has received another mesh, and its vertices are the baseline
    // for counting those that moved.
    Asset<Mesh> flatSticker;
    Ref<AudioSource> narration;

    // Reached by name from the event lists, through the "Note" operation registered in describe;
    // the text is the argument fixed when the event is bound.
    void Note(std::string text) { log::info(text, this); }

protected:
    void awake() override {
        *loads += 1;
        log::info("Escena de terapia cargada (" + std::to_string(*loads) + ")", this);
    }
    // Nothing notifies this component of changes: each late update compares the present state with
    // the copy kept from the previous one and logs only the differences. Every block therefore has
    // to store what it saw, or its message would repeat each frame.
    void lateUpdate() override {
        if (ExperienceStepsManager* m = steps.get(); m && m->currentStepIndex != shownStep_) {
            // The index is stored before the range test, so a value outside the list is remembered
            // but logs nothing, and at() below is never reached with it.
            shownStep_ = m->currentStepIndex;
            if (shownStep_ >= 0 && shownStep_ < static_cast<int>(m->steps.size()))
                log::info("Paso " + std::to_string(shownStep_) + ": " + m->steps.at(static_cast<std::size_t>(shownStep_)).stepName, this);
        }
        // Keeps the remembered texts parallel to labels. Entries added here are empty strings, so
        // a label that already shows text is logged the first time it is seen.
        shownTexts_.resize(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            Text* label = labels[i].get();
            const bool visible = label && label->sceneObject().activeInHierarchy() && !label->text.empty();
            // A hidden, missing or empty label counts as an empty string. Hiding a text therefore
            // clears its memory, and showing the same words again logs them again; the
            // disappearance itself logs nothing.
            const std::string now = visible ? label->text : std::string();
            if (now != shownTexts_[i] && visible) log::info(now, this);
            shownTexts_[i] = now;
        }
        if (AudioSource* voice = narration.get()) {
            // narrated_ is the index of the first play record not yet examined. If it is 2 and the
            // count has grown to 4, records 2 and 3 are logged, so clips started between two
            // updates are not lost.
            for (std::size_t i = narrated_; i < voice->playCount(); ++i)
                if (const AudioSource::PlayRecord* r = voice->played(i)) log::info("Narración: " + r->clip, this);
            // Moves past records that came back null as well, so they are not asked for again.
            narrated_ = voice->playCount();
        }
        // Slot 1 is the treated zone, the same index that buildTherapy gives to the
        // EmissionToggle; the size test keeps the access below within the list. The two indices
        // must change together.
        if (Renderer* r = treatedZone.get(); r && r->sharedMaterials().size() > 1) {
            const bool glowing = r->sharedMaterials()[1]->isKeywordEnabled(EmissionToggle::kEmissionKeyword);
            // glowing_ starts as false, so a zone that begins dark logs nothing and the first
            // message comes when it lights up.
            if (glowing != glowing_) log::info(glowing ? "Zona tratada iluminada" : "Zona tratada apagada", this);
            glowing_ = glowing;
        }
        // Materials are told apart by name, not by object: two different materials with the same
        // name would pass as no change.
        if (Renderer* r = bandage.get(); r && r->sharedMaterial() && r->sharedMaterial()->name != bandageMaterial_) {
            // The first name seen is only recorded. With the names used here, "venda_enrollada" is
            // stored silently and a later "venda_aplicada" is logged.
            if (!bandageMaterial_.empty()) log::info("Venda: " + r->sharedMaterial()->name, this);
            bandageMaterial_ = r->sharedMaterial()->name;
        }
        // Waits until the patch is active and its filter holds a mesh other than the flat one.
        // stickerShown_ makes this a single report for the life of the component, even if the mesh
        // is replaced again.
        if (MeshFilter* f = sticker.get(); f && !stickerShown_ && f->sceneObject().activeInHierarchy() && flatSticker &&
                                           f->sharedMesh() != flatSticker) {
            stickerShown_ = true;
            const auto& now = f->sharedMesh()->vertices;
            int moved = 0;
            // Vertices are compared index by index, which assumes that the adapted mesh keeps the
            // order of the flat one. The double bound stops at the shorter list if their sizes
            // differ.
            for (std::size_t i = 0; i < now.size() && i < flatSticker->vertices.size(); ++i)
                if (glm::length(now[i] - flatSticker->vertices[i]) > 1e-6f) ++moved;
            log::info("Parche adaptado a la pierna: " + std::to_string(moved) + " de " + std::to_string(now.size()) + " vértices",
                      this);
        }
    }

private:
    // No step has index -1, so step 0 differs from it and is logged like the others.
    int shownStep_ = -1;
    std::vector<std::string> shownTexts_;
    bool glowing_ = false;
    std::string bandageMaterial_;
    bool stickerShown_ = false;
    std::size_t narrated_ = 0;
};
Static<int> TherapyScreen::loads{0};
// Registers the fields and the operation under text names. The "Note" string has to match the one
// in the bind calls of buildTherapy, which the compiler cannot check.
void TherapyScreen::describe(TypeBuilder<TherapyScreen>& b) {
    b.field("steps", &TherapyScreen::steps)
        .field("labels", &TherapyScreen::labels)
        .field("treatedZone", &TherapyScreen::treatedZone)
        .field("bandage", &TherapyScreen::bandage)
        .field("sticker", &TherapyScreen::sticker)
        .field("flatSticker", &TherapyScreen::flatSticker)
        .field("narration", &TherapyScreen::narration)
        .op("Note", &TherapyScreen::Note);
}

// Makes a new clip on every call; two calls with the same name give two separate assets.
Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

// Builds a controller for this object alone, so the two panels and the button do not share one.
// "Idle" goes in first, followed by the given states; their names must be the ones that the
// component driving the animator asks for.
Animator* animatorWith(SceneObject* o, std::vector<const char*> states) {
    auto* a = o->addComponent<Animator>();
    auto ctrl = std::make_shared<AnimatorController>();
    auto& layer = ctrl->addLayer("Base Layer");
    layer.addState("Idle");
    for (const char* s : states) layer.addState(s, 0.5f);
    a->controller = ctrl;
    return a;
}

// With the default empty text the label stays out of the log until some component fills it in,
// since TherapyScreen ignores empty labels.
Text* label(Scene& s, const char* name, SceneObject* parent, const std::string& text = {}) {
    auto* t = s.createObject(name, parent, true)->addComponent<Text>();
    t->text = text;
    return t;
}

// A flat square of 5 x 5 vertices, 10 cm wide, in its own XZ plane.
Asset<Mesh> stickerMesh() {
    // Vertices go row by row, so the one at column x and row z has index z * 5 + x. Coordinates
    // run from -0.05 to -0.05 + 0.025 * 4 = 0.05, which centres the square on its origin.
    auto m = std::make_shared<Mesh>();
    m->name = "Parche";
    constexpr int n = 5;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) m->vertices.push_back(Vec3(-0.05f + 0.025f * x, 0.0f, -0.05f + 0.025f * z));
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            // i is the corner of the cell with the lowest x and z. The first cell gives the
            // triangles 0, 5, 1 and 1, 5, 6; the 16 cells give 32 triangles. Both wind the same
            // way, with the cross product of their edges along +Y, opposite to the downward
            // projection ray. Swapping two indices would flip a triangle.
            const int i = z * n + x;
            m->triangles.insert(m->triangles.end(), {i, i + n, i + 1, i + 1, i + n, i + n + 1});
        }
    // Normals and bounds derive from the finished vertex and triangle lists, so they come last.
    m->recalculateNormals();
    m->recalculateBounds();
    return m;
}

// Objects are created before the events that point at them. Steps act on the scene through their
// stepEvents, and the scene moves the steps on through NextStep: step 0 ends after the last
// criterion, step 1 when the leg is placed, step 2 with the button and step 4 with the clock. Step
// 3 has no such binding here and relies on the key named in its message.
void buildTherapy(Scene& s) {
    SceneObject* cameraObj = s.createObject("Main Camera");
    cameraObj->setTag("MainCamera");
    cameraObj->addComponent<Camera>();
    cameraObj->transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));

    auto* sun = s.createObject("Sol")->addComponent<Light>();
    sun->transform().setRotation(math::fromEuler(Vec3(50.0f, -30.0f, 0.0f)));

    SceneObject* screenObj = s.createObject("Pantalla");
    auto* screen = screenObj->addComponent<TherapyScreen>();

    // The user's hand, moved by the session.
    SceneObject* hand = s.createObject("Mano");
    // Must equal the compatibleTag of the continue button, or the button would not accept the
    // hand.
    hand->setTag("Player");
    auto* body = hand->addComponent<RigidBody>();
    // Kinematic and without gravity, so the hand stays where the session puts it instead of
    // falling between two moves.
    body->isKinematic = true;
    body->useGravity = false;
    hand->addComponent<SphereCollider>()->radius = 0.04f;
    hand->transform().setPosition(Vec3(0.5f, 1.0f, 0.5f));

    // The two message panels.
    SceneObject* notes = s.createObject("Notificaciones");
    notes->transform().setPosition(Vec3(0.0f, 1.6f, 2.0f));
    notes->addComponent<AudioSource>()->playOnAwake = false;
    s.createObject("Sensor", notes)->addComponent<LookAwayDetector>();
    auto* panels = notes->addComponent<NotificationCaller>();
    panels->audioClipOpen = clip("panel_abrir", 0.3f);
    panels->audioClipClose = clip("panel_cerrar", 0.3f);
    SceneObject* titlePanel = s.createObject("PanelTitulo");
    titlePanel->transform().setPosition(Vec3(0.0f, 2.0f, 2.0f));
    SceneObject* normalPanel = s.createObject("PanelNormal");
    normalPanel->transform().setPosition(Vec3(0.6f, 1.4f, 2.0f));
    panels->animatorPanelTitle = animatorWith(titlePanel, {"Open", "Close"});
    panels->animatorPanelNormal = animatorWith(normalPanel, {"Open", "Close"});
    panels->titleText = label(s, "Titulo", titlePanel);
    panels->messageTittle = label(s, "Mensaje", titlePanel);
    panels->messageNormal = label(s, "Mensaje", normalPanel);

    // The criteria, hidden until revealed.
    SceneObject* criteriaObj = s.createObject("Criterios");
    criteriaObj->transform().setPosition(Vec3(-0.6f, 1.5f, 1.8f));
    auto* criteria = criteriaObj->addComponent<MedicalCriteriesBehaviour>();
    auto* reveal = criteriaObj->addComponent<AudioSource>();
    reveal->playOnAwake = false;
    reveal->setClip(clip("criterio", 0.4f));
    criteria->audioSource = reveal;
    std::vector<Ref<Text>> labels;
    for (const char* text : {"Criterio 1: edema en la extremidad", "Criterio 2: piel íntegra",
                             "Criterio 3: sin contraindicación arterial"}) {
        // labels is still empty when the loop starts, so its size numbers the cards 1, 2 and 3.
        // Adding another label before this loop would shift the names.
        SceneObject* card = s.createObject("Tarjeta" + std::to_string(labels.size() + 1), criteriaObj, true);
        labels.emplace_back(label(s, "Texto", card, text));
        criteria->steps.push_back({card, {}});
    }
    auto* afterCriteria = s.createObject("TrasCriterios")->addComponent<onDelayFinished>();
    // back() needs the loop above to have added at least one card. Only the last criterion starts
    // the delay, and the end of that delay leads to step 1 through the binding made further down.
    criteria->steps.back().onActivate.bind(afterCriteria, "DelayFinished");

    // The leg on the couch: a capsule along its own x axis, with the treated zone in its
    // second material slot; its watchers wake with step 1.
    SceneObject* leg = s.createObject("Pierna");
    // The starting height of 0.9 lies well outside the band watched below, so the leg does not
    // count as placed before the user lowers it.
    leg->transform().setPosition(Vec3(0.0f, 0.9f, 1.2f));
    auto* legShape = leg->addComponent<CapsuleCollider>();
    legShape->radius = 0.08f;
    legShape->height = 0.8f;
    legShape->direction = 0;
    leg->addComponent<MeshFilter>();
    auto* legRenderer = leg->addComponent<Renderer>();
    legRenderer->setSharedMaterials({std::make_shared<Material>("piel"), std::make_shared<Material>("zona_tratada")});
    auto* glow = leg->addComponent<EmissionToggle>();
    glow->materialIndex = 1;

    // The watcher sits on a child so that it can be switched on and off while the leg keeps its
    // renderer and collider active.
    SceneObject* legSensor = s.createObject("Sensor", leg);
    auto* watcher = legSensor->addComponent<TransformConditionChecker>();
    TransformConditionChecker::TransformCondition height;
    height.type = TransformConditionChecker::ConditionType::Position;
    height.axis = TransformConditionChecker::Axis::Y;
    // The band is 0.5 ± 0.05, from 0.45 to 0.55: the session's heights 0.5, 0.52 and 0.49 fall
    // inside it, 0.8 falls outside.
    height.targetValue = 0.5f;
    height.tolerance = 0.05f;
    TransformConditionChecker::TransformCondition turn;
    turn.type = TransformConditionChecker::ConditionType::Rotation;
    turn.axis = TransformConditionChecker::Axis::Y;
    // The session turns the leg to 270 degrees, the same orientation as -90, since 270 - 360 =
    // -90.
    turn.targetValue = -90.0f;
    turn.tolerance = 2.0f;
    auto* placed = s.createObject("Conexion")->addComponent<YConection>();
    height.onConditionMet.bind(screen, "Note", Arg::of("Pierna a la altura de la camilla"));
    // Each condition sets its own flag and then asks for the check, in that binding order; a check
    // made first would not yet see the new flag. As both conditions ask for it, either may be met
    // last.
    height.onConditionMet.bind(placed, "SetConditionOne", Arg::of(true));
    height.onConditionMet.bind(placed, "CheckConditions");
    turn.onConditionMet.bind(screen, "Note", Arg::of("Pierna girada hacia dentro"));
    turn.onConditionMet.bind(placed, "SetConditionTwo", Arg::of(true));
    turn.onConditionMet.bind(placed, "CheckConditions");
    // The list receives copies, so both conditions must have their events bound by now; later
    // changes to height or turn would not reach the watcher.
    watcher->conditions = {height, turn};
    legSensor->setActive(false);

    // The sticker above the leg, projected downwards onto it when it appears; a small sphere
    // on the leg drives its deforming material.
    SceneObject* ball = s.createObject("Esfera", leg);
    // 0.08 is the radius of the leg's capsule, which puts the centre of the sphere on its upper
    // surface.
    ball->transform().setLocalPosition(Vec3(0.0f, 0.08f, 0.0f));
    SceneObject* patch = s.createObject("Parche", leg);
    // 0.15 above the axis of the leg is 0.07 above its surface, so the downward ray starts outside
    // the capsule.
    patch->transform().setLocalPosition(Vec3(0.0f, 0.15f, 0.0f));
    auto* sticker = patch->addComponent<MeshSticker>();
    sticker->rayDirection = Vec3(0.0f, -1.0f, 0.0f);
    sticker->target = &leg->transform();
    Asset<Mesh> flat = stickerMesh();
    // No MeshFilter is added here; the one fetched has to come with MeshSticker, which is why that
    // component is added first.
    patch->getComponent<MeshFilter>()->setSharedMesh(flat);
    auto deform = std::make_shared<Material>("parche_deformable");
    // The renderer and the projector hold the same material object, so what the projector sets on
    // it shows on the patch. A copy for either would break that link.
    patch->addComponent<Renderer>()->setSharedMaterial(deform);
    auto* projector = patch->addComponent<StickerProjector>();
    projector->targetSphere = &ball->transform();
    projector->stickerMaterial = deform;
    // Kept off until step 3 switches it on, by which time the leg has been placed.
    patch->setActive(false);

    // The knee: a hinge between full extension (-30) and full flexion (90).
    SceneObject* knee = s.createObject("Rodilla");
    knee->transform().setPosition(Vec3(0.4f, 0.5f, 1.2f));
    auto* hinge = knee->addComponent<HingeRotationLimit>();
    hinge->lowerLimit = -30.0f;
    hinge->upperLimit = 90.0f;
    auto* kneeWatcher = knee->addComponent<RotationLimitHingeWatcher>();
    knee->setActive(false);

    // The continue button the hand touches.
    SceneObject* button = s.createObject("BotonContinuar");
    button->transform().setPosition(Vec3(0.5f, 1.2f, 0.8f));
    button->addComponent<BoxCollider>()->isTrigger = true;
    // A cube of side 0.1 centred 0.2 above and 0.3 in front of the hand's starting place, so the
    // hand, of radius 0.04, begins clear of it and must be moved to touch it.
    button->getComponent<BoxCollider>()->size = Vec3(0.1f);
    auto* press = button->addComponent<TriggerEvents>();
    press->compatibleTag = "Player";
    press->animator = animatorWith(button, {"Clic"});
    button->setActive(false);
    // Bound here, not beside the hinge, because the button has to exist first. Full flexion only
    // leaves a note; it is the extension that brings out the button.
    kneeWatcher->onMaxLimitReached.bind(screen, "Note", Arg::of("Rodilla flexionada al máximo"));
    kneeWatcher->onMinLimitReached.bind(screen, "Note", Arg::of("Rodilla extendida"));
    kneeWatcher->onMinLimitReached.bind(button, "SetActive", Arg::of(true));

    // The bandage, the label that follows the leg, the speaker.
    SceneObject* bandageObj = s.createObject("Venda");
    auto* bandage = bandageObj->addComponent<Renderer>();
    bandage->setSharedMaterial(std::make_shared<Material>("venda_enrollada"));
    auto* wrap = bandageObj->addComponent<ChangeMaterialByIndex>();
    // The names of the two bandage materials must differ, because TherapyScreen detects the change
    // by name.
    wrap->newMaterial = std::make_shared<Material>("venda_aplicada");
    auto* removal = bandageObj->addComponent<DestroyObject>();
    removal->onDestroy.bind(screen, "Note", Arg::of("Vendaje retirado"));
    SceneObject* tag = s.createObject("EtiquetaPierna");
    auto* follow = tag->addComponent<ObjectFollow>();
    // The target is the label's own transform and the reference is the sphere, a child of the leg,
    // so the sphere's position already includes the movements of the leg.
    follow->targetObject = &tag->transform();
    follow->referenceObject = &ball->transform();
    SceneObject* speaker = s.createObject("Altavoz");
    speaker->addComponent<AudioSource>()->playOnAwake = false;
    auto* sounds = speaker->addComponent<PlayAudioClip>();

    // The treatment-days clock, started with its step.
    SceneObject* clockObj = s.createObject("Reloj");
    auto* clock = clockObj->addComponent<TimeLapse>();
    clock->directionalLight = sun;
    clock->dayCounterText = label(s, "Dias", clockObj);
    // Puts the day counter among the watched texts, so each new day text reaches the log like the
    // panels' messages.
    labels.emplace_back(clock->dayCounterText);
    // Inactive until step 4 activates it, so that the days do not run during the earlier steps.
    clockObj->setActive(false);

    // One narration clip per step.
    SceneObject* voiceObj = s.createObject("Narracion");
    auto* voice = voiceObj->addComponent<AudioSource>();
    voice->playOnAwake = false;
    auto* narration = voiceObj->addComponent<AudioEventTrigger>();
    // Only the first entry spells out std::pair: it fixes the element type as a const char* and a
    // float, and the other braces convert to it. The order matters, since the position of a clip
    // is the index of its step.
    for (auto [name, length] : {std::pair{"narracion_bienvenida", 4.0f}, {"narracion_pierna", 3.0f},
                                {"narracion_rodilla", 3.0f}, {"narracion_parche", 2.5f}, {"narracion_tratamiento", 3.0f},
                                {"narracion_fin", 2.0f}})
        narration->audioEvents.push_back({clip(name, length), {}});

    // The treatment, step by step.
    SceneObject* stepsObj = s.createObject("Pasos");
    auto* steps = stepsObj->addComponent<ExperienceStepsManager>();
    afterCriteria->onDelayFinishedEvent.bind(steps, "NextStep");
    placed->onConditionMet.bind(screen, "Note", Arg::of("Pierna colocada"));
    placed->onConditionMet.bind(steps, "NextStep");
    press->onTriggerEnter.bind(steps, "NextStep");
    clock->onTimeLapseEnd.bind(steps, "NextStep");
    // The end of the clock also puts out the treated zone, which step 3 lit.
    clock->onTimeLapseEnd.bind(glow, "DisableEmission");

    Steps welcome("Bienvenida", "Título y criterios de inclusión, uno a uno", 0);
    welcome.stepEvents.bind(panels, "ShowTitleText", Arg::of("Terapia compresiva"));
    welcome.stepEvents.bind(criteria, "StartAutoActivate", Arg::of(1.0f));
    Steps place("Colocar la pierna", "Altura de la camilla y giro hacia dentro", 1);
    // The normal panel opens here for the first time; later steps use the CloseAndShow form
    // because it is already showing a message.
    place.stepEvents.bind(panels, "ShowMessageNormal", Arg::of("Coloca la pierna sobre la camilla y gírala hacia dentro"));
    place.stepEvents.bind(legSensor, "SetActive", Arg::of(true));
    Steps bend("Flexionar la rodilla", "Los dos límites de la rodilla y el botón de continuar", 2);
    // The placement is over: with the sensor off, moving the leg from now on no longer feeds the
    // two conditions.
    bend.stepEvents.bind(legSensor, "SetActive", Arg::of(false));
    bend.stepEvents.bind(panels, "CloseAndShowMessageNormal", Arg::of("Flexiona la rodilla al máximo y vuelve a extenderla"));
    bend.stepEvents.bind(knee, "SetActive", Arg::of(true));
    Steps apply("Aplicar el parche", "Parche, venda y zona tratada", 3);
    apply.stepEvents.bind(panels, "CloseAndShowMessageNormal", Arg::of("Parche y venda aplicados: pulsa la flecha derecha"));
    apply.stepEvents.bind(patch, "SetActive", Arg::of(true));
    apply.stepEvents.bind(wrap, "ChangeByIndex");
    apply.stepEvents.bind(glow, "EnableEmission");
    // Effects play on the speaker's own source, not on the narrator's, so the sound and the clip
    // of the step do not compete for one source.
    apply.stepEvents.bind(sounds, "PlayClip", Arg::ofAsset(clip("venda", 0.8f)));
    Steps treat("Tratamiento", "Los días de tratamiento pasan", 4);
    treat.stepEvents.bind(panels, "CloseAndShowMessageNormal", Arg::of("Tratamiento en curso"));
    treat.stepEvents.bind(clockObj, "SetActive", Arg::of(true));
    // The button has stayed out since the knee was extended; it is put away here so that a touch
    // cannot advance the treatment.
    treat.stepEvents.bind(button, "SetActive", Arg::of(false));
    Steps end("Fin", "Retirada del vendaje", 5);
    end.stepEvents.bind(panels, "CloseNormal");
    end.stepEvents.bind(panels, "CloseAndShowTextTitle", Arg::of("Tratamiento completado"));
    end.stepEvents.bind(removal, "DestroyThisObject");
    end.stepEvents.bind(sounds, "PlayClip", Arg::ofAsset(clip("aplausos", 2.0f)));
    // Copies the local steps, in the order of their indices. Bindings added to the local variables
    // after this line would not reach the manager.
    steps->steps = {welcome, place, bend, apply, treat, end};
    // Works on the manager's copies and adds the narration as the last event of each step. Step i
    // asks for clip i, so the six clips and the six steps must stay matched in number and order.
    for (std::size_t i = 0; i < steps->steps.size(); ++i)
        steps->steps[i].stepEvents.bind(narration, "PlayAudioClip", Arg::of(static_cast<int>(i)));

    // The list ends up with three criteria, the day counter, the title and the normal message. It
    // is copied to the screen below, so new labels must be added before that.
    labels.emplace_back(panels->titleText);
    labels.emplace_back(panels->messageNormal);
    screen->steps = steps;
    screen->labels = labels;
    screen->treatedZone = legRenderer;
    screen->bandage = bandage;
    screen->sticker = patch->getComponent<MeshFilter>();
    screen->flatSticker = flat;
    screen->narration = voice;
}

// Times are those of a treatment played at the default pace: the criteria appear at 1, 2 and
// 3 s, the leg is placed from 5.5 s, the days clock starts at 15 s and ends at 65 s.
const char* kSession = R"(# Step 1 (from about 5.5 s): the leg reaches the couch, wobbles inside the band, leaves it
# and comes back (a second approach), then turns inwards: both conditions hold.
at 6.5 move Pierna 0 0.5 1.2
at 7.0 move Pierna 0 0.52 1.2
at 7.5 move Pierna 0 0.8 1.2
at 8.0 move Pierna 0 0.49 1.2
at 9.0 turn Pierna 0 270 0
# Step 2: the knee bends past its limit, eases off, bends fully again, then stretches out.
at 10.0 turn Rodilla 100 0 0
at 10.5 turn Rodilla 60 0 0
at 11.0 turn Rodilla 90 0 0
at 12.0 turn Rodilla -30 0 0
# The hand touches the continue button.
at 13.0 move Mano 0.5 1.2 0.8
at 13.5 move Mano 0.5 1.0 0.5
# Step 3: the development key moves on to the treatment.
at 15.0 key RightArrow down
at 15.1 key RightArrow up
# After the last day (65 s) and the end step: the scene starts again.
at 68.0 call Pasos ExperienceStepsManager.Reload
)";

}  // namespace

// Ties the builder, the session and the closing report together. The scene is registered by name
// with its builder, so a reload can run it anew; the first load and the session's single Reload
// should make the report say 2 times.
scenes::Experience scenes::therapyExperience() {
    return {
        "therapy",
        "therapy training: criteria reveal, leg and knee watchers, sticker, bandage and treatment days, then a reload",
        [](Runtime& rt) { rt.registerScene("Therapy", buildTherapy); },
        kSession,
        75.0,
        [](Runtime&) -> std::string { return "scene loaded " + std::to_string(*TherapyScreen::loads) + " times"; },
    };
}
