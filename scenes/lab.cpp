// Experience "lab": the university lab tour. The user is put at the lab's origin, narration
// clips play from buttons with their start and end events, information bubbles (with an arrow
// that follows the first one) appear when a narration ends and hide on request, and two videos
// report their ends: the experiment's, which starts the closing narration, and a looping one.
#include <string>
#include <vector>

#include "blocks/TweenStateAnimator.hpp"
#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "lab/LabQelvanoManager.hpp"
#include "lab/VideoEndEvent.hpp"

namespace {

using namespace engine;

// What the headset shows, written to the log: the narration's start and end as the lab raises
// them, what the narrator's source plays, each bubble as it appears or goes, and the user
// reaching the origin.
class LabScreen : public Behaviour {
    ENGINE_COMPONENT(LabScreen, Behaviour)
public:
    Ref<LabQelvanoManager> lab;
    std::vector<Ref<SceneObject>> watched;
    Ref<Transform> player;
    Ref<Transform> origin;

    void NarrationStarted() { log::info("Narración: inicio", this); }
    // Reads the manager's current clip when the end is raised, so after one narration replaces
    // another the name logged is the replacement's. Without a manager or a clip it prints a
    // question mark.
    void NarrationEnded() {
        LabQelvanoManager* l = lab.get();
        log::info("Narración: fin de " + (l && l->clipToPlay ? l->clipToPlay->name : std::string("?")), this);
    }

protected:
    void lateUpdate() override {
        if (LabQelvanoManager* l = lab.get(); l && l->audioSource) {
            AudioSource& source = *l->audioSource;
            // Comparing play counts catches a clip that is played again, which comparing names
            // would miss. Several plays within one frame give a single line, for the latest one.
            if (source.playCount() != heard_) {
                heard_ = source.playCount();
                log::info("Suena: " + source.history().back().clip, this);
            }
        }
        // New slots get -1, meaning not seen yet, while slots already filled keep their value.
        shown_.resize(watched.size(), -1);
        for (std::size_t i = 0; i < watched.size(); ++i) {
            SceneObject* o = watched[i].get();
            if (!o) continue;
            const int now = o->activeSelf() ? 1 : 0;
            // The first look at an object only records its state: going from -1 to 0 logs nothing,
            // going from 0 to 1 logs "visible".
            if (now != shown_[i] && shown_[i] >= 0) log::info(o->name() + (now ? ": visible" : ": oculta"), this);
            shown_[i] = now;
        }
        // Logged once only, the first time the two positions are within 1e-4 of each other;
        // placed_ then stops further checks.
        if (!placed_ && player && origin && glm::distance(player->position(), origin->position()) < 1e-4f) {
            placed_ = true;
            log::info("Jugador en el origen", this);
        }
    }

private:
    std::size_t heard_ = 0;
    // Last state seen of each watched object, at the same index as in watched: -1 unseen, 0
    // hidden, 1 shown.
    std::vector<int> shown_;
    bool placed_ = false;
};
// The op names are the strings buildLab binds to, so a handler renamed here must be renamed there
// too.
void LabScreen::describe(TypeBuilder<LabScreen>& b) {
    b.field("lab", &LabScreen::lab)
        .field("watched", &LabScreen::watched)
        .field("player", &LabScreen::player)
        .field("origin", &LabScreen::origin)
        .op("NarrationStarted", &LabScreen::NarrationStarted)
        .op("NarrationEnded", &LabScreen::NarrationEnded);
}

Asset<AudioClip> clip(const char* name, float length) { return std::make_shared<AudioClip>(name, length); }

// Hidden at start; pops in, bobs while shown, pops out.
TweenStateAnimator* bubble(Scene& s, SceneObject* group, const char* name, Vec3 at) {
    SceneObject* o = s.createObject(name, group);
    o->transform().setLocalPosition(at);
    s.createObject("Texto", o, true)->addComponent<Text>()->text = name;
    auto* anim = o->addComponent<TweenStateAnimator>();
    anim->isDisabledOnStart = true;
    anim->useIdle = true;
    // Enters from 0.3 below its resting place and leaves to the same point: a bubble resting at
    // height 1.8 starts and ends at 1.5.
    anim->enableStartPos = at - Vec3(0, 0.3f, 0);
    anim->animateRotationOnEnable = false;
    anim->animateRotationOnDisable = false;
    anim->disableEndPos = at - Vec3(0, 0.3f, 0);
    return anim;
}

VideoPlayer* screen(Scene& s, SceneObject* group, const char* name, const char* clipName, double length, bool loop) {
    SceneObject* o = s.createObject(name, group);
    auto* player = o->addComponent<VideoPlayer>();
    player->setClip(std::make_shared<VideoClip>(clipName, length));
    player->loop = loop;
    // Goes on every screen, looping or not; the caller finds it through the returned player's
    // object to bind onVideoEnd.
    o->addComponent<VideoEndEvent>();
    return player;
}

void buildLab(Scene& s) {
    SceneObject* rig = s.createObject("XR Rig");
    // Starts 5 units from the origin (3 across, 4 back), so LabScreen's arrival message appears
    // only once the rig has really been moved.
    rig->transform().setPosition(Vec3(3, 0, -4));
    SceneObject* cameraObj = s.createObject("Camera", rig);
    cameraObj->setTag("MainCamera");
    cameraObj->transform().setLocalPosition(Vec3(0, 1.6f, 0));
    cameraObj->addComponent<Camera>();
    SceneObject* origin = s.createObject("Origen");
    origin->transform().setPosition(Vec3(0, 0, 0));
    // Turned half round, towards the side where the bubbles hang at z = -2.
    origin->transform().setEulerAngles(Vec3(0, 180, 0));

    SceneObject* managerObj = s.createObject("LabManager");
    auto* narrator = managerObj->addComponent<AudioSource>();
    narrator->playOnAwake = false;
    auto* lab = managerObj->addComponent<LabQelvanoManager>();
    lab->audioSource = narrator;
    lab->player = &rig->transform();
    lab->origin = &origin->transform();

    SceneObject* group = s.createObject("Burbujas");
    TweenStateAnimator* arrow = bubble(s, group, "Flecha1", Vec3(-1.0f, 1.2f, -2));
    arrow->useIdle = false;
    TweenStateAnimator* first = bubble(s, group, "Info1", Vec3(-1.0f, 1.8f, -2));
    // The arrow is not in lab->bubbles below, so it goes through this one: as a child animator
    // with cascadeDisable on, it is hidden along with Info1.
    first->cascadeDisable = true;
    first->childAnimators = {arrow};
    TweenStateAnimator* second = bubble(s, group, "Info2", Vec3(0.0f, 1.8f, -2));
    TweenStateAnimator* third = bubble(s, group, "Info3", Vec3(1.0f, 1.8f, -2));
    third->enableStartDelay = 0.3f;  // the last one pops in a little after the others
    lab->bubbles = {Ref<SceneObject>(&first->sceneObject()), Ref<SceneObject>(&second->sceneObject()),
                    Ref<SceneObject>(&third->sceneObject())};

    SceneObject* screens = s.createObject("Pantallas");
    VideoPlayer* experiment = screen(s, screens, "Experimento", "experimento_reactor", 12.0, false);
    screen(s, screens, "Bucle", "bucle_laboratorio", 10.0, true);
    // Sets off a chain: the video's end plays the closing narration, and the end of that raises
    // onClipEnd, which shows the bubbles again.
    experiment->sceneObject().getComponent<VideoEndEvent>()->onVideoEnd.bind(lab, "SetClipAndPlay",
                                                                            Arg::ofAsset(clip("cierre", 4.0f)));

    auto* display = s.createObject("Pantalla")->addComponent<LabScreen>();
    display->lab = lab;
    display->player = &rig->transform();
    display->origin = &origin->transform();
    for (TweenStateAnimator* a : {first, arrow, second, third}) display->watched.emplace_back(&a->sceneObject());
    lab->onClipStart.bind(display, "NarrationStarted");
    lab->onClipEnd.bind(display, "NarrationEnded");
    // A second listener on the same event, next to the log's. Any narration that raises its end
    // shows the bubbles, not just the introduction.
    lab->onClipEnd.bind(lab, "SetBubbleState", Arg::of(true));

    SceneObject* buttons = s.createObject("Botones", nullptr, true);
    // Returns the button so that its click can be bound on the same line. The session finds each
    // one by path, such as Botones/Intro, so these names must match the script.
    auto button = [&](const char* name) { return s.createObject(name, buttons, true)->addComponent<Button>(); };
    button("Intro")->onClick.bind(lab, "SetClipAndPlay", Arg::ofAsset(clip("intro", 6.0f)));
    button("Equipos")->onClick.bind(lab, "SetClipAndPlay", Arg::ofAsset(clip("equipos", 8.0f)));
    button("Seguridad")->onClick.bind(lab, "SetClipAndPlay", Arg::ofAsset(clip("seguridad", 5.0f)));
    // Uses PlayClip, not SetClipAndPlay: it raises no start or end event, so the beep does not
    // bring the bubbles up.
    button("Pitido")->onClick.bind(lab, "PlayClip", Arg::ofAsset(clip("pitido", 0.4f)));
    button("Ocultar")->onClick.bind(lab, "SetBubbleState", Arg::of(false));
    button("Video")->onClick.bind(experiment, "Play");
    s.createObject("EventSystem")->addComponent<EventSystem>();
}

// The times follow from the clip lengths: the introduction runs from 1.0 to 7.0, the safety
// narration from 11.0 to 16.0, the video from 22.0 to 34.0 and the closing narration from 34.0 to
// 38.0. A changed length shifts what comes after it.
const char* kSession = R"(# 0.5: the user is put at the origin. The looping video runs from the start (a pass every 10 s).
at 1.0 call Pantallas/Bucle VideoPlayer.Play
# The introduction (6 s); when it ends the bubbles pop in.
at 1.0 click Botones/Intro
# The equipment narration, replaced 2 s later by the safety one: two starts, one end (16.0).
at 9.0 click Botones/Equipos
at 11.0 click Botones/Seguridad
# A plain clip: no events.
at 18.0 click Botones/Pitido
# The bubbles pop out, the arrow with the first one.
at 20.0 click Botones/Ocultar
# The experiment's video (12 s); its end starts the closing narration, whose end shows the bubbles.
at 22.0 click Botones/Video
)";

}  // namespace

// The 45 s leave 7 s after the closing narration ends at 38.0, enough for the bubbles to appear
// again. The empty last member means no extra words in the summary.
scenes::Experience scenes::labExperience() {
    return {
        "lab",
        "university lab: narration with start and end events, information bubbles, videos that report their end",
        [](Runtime& rt) { rt.registerScene("LabQelvano", buildLab); },
        kSession,
        45.0,
        {},
    };
}
