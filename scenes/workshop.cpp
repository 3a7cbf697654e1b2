// Experience "workshop": one scene in which a designer's sample wiring shows each building block
// at work, section by section: relays, a trigger zone that counts tagged pieces and a touch
// button, distance and in-view sensors, the two message panels with their show/hide options,
// narration with pause points and clip events, an animation stopper, blend shapes and a colour
// fade, the slider editor and the motion utilities. Event lists are bound to a notes board that
// writes what happened; a watcher writes what the headset would show once it has settled.
#include <functional>
#include <string>
#include <vector>

#include "blocks/AnimationStopper.hpp"
#include "blocks/AudioAnimationController.hpp"
#include "blocks/AudioEventTrigger.hpp"
#include "blocks/BlendShapeController.hpp"
#include "blocks/BlendShapeControllerAutoIncrease.hpp"
#include "blocks/CustomizableTransformManager.hpp"
#include "blocks/DistanceCalculator.hpp"
#include "blocks/EnableEvents.hpp"
#include "blocks/LaunchCustomEvents.hpp"
#include "blocks/LookAwayDetector.hpp"
#include "blocks/MeasureDistanceEvent.hpp"
#include "blocks/MultiTriggerEventController.hpp"
#include "blocks/ObjectAnimator.hpp"
#include "blocks/ObjectAssingChild.hpp"
#include "blocks/ObjectMover.hpp"
#include "blocks/ObjectPositionPlayer.hpp"
#include "blocks/ObjectRotator.hpp"
#include "blocks/ObjectTeleporter.hpp"
#include "blocks/ObjectToTargetMover.hpp"
#include "blocks/ObjectsToggleActivation.hpp"
#include "blocks/RemoveObjectsWithSameName.hpp"
#include "blocks/ResetPosition.hpp"
#include "blocks/SmoothColorChanger.hpp"
#include "blocks/TriggerEvents.hpp"
#include "blocks/WaitFinishAudioClip.hpp"
#include "blocks/onDelayFinished.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "guidance/NotificationCaller.hpp"

namespace {

using namespace engine;

// The board the sample wiring writes to: Note writes every call, State only a change.
class WorkshopNotes : public Behaviour {
    ENGINE_COMPONENT(WorkshopNotes, Behaviour)
public:
    // Writes on each call, even when the text repeats, and leaves last_ alone, so notes in between
    // do not affect what State compares with.
    void Note(std::string text) { log::info(text, this); }
    // Compares with the last text State itself wrote: a run of equal calls gives one line, while
    // A, B, A gives three. As last_ starts empty, an empty first text is not written.
    void State(std::string text) {
        if (text == last_) return;
        last_ = text;
        log::info(text, this);
    }

private:
    std::string last_;
};
// Event lists bind to these methods by string, so the names given here must match those used in
// the bind calls of buildWorkshop. Renaming one side alone leaves the events without their target.
void WorkshopNotes::describe(TypeBuilder<WorkshopNotes>& b) {
    b.op("Note", &WorkshopNotes::Note).op("State", &WorkshopNotes::State);
}

// What the headset shows, written once a value has settled (unchanged for the watch's settle
// time, one frame by default) and differs from what was last written.
class WorkshopWatch : public Behaviour {
    ENGINE_COMPONENT(WorkshopWatch, Behaviour)
public:
    // Adds a value to poll. The read function is kept and called on every later frame, long after
    // the building code has returned, so it must capture handles it can test rather than locals.
    // It must not call watch itself, because growing the vector would break the loop in
    // lateUpdate.
    void watch(std::string label, std::function<std::string()> read, double settle = 0.0) {
        watches_.push_back({std::move(label), std::move(read), settle, {}, {}, 0.0, false});
    }

protected:
    // Polls every watch and compares texts, not numbers, so the rounding done by a read function
    // decides how small a change counts. Running in the late update lets it see values after the
    // ordinary updates of the same frame.
    void lateUpdate() override {
        for (Watch& w : watches_) {
            const std::string now = w.read();
            // The first reading only sets the baseline and is not logged, so the log holds changes
            // from the starting state and not the starting state itself.
            if (!w.primed) {
                w.primed = true;
                w.seen = w.written = now;
                continue;
            }
            // Each change restarts the rest period. The continue means that even a settle time of
            // zero needs one more frame with the same text before the value is written.
            if (now != w.seen) {
                w.seen = now;
                w.since = Time::time();
                continue;
            }
            // A value that leaves and returns to the written text before settling gives no line.
            // The small tolerance absorbs rounding in the time difference, so a rest of exactly
            // 0.25 s is not put off by a frame.
            if (now != w.written && Time::time() - w.since >= w.settle - 1e-6) {
                w.written = now;
                log::info(w.label + ": " + now, this);
            }
        }
    }

private:
    struct Watch {
        std::string label;
        std::function<std::string()> read;
        double settle;
        // Text from the latest frame, used to detect movement; written holds the text last logged,
        // or the baseline. They differ while a change is still settling.
        std::string seen;
        std::string written;
        // Time of the last change of seen. It is not needed before the first change, because until
        // then seen and written are equal.
        double since;
        bool primed;
    };
    std::vector<Watch> watches_;
};
void WorkshopWatch::describe(TypeBuilder<WorkshopWatch>&) {}

// Values that glide or fade are written once they have rested this long.
constexpr double kSettle = 0.25;

// Only a name and a length in seconds are given. The session's timings depend on these lengths, so
// changing one can shift when a clip ends relative to the scripted calls.
Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

// Builds a controller with a single layer, adding the states in the order listed. The names are
// what stateOf and the blocks look for, so they must match exactly.
Asset<AnimatorController> controller(std::vector<std::pair<const char*, float>> states) {
    auto ctrl = std::make_shared<AnimatorController>();
    auto& layer = ctrl->addLayer("Base Layer");
    for (auto [name, length] : states) layer.addState(name, length);
    return ctrl;
}

// Turns off playing on awake, so the source stays silent until a block asks it to play. Use a
// plain AudioSource, as the voice below does, where switching the object on should start the
// sound.
AudioSource* quietSource(SceneObject* o) {
    auto* source = o->addComponent<AudioSource>();
    source->playOnAwake = false;
    return source;
}

// Sets the position after the object has its parent, and as a world position, so a child's
// coordinates are written in the same space as everyone else's.
SceneObject* placed(Scene& s, const char* name, Vec3 at, SceneObject* parent = nullptr) {
    SceneObject* o = s.createObject(name, parent);
    o->transform().setPosition(at);
    return o;
}

// A kinematic body with a small sphere, parked out of the way until the session moves it.
SceneObject* movable(Scene& s, const char* name, const char* tag) {
    SceneObject* o = placed(s, name, Vec3(0, -5, 0));
    o->setTag(tag);
    auto* body = o->addComponent<RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    o->addComponent<SphereCollider>()->radius = 0.05f;
    return o;
}

// A handle whose object is gone reads as removed, which keeps the watch usable after a
// destruction. Visibility is taken from the whole hierarchy, so an option under a hidden panel
// also reads as hidden.
std::string activeText(const Ref<SceneObject>& o) {
    if (!o) return "eliminada";
    return o->activeInHierarchy() ? "visible" : "oculta";
}

// Looks at layer 0 only and returns the first listed name that matches. A state left out of the
// list, such as the panels' resting state, gives an empty text, so entering it from a listed one
// is still logged, as a label with nothing after it.
std::string stateOf(const Ref<Animator>& a, std::vector<const char*> names) {
    if (!a) return "";
    const AnimatorStateInfo info = a->currentStateInfo(0);
    for (const char* n : names)
        if (info.isName(n)) return n;
    return "";
}

// Builds the objects and wires them, while kSession later drives them by path, component and
// method name. Object names are therefore a contract with the session text. Objects that must wait
// for their cue are made inactive before their components are added, so the components are
// configured before the first enable.
void buildWorkshop(Scene& s) {
    Runtime& rt = s.runtime();
    auto* notes = s.createObject("Notas")->addComponent<WorkshopNotes>();
    auto* watch = s.createObject("Vista")->addComponent<WorkshopWatch>();
    // Binds a fixed text to an event list. The component pointer is captured by value, and the
    // binding names the method by string.
    auto note = [notes](EventList<>& list, const char* text) { list.bind(notes, "Note", Arg::of(text)); };

    SceneObject* camera = placed(s, "Main Camera", Vec3(0, 1.6f, 0));
    camera->setTag("MainCamera");
    camera->addComponent<Camera>();
    // The hand is both the Player that the touch button accepts and the object that the distance
    // sensor, the readout and the follower use.
    SceneObject* hand = movable(s, "Mano", "Player");

    // ---- relays: a door opened by a named event and closed 2.5 s later by a delay ------------
    SceneObject* door = s.createObject("Puerta");
    // Switched off before EnableEvents is added, so both notes are bound by the time the relay
    // first opens the door.
    door->setActive(false);
    auto* doorEvents = door->addComponent<EnableEvents>();
    note(doorEvents->onEnable, "Puerta: abierta");
    note(doorEvents->onDisable, "Puerta: cerrada");
    auto* delay = s.createObject("Temporizador")->addComponent<onDelayFinished>();
    auto* relays = s.createObject("Relevos")->addComponent<LaunchCustomEvents>();
    // Adds a named relay and returns its event list for binding. Finish with the returned
    // reference before calling entry again, since adding another relay may move the list's
    // elements.
    auto entry = [relays](const char* name) -> EventList<>& {
        relays->customEventsList.push_back({name, {}});
        return relays->customEventsList.back().customEvents;
    };
    {
        // One call does two things: it shows the door and starts the delay. When the delay ends it
        // launches the relay named Cerrar, which hides the door again, so that name must match the
        // entry below.
        EventList<>& open = entry("Abrir");
        open.bind(door, "SetActive", Arg::of(true));
        open.bind(delay, "DelayFinished");
        entry("Cerrar").bind(door, "SetActive", Arg::of(false));
    }
    delay->onDelayFinishedEvent.bind(relays, "LaunchCustomEvent", Arg::of("Cerrar"));

    // ---- a basket that counts three pieces, and a touch button ---------------------------------
    SceneObject* basket = placed(s, "Cesta", Vec3(3, 0, 2));
    basket->addComponent<BoxCollider>()->isTrigger = true;
    auto* zone = basket->addComponent<MultiTriggerEventController>();
    // Sized before the elements are filled, so the indexes are valid. Entry 0 takes pieces up to
    // three; entry 1 keeps the default tag and has its limit set to 0 for the hand.
    zone->triggerEvents.resize(2);
    zone->triggerEvents[0].triggeringTag = "Pieza";
    zone->triggerEvents[0].maxTriggers = 3;
    note(zone->triggerEvents[0].onTriggerEnterEvent, "Cesta: entra una pieza");
    zone->triggerEvents[1].maxTriggers = 0;  // the hand, every time
    note(zone->triggerEvents[1].onTriggerEnterEvent, "Cesta: la mano entra");
    note(zone->triggerEvents[1].onTriggerExitEvent, "Cesta: la mano sale");
    note(zone->OnCompleteCount, "Cesta: completa");
    // Four pieces against a limit of three: the last one exists to show that a further entry is
    // ignored. The session leaves each piece in the basket, and only the hand comes out again.
    for (const char* piece : {"Pieza1", "Pieza2", "Pieza3", "Pieza4"}) movable(s, piece, "Pieza");

    SceneObject* pushButton = placed(s, "Pulsador", Vec3(-3, 0, 2));
    pushButton->addComponent<BoxCollider>()->isTrigger = true;
    auto* buttonAnimator = pushButton->addComponent<Animator>();
    buttonAnimator->controller = controller({{"Reposo", 1.0f}, {"Clic", 0.3f}});
    auto* button = pushButton->addComponent<TriggerEvents>();
    // Only the hand carries this tag, so the pieces could not press the button. The session
    // presses it at 10.0 and takes the hand away at 11.0, which raises the exit note.
    button->compatibleTag = "Player";
    button->animator = Ref<Animator>(buttonAnimator);
    note(button->onTriggerEnter, "Pulsador: pulsado");
    note(button->onTriggerExit, "Pulsador: la mano se retira");

    // ---- sensors: the hand near a target, its readout, and a poster watched by the camera -----
    SceneObject* target = placed(s, "Objetivo", Vec3(0, 1, 4));
    auto* distance = s.createObject("SensorDistancia")->addComponent<MeasureDistanceEvent>();
    distance->objectA = Ref<Transform>(&hand->transform());
    distance->objectB = Ref<Transform>(&target->transform());
    // The target is at z 4 and the session puts the hand at z 3.7 on the same line, 0.3 away and
    // inside the 0.5 limit. Parking it at (0, -5, 0) makes the distance about 7.2, well outside.
    distance->triggerDistance = 0.5f;
    note(distance->onDistanceReached, "Sensor: la mano llega al objetivo");
    note(distance->onDistanceLost, "Sensor: la mano se aleja del objetivo");
    auto* readout = s.createObject("Lectura", nullptr, true)->addComponent<Text>();
    auto* calculator = s.createObject("Medidor")->addComponent<DistanceCalculator>();
    calculator->objectOne = Ref<SceneObject>(hand);
    calculator->objectTwo = Ref<SceneObject>(target);
    // Turns scene units into centimetres: with the hand 0.3 from the target the value is 30, and
    // at z 3.95 it is 5. The unit text must be changed together with this factor.
    calculator->distanceMultiplier = 100.0f;
    calculator->metricSystem = "cm";
    // The handle is tested at every read because the function runs on later frames. The
    // conditional yields a string on both sides, so a missing Text reads as empty.
    watch->watch("Lectura", [r = Ref<Text>(readout)] { return r ? r->text : ""; });
    calculator->textDistance = Ref<Text>(readout);
    // Straight ahead of the camera at the same height. The session moves it to z -3, behind the
    // user, and back, so the camera itself never has to turn.
    auto* poster = placed(s, "Cartel", Vec3(0, 1.6f, 3))->addComponent<LookAwayDetector>();
    note(poster->OnLookAway, "Cartel: el usuario aparta la vista");
    note(poster->OnLookStart, "Cartel: el usuario vuelve a mirarlo");

    // ---- the message panels, each with one option that shows and hides itself -----------------
    SceneObject* panels = placed(s, "Avisos", Vec3(0, 1.6f, 2.5f));
    quietSource(panels);
    auto* sensor = placed(s, "Sensor", Vec3(0, 1.6f, 2.5f), panels)->addComponent<LookAwayDetector>();
    // The detector starts disabled, so having the sensor in the scene does not by itself produce
    // look-away notes for the panel.
    sensor->setEnabled(false);
    note(sensor->OnLookAway, "Panel normal: el usuario aparta la vista");
    note(sensor->OnLookStart, "Panel normal: el usuario vuelve a mirarlo");
    auto* caller = panels->addComponent<NotificationCaller>();
    caller->audioClipOpen = clip("panel_abrir", 0.4f);
    caller->audioClipClose = clip("panel_cerrar", 0.4f);
    // Builds one panel with its animator and a single option, then stores the handles straight in
    // the caller's own fields through the slot and options references. Panel and option names
    // together form the path the session passes to ActivateTargetObject, such as
    // PanelTitulo/Continuar.
    auto panel = [&](const char* name, Vec3 at, const char* optionName, Ref<Animator>& slot,
                     std::vector<Ref<SceneObject>>& options) {
        SceneObject* p = placed(s, name, at);
        auto* animator = p->addComponent<Animator>();
        // The open and close states take their names from the constants of NotificationCaller. The
        // watch below spells them out as Open and Close, so it shows them only while both
        // spellings agree.
        animator->controller = controller({{"Oculto", 1.0f}, {NotificationCaller::open, 0.5f}, {NotificationCaller::close, 0.5f}});
        slot = Ref<Animator>(animator);
        SceneObject* option = s.createObject(optionName, p);
        auto* show = option->addComponent<ObjectAnimator>();
        // The option grows from nothing when enabled and shrinks again on its way out, half a
        // second each way.
        show->animationType = ObjectAnimator::Scale;
        show->startScale = Vec3(0.0f);
        show->deactivationAnimationType = ObjectAnimator::Scale;
        show->animationDuration = 0.5f;
        options.emplace_back(option);
        // Copies the handle out of slot, so slot must be assigned before this line; an earlier
        // copy would stay empty and the watch would show nothing.
        watch->watch(std::string("Animación de ") + name, [a = slot] { return stateOf(a, {"Open", "Close"}); });
        watch->watch(std::string("Opción ") + optionName, [o = Ref<SceneObject>(option)] { return activeText(o); });
        // A panel sent to a new place may glide there, so the position is logged once it has
        // rested for kSettle rather than at each step on the way.
        watch->watch(std::string("Posición de ") + name,
                     [t = Ref<Transform>(&p->transform())] { return t ? text::vec(t->position()) : ""; }, kSettle);
        return p;
    };
    SceneObject* titlePanel = panel("PanelTitulo", Vec3(-1, 2.2f, 3), "Continuar", caller->animatorPanelTitle,
                                    caller->targetOptionsTittle);
    SceneObject* normalPanel =
        panel("PanelNormal", Vec3(1, 1.4f, 3), "Aceptar", caller->animatorPanelNormal, caller->targetOptionsNormal);
    // Creates a text under a panel, stores it in the given field and watches it under a label made
    // of both names. Both panels have a Mensaje, and the panel's name keeps their log lines apart.
    auto label = [&](SceneObject* p, const char* name, Ref<Text>& slot) {
        auto* t = s.createObject(name, p, true)->addComponent<Text>();
        slot = Ref<Text>(t);
        watch->watch(std::string(p->name()) + "/" + name, [r = slot] { return r ? r->text : ""; });
    };
    label(titlePanel, "Titulo", caller->titleText);
    label(titlePanel, "Mensaje", caller->messageTittle);
    label(normalPanel, "Mensaje", caller->messageNormal);
    // Destination for SetPositionNormalPanel, which the session calls with this name at 25.0.
    placed(s, "Foco", Vec3(0.5f, 1.2f, 2.0f));

    // ---- narration with pause points, clips with end events, a voice that switches itself off --
    SceneObject* narrator = s.createObject("Narrador");
    AudioSource* narration = quietSource(narrator);
    auto* paused = narrator->addComponent<AudioAnimationController>();
    paused->audioClip = clip("narracion_taller", 12.0f);
    paused->audioSource = Ref<AudioSource>(narration);
    // Pause points are given in seconds from the start of a 12 s clip. Played at 32.0, it reaches
    // the 3 s point at about 35.0, so the Resume at 36.0 finds it paused.
    for (auto [at, text] : {std::pair{3.0f, "Narración: primera pausa, pulsa continuar"},
                            {6.0f, "Narración: segunda pausa"}, {9.0f, "Narración: tercera pausa"}}) {
        paused->pauseEvents.push_back({at, {}});
        note(paused->pauseEvents.back().onPauseEvent, text);
    }
    watch->watch("Narración", [src = Ref<AudioSource>(narration)] {
        if (!src) return std::string();
        if (src->isPlaying()) return std::string("sonando");
        // A source that is not playing is told apart by its time: at 3 s it reads as paused at 3.0
        // s, at zero as stopped. Every branch returns a std::string because the lambda must have
        // one return type.
        return std::string(src->time() > 0.0f ? "en pausa en " + text::fixed(src->time(), 1) + " s" : "parada");
    });
    SceneObject* effects = s.createObject("Efectos");
    quietSource(effects);
    auto* clips = effects->addComponent<AudioEventTrigger>();
    // The order matters, as the session picks clips by index: 0 is the 1 s bell, 1 the 2 s
    // applause. Started at 33.0 and 33.5, they overlap, since the bell would last until 34.0.
    clips->audioEvents.push_back({clip("campana", 1.0f), {}});
    clips->audioEvents.push_back({clip("aplauso", 2.0f), {}});
    note(clips->audioEvents[0].onClipEnd, "Efectos: terminó la campana");
    note(clips->audioEvents[1].onClipEnd, "Efectos: terminó el aplauso");
    SceneObject* voice = s.createObject("Locucion");
    // Inactive until the Locucion relay switches it on. That relay does nothing else, so the sound
    // starts through the source's own settings, and the note on enable marks the beginning.
    voice->setActive(false);
    voice->addComponent<AudioSource>()->setClip(clip("locucion", 2.0f));
    auto* voiceEnd = voice->addComponent<WaitFinishAudioClip>();
    voiceEnd->turnOffWhenFinished = true;
    note(voiceEnd->onEnable, "Locución: empieza");
    note(voiceEnd->onFinishClip, "Locución: terminada, se apaga");
    entry("Locucion").bind(voice, "SetActive", Arg::of(true));

    // ---- an animation stopper: a 100 s demonstration with two marks ---------------------------
    SceneObject* demo = s.createObject("Demostracion");
    demo->setActive(false);
    auto* demoAnimator = demo->addComponent<Animator>();
    // The state is far longer than the whole session, so the demonstration is ended by its marks
    // and not by the animation running out.
    demoAnimator->controller = controller({{"Vendaje", 100.0f}});
    auto* stopper = demo->addComponent<AnimationStopper>();
    stopper->animator = Ref<Animator>(demoAnimator);
    stopper->animationName = "Vendaje";
    stopper->animationEvents.resize(2);
    stopper->animationEvents[0].pauseTime = 0.25f;
    stopper->animationEvents[0].automaticPause = true;
    note(stopper->animationEvents[0].onPauseEvent, "Demostración: pausa automática, pulsa continuar");
    stopper->animationEvents[1].pauseTime = 0.5f;
    note(stopper->animationEvents[1].onPauseEvent, "Demostración: último paso, se guarda");
    // The last mark also puts the demonstration away. The switch-off is bound after the note, and
    // it acts on the object that carries the stopper itself.
    stopper->animationEvents[1].onPauseEvent.bind(demo, "SetActive", Arg::of(false));
    entry("Demostracion").bind(demo, "SetActive", Arg::of(true));

    // ---- blend shapes and a colour fade --------------------------------------------------------
    auto shapeMesh = std::make_shared<Mesh>();
    // One mesh serves both the balloon and the bellows. The weights are read and set through each
    // renderer, so the two can stand at different values; index 0 in the watch is this single
    // shape.
    shapeMesh->blendShapeNames = {"Inflado"};
    SceneObject* balloon = s.createObject("Globo");
    auto* balloonMesh = balloon->addComponent<SkinnedMeshRenderer>();
    balloonMesh->sharedMesh = shapeMesh;
    auto* shape = balloon->addComponent<BlendShapeController>();
    shape->skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(balloonMesh);
    // Weights are shown as whole numbers and only at rest. The session turns the balloon back at
    // 48.0, half a second after sending it down, so values passed on the way need not appear in
    // the log.
    watch->watch("Peso del globo", [m = Ref<SkinnedMeshRenderer>(balloonMesh)] {
        return m ? text::fixed(m->getBlendShapeWeight(0), 0) : "";
    }, kSettle);
    SceneObject* bellows = s.createObject("Fuelle");
    bellows->setActive(false);
    auto* bellowsMesh = bellows->addComponent<SkinnedMeshRenderer>();
    bellowsMesh->sharedMesh = shapeMesh;
    auto* pump = bellows->addComponent<BlendShapeControllerAutoIncrease>();
    pump->skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(bellowsMesh);
    pump->decaySpeed = 10.0f;
    // Bound to State rather than Note, so an event raised again and again with the same text gives
    // one line until the other text comes in between.
    pump->onMaxBlendShape.bind(notes, "State", Arg::of("Fuelle: lleno"));
    pump->onMinBlendShape.bind(notes, "State", Arg::of("Fuelle: desinflándose"));
    entry("Fuelle").bind(bellows, "SetActive", Arg::of(true));
    SceneObject* tile = s.createObject("Baldosa");
    auto* tileSprite = tile->addComponent<SpriteRenderer>();
    tile->addComponent<SmoothColorChanger>();
    // The colour is copied into a Vec4 because text::vec is what formats it. The settle time keeps
    // the steps of the fade out of the log.
    watch->watch("Color de la baldosa", [sp = Ref<SpriteRenderer>(tileSprite)] {
        return sp ? text::vec(Vec4(sp->color.r, sp->color.g, sp->color.b, sp->color.a)) : "";
    }, kSettle);

    // ---- the slider editor on a scale model ----------------------------------------------------
    SceneObject* model = placed(s, "Maqueta", Vec3(0, 0, 3));
    SceneObject* sliders = s.createObject("Deslizadores", nullptr, true);
    sliders->addComponent<Canvas>();
    auto* editor = s.createObject("Editor")->addComponent<CustomizableTransformManager>();
    editor->targetObject = Ref<SceneObject>(model);
    // Repeats the position given to the model above, and with scale 1 makes the reset at 55.0
    // bring it back to where it started. Move the model and this must change too.
    editor->defaultLocalPosition = Vec3(0, 0, 3);
    editor->defaultScale = Vec3(1.0f);
    // Each slot is a pointer to a field of the editor, so assigning through it fills the editor
    // although the loop works on copies. The names are the last part of the session's slider
    // paths, such as Deslizadores/Giro.
    for (auto [name, slot] : {std::pair{"X", &editor->positionXSlider}, {"Y", &editor->positionYSlider},
                              {"Z", &editor->positionZSlider}, {"Giro", &editor->rotationYSlider},
                              {"Escala", &editor->scaleSlider}})
        *slot = Ref<Slider>(s.createObject(name, sliders, true)->addComponent<Slider>());
    watch->watch("Maqueta", [t = Ref<Transform>(&model->transform())] {
        if (!t) return std::string();
        return text::vec(t->localPosition()) + " giro " + text::fixed(t->localEulerAngles().y, 0) + " escala " +
               text::fixed(t->localScale().x, 2);
    });

    // ---- motion and transform utilities --------------------------------------------------------
    auto* cart = placed(s, "Carro", Vec3(-2, 0, 6))->addComponent<ObjectToTargetMover>();
    cart->target = Ref<Transform>(&placed(s, "Meta", Vec3(2, 0, 6))->transform());
    // The first goal is 4 units away, so at a steady 3 units a second the trip would take about
    // 1.3 s. The change to Meta2 half a second after the start therefore comes while the cart is
    // still moving.
    cart->speed = 3.0f;
    placed(s, "Meta2", Vec3(2, 0, 8));
    note(cart->OnStartMovement, "Carro: en marcha");
    note(cart->OnChangeTatget, "Carro: nueva meta");
    note(cart->OnStopMovement, "Carro: llegó");
    SceneObject* box = placed(s, "Caja", Vec3(4, 1, 4));
    box->setActive(false);
    box->addComponent<RigidBody>();
    box->addComponent<BoxCollider>()->size = Vec3(0.3f);
    auto* respawn = box->addComponent<ResetPosition>();
    note(respawn->onReset, "Caja: cayó y vuelve a su sitio");
    // Switching the box off on its reset limits the demonstration to one fall. Nothing in the
    // scene holds the box up, so left active it would drop again.
    respawn->onReset.bind(box, "SetActive", Arg::of(false));
    entry("Caja").bind(box, "SetActive", Arg::of(true));
    SceneObject* shelf = placed(s, "Estante", Vec3(-4, 1, 5));
    SceneObject* tag = placed(s, "Etiqueta", Vec3(0, 3, 3));
    tag->setActive(false);
    tag->addComponent<ObjectAssingChild>()->fatherName = shelf->name();
    // Reads as loose until the label has a parent, then gives the parent's name and the world
    // position, which also shows whether the label moved when it was attached.
    watch->watch("Etiqueta", [t = Ref<SceneObject>(tag)] {
        if (!t || !t->parentObject()) return std::string("suelta");
        return "hija de " + t->parentObject()->name() + " en " + text::vec(t->transform().position());
    });
    entry("Etiqueta").bind(tag, "SetActive", Arg::of(true));
    for (bool active : {true, true, false}) s.createObject("Duplicado")->setActive(active);
    // The cleaner bears the very name it removes, and is kept inactive so that nothing is removed
    // before the Limpiar relay. Once active it counts among the duplicates in the watch below.
    SceneObject* cleaner = s.createObject("Duplicado");
    cleaner->setActive(false);
    cleaner->addComponent<RemoveObjectsWithSameName>()->objectName = "Duplicado";
    // Starts at 2, since the third duplicate and the cleaner are inactive. Objects already marked
    // for destruction are left out, as they may still be listed for a while. The runtime is
    // captured by reference and must outlive the watch.
    watch->watch("Duplicados activos", [&rt] {
        int n = 0;
        for (SceneObject* o : rt.allActiveObjects()) n += o->name() == "Duplicado" && !o->markedForDestruction();
        return std::to_string(n);
    });
    entry("Limpiar").bind(cleaner, "SetActive", Arg::of(true));
    SceneObject* lamp = s.createObject("Lampara");
    auto* lampEvents = lamp->addComponent<EnableEvents>();
    note(lampEvents->onEnable, "Lámpara: encendida");
    note(lampEvents->onDisable, "Lámpara: apagada");
    // Toggled twice by the session, at 58.0 and 58.5, so the lamp goes off and comes back on.
    s.createObject("Interruptor")->addComponent<ObjectsToggleActivation>();
    placed(s, "Destino", Vec3(5, 0, -5));
    SceneObject* traveller = placed(s, "Viajero", Vec3(0, 0, 1));
    traveller->addComponent<ObjectTeleporter>();
    watch->watch("Viajero", [t = Ref<Transform>(&traveller->transform())] { return t ? text::vec(t->position()) : ""; });
    auto* follower = s.createObject("Seguidor")->addComponent<ObjectPositionPlayer>();
    // The hand is found by name here and not through a handle, so renaming Mano breaks the
    // follower as well as the session.
    follower->playerObjectName = "Mano";
    follower->distanceFromPlayerY = -0.2f;
    follower->followPlayer = true;
    watch->watch("Seguidor", [t = Ref<Transform>(&follower->transform())] { return t ? text::vec(t->position()) : ""; });
    SceneObject* floater = placed(s, "Flotador", Vec3(-1, 0, 5));
    floater->setActive(false);
    auto* bob = floater->addComponent<ObjectMover>();
    bob->moveSpeed = 1.0f;
    bob->upperLimit = 1.0f;
    // Reports the direction and not the height, so a line appears at the start and at each turn
    // instead of on every frame.
    watch->watch("Flotador", [m = Ref<ObjectMover>(bob)] {
        if (!m || !m->isActiveAndEnabled()) return std::string("quieto");
        return std::string(m->goingUp() ? "sube" : "baja");
    });
    entry("Flotador").bind(floater, "SetActive", Arg::of(true));
    // Runs on its default settings. No watch or note covers it and the session does not address
    // it, so it leaves nothing in the log.
    placed(s, "Molinillo", Vec3(1, 1, 5))->addComponent<ObjectRotator>();
}

// Each line gives a time, a verb, an object path and its arguments; a call names Component.Method.
// Lines are grouped by section and not strictly by time: the bellows' call at 46.0 stands after
// the balloon's at 48.0. The lower-case abrir at 4.5 is deliberate and shows what a name that
// matches no relay does.
const char* kSession = R"(# Relays: a named event opens the door, a 2.5 s delay closes it, a wrong name is reported.
at 1.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Abrir
at 4.5 call Relevos LaunchCustomEvents.LaunchCustomEvent abrir
# The basket counts three pieces; the hand goes in and out; a fourth piece is ignored.
at 5.0 move Pieza1 3 0 2
at 6.0 move Pieza2 3 0 2.1
at 7.0 move Mano 3 0 1.9
at 7.5 move Mano 0 -5 0
at 8.0 move Pieza3 3 0.1 2
at 9.0 move Pieza4 3 -0.1 2
# The touch button: pressed by the hand, re-armed when it leaves.
at 10.0 move Mano -3 0 2
at 11.0 move Mano 0 -5 0
# Sensors: the hand approaches the target (the readout in centimetres), then leaves; the poster
# goes behind the user and comes back.
at 13.0 move Mano 0 1 3.7
at 14.0 move Mano 0 1 3.95
at 15.0 move Mano 0 -5 0
at 16.0 move Cartel 0 1.6 -3
at 17.5 move Cartel 0 1.6 3
# Message panels: the title panel reopens with a title and shows its option; the normal panel
# with a message, its option and its look-away sensor; then both close.
at 20.0 call Avisos NotificationCaller.CloseAndShowTextTitle Bienvenido al taller
at 20.5 call Avisos NotificationCaller.ActivateTargetObject PanelTitulo/Continuar
at 23.0 call Avisos NotificationCaller.CloseAndShowMessageNormal Acerca la mano al objetivo
at 23.2 call Avisos NotificationCaller.ActivateTargetObject PanelNormal/Aceptar
at 24.0 call Avisos NotificationCaller.SetTittleMessage Paso 1 de 3
at 25.0 call Avisos NotificationCaller.SetPositionNormalPanel Foco
at 27.0 move Avisos/Sensor 0 1.6 -3
at 28.0 move Avisos/Sensor 0 1.6 2.5
at 29.0 call Avisos NotificationCaller.CloseTitle
at 30.0 call Avisos NotificationCaller.CloseNormal
# Narration: pauses at 3 s and 6 s; Resume while it runs skips to the 9 s point; the last Resume
# plays it out. Two clips overlap: only the second one's end is raised. A voice switches itself off.
at 32.0 call Narrador AudioAnimationController.Play
at 33.0 call Efectos AudioEventTrigger.PlayAudioClip 0
at 33.5 call Efectos AudioEventTrigger.PlayAudioClip 1
at 36.0 call Narrador AudioAnimationController.Resume
at 39.5 call Narrador AudioAnimationController.Resume
at 40.0 call Narrador AudioAnimationController.Resume
at 41.0 call Narrador AudioAnimationController.Resume
at 42.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Locucion
# The animation stopper: frozen at its start, it runs to its automatic pause, then to its end.
at 44.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Demostracion
at 44.25 call Demostracion AnimationStopper.ResumeAnimation
at 44.75 call Demostracion AnimationStopper.ResumeAnimation
# Blend shapes: up to 100, back down, reversed half-way; the bellows sink and are pumped; a fade.
at 46.0 call Globo BlendShapeController.SetBlendShapeSmooth 100
at 47.5 call Globo BlendShapeController.SetBlendShapeSmooth 0
at 48.0 call Globo BlendShapeController.SetBlendShapeSmooth 60
at 46.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Fuelle
at 48.5 call Fuelle BlendShapeControllerAutoIncrease.IncreaseBlendShape
at 49.5 call Baldosa SmoothColorChanger.ChangeColor
at 51.0 call Baldosa SmoothColorChanger.ChangeColorDefault
# The slider editor: move, turn, scale, then reset.
at 52.0 call Deslizadores/X Slider.SetValue 0.8
at 53.0 call Deslizadores/Giro Slider.SetValue 0.75
at 54.0 call Deslizadores/Escala Slider.SetValue 0.265
at 55.0 call Editor CustomizableTransformManager.ResetToDefaults
# Motion: the cart glides and changes its goal, a box falls and returns, a label finds its shelf,
# duplicates go, a lamp toggles, a traveller teleports, a float bobs.
at 56.0 call Carro ObjectToTargetMover.MoveToTarget
at 56.5 call Carro ObjectToTargetMover.SetTarget Meta2
at 56.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Caja
at 57.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Etiqueta
at 57.5 call Relevos LaunchCustomEvents.LaunchCustomEvent Limpiar
at 58.0 call Interruptor ObjectsToggleActivation.ToggleObject Lampara
at 58.5 call Interruptor ObjectsToggleActivation.ToggleObject Lampara
at 59.0 call Viajero ObjectTeleporter.Teleport Destino
at 59.0 call Relevos LaunchCustomEvents.LaunchCustomEvent Flotador
)";

}  // namespace

// Bundles the setup function and the session text under the name workshop. The setup only
// registers buildWorkshop as the scene's builder and creates no objects itself.
scenes::Experience scenes::workshopExperience() {
    return {
        "workshop",
        "the designers' building blocks and message panels, each at work in one scene",
        [](Runtime& rt) {
            // The pieces and the basket use this tag, so it is declared before the scene that sets
            // it is registered.
            rt.declareTag("Pieza");
            rt.registerScene("Workshop", buildWorkshop);
        },
        kSession,
        62.0,
        {},
    };
}
