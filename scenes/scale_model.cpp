// Experience "scale-model": the tour of the model. A plaza round a tower, walkable by the
// visitors that wander it, ducks drifting in a pond, the tower's label that shows only while the
// tower is in view and nothing on the model's layer stands in front of it, viewpoints the user
// moves between, and the interior with its own sky, loaded and left through the scene loader.
#include <set>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "experience.hpp"
#include "scalemodel/AgenteAleatorio.hpp"
#include "scalemodel/InteriorMaquetaZarendi.hpp"
#include "scalemodel/MovimientoAleatorioLocal.hpp"
#include "scalemodel/ObjectVisibilityHandler.hpp"
#include "scalemodel/PositionSelectorMaquetaZarendi.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell_parts.hpp"

namespace {

using namespace engine;

constexpr int kModelLayer = 8;  // the model's own geometry: what can hide a label

// What the headset shows, written to the log: the label each time it appears or goes, the sky
// when it changes, and once a minute how many agents walk on the walkable area (a warning names
// any agent found off it).
class TourScreen : public Behaviour {
    ENGINE_COMPONENT(TourScreen, Behaviour)
public:
    std::vector<Ref<SceneObject>> labels;  // the labels' canvases
    int offMeshFrames = 0;
    int checkedFrames = 0;

protected:
    void lateUpdate() override {
        shown_.resize(labels.size(), -1);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SceneObject* canvas = labels[i].get();
            if (!canvas) continue;
            const int now = canvas->activeSelf() ? 1 : 0;
            if (now != shown_[i]) {
                SceneObject* label = canvas->parentObject();
                log::info("Etiqueta " + (label ? label->name() : canvas->name()) + (now ? ": visible" : ": oculta"), this);
            }
            shown_[i] = now;
        }
        Asset<Material> sky = RenderSettings::current().skybox;
        if (sky != sky_) {
            sky_ = sky;
            log::info("Cielo: " + (sky ? sky->name : std::string("ninguno")), this);
        }
        int onMesh = 0, agents = 0;
        for (NavAgent* a : runtime().findObjectsOfType<NavAgent>()) {
            ++agents;
            NavMeshHit hit;
            const bool ok = NavMesh::samplePosition(a->transform().position(), hit, 1e-3f);
            onMesh += ok;
            if (!ok) {
                ++offMeshFrames;
                if (!off_.count(a->instanceId()))
                    log::warning(a->objectName() + " fuera de la zona transitable en " +
                                     text::vec(a->transform().position()),
                                 this);
                off_.insert(a->instanceId());
            } else {
                off_.erase(a->instanceId());
            }
        }
        ++checkedFrames;
        const int minute = static_cast<int>(Time::time() / 60.0 + 1e-9);
        if (minute > minute_) {
            minute_ = minute;
            log::info("Minuto " + std::to_string(minute) + ": " + std::to_string(onMesh) + " de " +
                          std::to_string(agents) + " agentes en la zona transitable",
                      this);
        }
    }

private:
    std::vector<int> shown_;
    Asset<Material> sky_;
    std::set<std::uint64_t> off_;
    int minute_ = 0;
};
void TourScreen::describe(TypeBuilder<TourScreen>& b) { b.field("labels", &TourScreen::labels); }

NavMeshPolygon rect(float x0, float z0, float x1, float z1) {
    return {{Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1)}, 0};
}

SceneObject* box(Scene& s, const char* name, Vec3 at, Vec3 size, int layer, SceneObject* parent = nullptr) {
    SceneObject* o = s.createObject(name, parent);
    o->setLayer(layer);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>()->size = size;
    return o;
}

NavAgent* visitor(Scene& s, const char* name, Vec3 at, float speed, float interval) {
    SceneObject* o = s.createObject(name);
    o->transform().setPosition(at);
    auto* agent = o->addComponent<NavAgent>();
    agent->speed = speed;
    agent->acceleration = 4.0f;
    auto* wander = o->addComponent<AgenteAleatorio>();
    wander->tiempoEntreMovimientos = interval;
    return agent;
}

Button* button(Scene& s, SceneObject* group, const char* name) {
    return s.createObject(name, group, true)->addComponent<Button>();
}

void buildExterior(Scene& s) {
    scenes::ShellObjects shell = scenes::buildShellObjects(s, {"MaquetaInterior"});

    SceneObject* rig = s.createObject("XR Rig");
    rig->transform().setPosition(Vec3(0, 0, -20));
    SceneObject* cameraObj = s.createObject("Camera", rig);
    cameraObj->setTag("MainCamera");
    cameraObj->transform().setLocalPosition(Vec3(0, 1.6f, 0));
    auto* camera = cameraObj->addComponent<Camera>();

    // The plaza: a ring of eight squares round the tower's footing, and the street to the entrance.
    auto* plaza = s.createObject("Plaza")->addComponent<NavMeshSurface>();
    const float xs[] = {-15, -2, 2, 15};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) plaza->polygons.push_back(rect(xs[i], xs[j], xs[i + 1], xs[j + 1]));
    plaza->polygons.push_back(rect(-2, -25, 2, -15));

    // The tower: its box is what the label tests; its own collider never hides the label.
    SceneObject* tower = s.createObject("Torre");
    tower->setLayer(kModelLayer);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "torre";
    mesh->bounds = Bounds(Vec3(0, 5, 0), Vec3(4, 10, 4));
    tower->addComponent<MeshFilter>()->setSharedMesh(mesh);
    auto* towerRenderer = tower->addComponent<Renderer>();
    tower->addComponent<BoxCollider>()->size = Vec3(4, 10, 4);
    tower->getComponent<BoxCollider>()->center = Vec3(0, 5, 0);
    SceneObject* anchor = s.createObject("Anclaje", tower);
    anchor->transform().setLocalPosition(Vec3(0, 10, 0));

    // A hedge of the model stands between the garden viewpoint and the tower; a street lamp,
    // not part of the model, stands between the entrance and the tower.
    box(s, "Seto", Vec3(7.8f, 1.5f, -13), Vec3(3, 3, 0.5f), kModelLayer);
    box(s, "Farola", Vec3(0, 2, -10), Vec3(0.3f, 4, 0.3f), 0);

    SceneObject* labels = s.createObject("Etiquetas");
    SceneObject* label = s.createObject("Torre", labels);
    SceneObject* canvas = s.createObject("Canvas", label, true);
    canvas->addComponent<Canvas>();
    canvas->transform().setPosition(Vec3(0, 13, 0));
    s.createObject("Texto", canvas, true)->addComponent<Text>()->text = "Torre del reloj";
    auto* line = s.createObject("Linea", label)->addComponent<LineRenderer>();
    SceneObject* marker = s.createObject("Marcador", label);
    auto* handler = label->addComponent<ObjectVisibilityHandler>();
    handler->mainCamera = camera;
    handler->targetRenderer = towerRenderer;
    handler->obstructionMask = 1 << kModelLayer;
    handler->worldCanvas = canvas->getComponent<Canvas>();
    handler->lineRenderer = line;
    handler->lineStartPoint = &anchor->transform();
    handler->lineEndPoint = &canvas->transform();
    handler->Bubble = marker;

    visitor(s, "Visitante1", Vec3(-10, 0, -10), 1.4f, 3.0f);
    visitor(s, "Visitante2", Vec3(10, 0, 10), 1.1f, 4.0f);
    visitor(s, "Visitante3", Vec3(0, 0, -22), 1.7f, 5.0f);

    SceneObject* pond = s.createObject("Estanque");
    pond->transform().setPosition(Vec3(10, 0.2f, -8));
    pond->transform().setEulerAngles(Vec3(0, 30, 0));
    for (const char* name : {"Pato1", "Pato2"}) {
        auto* duck = s.createObject(name, pond)->addComponent<MovimientoAleatorioLocal>();
        duck->rangoX = 2.0f;
        duck->rangoZ = 1.5f;
        duck->velocidadMovimiento = 0.5f;
    }

    // Viewpoints: the entrance, the garden (the hedge hides the tower), the lookout past the
    // tower (facing away from it) and the interior's entrance hall.
    SceneObject* points = s.createObject("Puntos");
    auto* selector = s.createObject("SelectorPosicion")->addComponent<PositionSelectorMaquetaZarendi>();
    selector->player = rig;
    const std::vector<std::pair<const char*, Vec3>> viewpoints = {
        {"Entrada", Vec3(0, 0, -20)}, {"Jardin", Vec3(12, 0, -20)}, {"Mirador", Vec3(0, 0, 10)},
        {"Vestibulo", Vec3(100, 0, -4)}};
    for (auto& [name, at] : viewpoints) {
        SceneObject* p = s.createObject(name, points);
        p->transform().setPosition(at);
        selector->posiciones.emplace_back(&p->transform());
    }
    auto* whoosh = s.createObject("SonidoTeletransporte")->addComponent<AudioSource>();
    whoosh->playOnAwake = false;
    whoosh->setClip(std::make_shared<AudioClip>("teletransporte", 0.8f));
    selector->onPositionSelected.bind(whoosh, "Play");

    auto exteriorSky = std::make_shared<Material>("cielo_exterior");
    auto* sky = s.createObject("CieloExterior")->addComponent<InteriorMaquetaZarendi>();
    sky->newSkybox = exteriorSky;

    SceneObject* buttons = s.createObject("Botones", nullptr, true);
    button(s, buttons, "Entrada")->onClick.bind(selector, "MoverA", Arg::of(0));
    button(s, buttons, "Jardin")->onClick.bind(selector, "MoverA", Arg::of(1));
    button(s, buttons, "Mirador")->onClick.bind(selector, "MoverA", Arg::of(2));
    Button* enter = button(s, buttons, "Interior");
    enter->onClick.bind(shell.loader, "LoadSceneIndex", Arg::of(0));
    enter->onClick.bind(selector, "MoverA", Arg::of(3));
    Button* leave = button(s, buttons, "Salir");
    leave->onClick.bind(shell.loader, "UnloadSceneIndex", Arg::of(0));
    leave->onClick.bind(sky, "ChangeSkybox", Arg::ofAsset(exteriorSky));
    leave->onClick.bind(selector, "MoverA", Arg::of(0));

    s.createObject("Pantalla")->addComponent<TourScreen>()->labels = {Ref<SceneObject>(canvas)};
}

// The interior: its own sky, and a guide walking the hall (a floor of its own, not joined to
// the plaza's).
void buildInterior(Scene& s) {
    auto* sky = s.createObject("CieloInterior")->addComponent<InteriorMaquetaZarendi>();
    sky->newSkybox = std::make_shared<Material>("cielo_interior");
    auto* hall = s.createObject("Sala")->addComponent<NavMeshSurface>();
    hall->polygons = {rect(95, -5, 105, 5)};
    visitor(s, "Guia", Vec3(100, 0, 0), 1.0f, 3.0f);
}

const char* kSession = R"(# The entrance (the tower's label shows; the street lamp is not part of the model).
at 2.0 click Botones/Mirador
# 3.0: on the lookout past the tower, facing away from it: the label goes.
at 8.0 click Botones/Entrada
# 9.0: back at the entrance: the label again.
at 14.0 click Botones/Jardin
# 15.0: in the garden; the model's hedge hides the tower.
at 20.0 click Botones/Interior
# 21.0: in the hall; the interior loads after the loader's 3 s lead-in, with its own sky.
at 40.0 click Botones/Salir
# 40.0: the outdoor sky at once; 41.0 back at the entrance; the interior unloads after 3 s.
)";

}  // namespace

scenes::Experience scenes::scaleModelExperience() {
    return {
        "scale-model",
        "scale-model tour: wandering visitors, viewpoints, the tower's label and the interior sky",
        [](Runtime& rt) {
            rt.registerScene("MaquetaZarendi", buildExterior);
            rt.registerScene("MaquetaInterior", buildInterior);
        },
        kSession,
        60.0,
        [](Runtime& rt) -> std::string {
            TourScreen* screen = rt.findObjectOfType<TourScreen>();
            if (!screen) return "no tour screen";
            return std::to_string(rt.findObjectsOfType<NavAgent>().size()) + " agents, " +
                   std::to_string(screen->offMeshFrames) + " agent frames off the walkable area";
        },
    };
}
