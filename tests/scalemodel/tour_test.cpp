// The tour's viewpoints, visibility labels and interior sky.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"
#include "scalemodel/AgenteAleatorio.hpp"
#include "scalemodel/InteriorMaquetaZarendi.hpp"
#include "scalemodel/MovimientoAleatorioLocal.hpp"
#include "scalemodel/ObjectVisibilityHandler.hpp"
#include "scalemodel/PositionSelectorMaquetaZarendi.hpp"

using namespace engine;

namespace {

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations.
TEST(ScaleModelRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // A row holds a type, its field names with their access marks, and its operation names. An
    // empty last list is a check too: it says that the type registers no operations.
    const std::vector<support::Registered> table = {
        {AgenteAleatorio::staticType(), {"+rangoMovimiento", "+tiempoEntreMovimientos", "-agente", "-temporizador"}, {}},
        {MovimientoAleatorioLocal::staticType(),
         {"+rangoX", "+rangoZ", "+velocidadMovimiento", "+velocidadRotacion", "+distanciaMinima", "-destinoLocal",
          "-enMovimiento"},
         {"GenerarNuevoDestino"}},
        {PositionSelectorMaquetaZarendi::staticType(), {"+player", "+posiciones", "+onPositionSelected"}, {"MoverA"}},
        {ObjectVisibilityHandler::staticType(),
         {"+mainCamera", "+targetRenderer", "+obstructionMask", "+worldCanvas", "+lineRenderer", "+lineStartPoint",
          "+lineEndPoint", "+Bubble"},
         {}},
        {InteriorMaquetaZarendi::staticType(), {"-newSkybox"}, {"ChangeSkybox"}},
    };
    // Whole vectors are compared, so a renamed, added, missing or reordered entry fails. The type
    // name in the message tells which row broke.
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
    // These two components are built outside a scene, so the values read below are the ones their
    // construction gives them.
    AgenteAleatorio agent;
    EXPECT_EQ(agent.rangoMovimiento, 10.0f);
    EXPECT_EQ(agent.tiempoEntreMovimientos, 3.0f);
    MovimientoAleatorioLocal local;
    EXPECT_EQ(local.rangoX, 5.0f);
    EXPECT_EQ(local.rangoZ, 5.0f);
    EXPECT_EQ(local.velocidadMovimiento, 2.0f);
    EXPECT_EQ(local.velocidadRotacion, 5.0f);
    EXPECT_EQ(local.distanciaMinima, 0.1f);
}

// ---- viewpoints ------------------------------------------------------------------------------------

class Viewpoints : public support::EngineTest {
protected:
    // Both pointers stay null until build() has run, so a test calls it first.
    PositionSelectorMaquetaZarendi* selector = nullptr;
    SceneObject* player = nullptr;
    int selected = 0;

    // The player starts at heading 30 while the viewpoints face 180, so a move that copied
    // rotation as well as position would show up.
    void build(int viewpoints, bool withPlayer = true) {
        startWith([&](Scene& s) {
            player = s.createObject("XR Rig");
            player->transform().setPosition(Vec3(0, 0, -5));
            player->transform().setEulerAngles(Vec3(0, 30, 0));
            selector = s.createObject("Selector")->addComponent<PositionSelectorMaquetaZarendi>();
            // The player object exists either way; with withPlayer false the selector's field is
            // just left unset.
            if (withPlayer) selector->player = player;
            // Viewpoint i stands at x = 10 * (i + 1): index 0 gives (10, 1, 0) and index 2 gives
            // (30, 1, 0). The tests tell from x which viewpoint was applied.
            for (int i = 0; i < viewpoints; ++i) {
                SceneObject* p = s.createObject("Punto" + std::to_string(i));
                p->transform().setPosition(Vec3(10.0f * (i + 1), 1.0f, 0.0f));
                p->transform().setEulerAngles(Vec3(0, 180, 0));
                selector->posiciones.emplace_back(&p->transform());
            }
            // The listener captures the fixture, so selected counts how often the event was
            // raised, whatever becomes of the move.
            selector->onPositionSelected.addListener([this] { ++selected; });
        });
        frames(1);
    }
};

TEST_F(Viewpoints, ARequestRaisesItsEventsAtOnceAndMovesThePlayerASecondLater) {
    build(1);
    selector->MoverA(0);
    // No frame has run since the call, so the event must have been raised inside MoverA itself.
    EXPECT_EQ(selected, 1);
    // Stopping one frame short of the second and then stepping once pins the move to a single
    // frame: neither earlier nor later passes.
    runFor(1.0 - kFrame);
    EXPECT_EQ(player->transform().position(), Vec3(0, 0, -5));
    frames(1);
    EXPECT_EQ(player->transform().position(), Vec3(10, 1, 0));
    EXPECT_NEAR(player->transform().eulerAngles().y, 30.0f, 1e-3f) << "its heading is kept";
    EXPECT_EQ(countLog("Jugador movido a posición: 0", log::Level::Info), 1);
}

TEST_F(Viewpoints, AnIndexOutsideTheListWarnsASecondLaterAndMovesNothing) {
    // With three viewpoints the valid indices are 0 to 2, so -1 and 3 are the nearest values
    // outside on either side.
    for (int index : {-1, 3}) {
        // Both passes expect no warning before the second is up and one after it, so the second
        // index needs a fresh run. Resetting first destroys the old runtime before the new one is
        // constructed; assigning directly would have both alive for a moment.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        // The counter belongs to the fixture, not to the runtime, so it would carry the first
        // pass's event into the second.
        selected = 0;
        build(3);
        selector->MoverA(index);
        // The event is raised even for an index that will be refused, because the range is
        // reported on only when the delay ends.
        EXPECT_EQ(selected, 1) << index;
        runFor(1.0 - kFrame);
        EXPECT_EQ(countLog("Índice fuera de rango."), 0);
        frames(1);
        EXPECT_EQ(countLog("Índice fuera de rango.", log::Level::Warning), 1) << index;
        EXPECT_EQ(player->transform().position(), Vec3(0, 0, -5));
    }
}

TEST_F(Viewpoints, WithoutAPlayerTheRequestWarns) {
    build(2, false);
    selector->MoverA(1);
    runFor(1.0);
    EXPECT_EQ(countLog("No se ha asignado el objeto player.", log::Level::Warning), 1);
    EXPECT_EQ(selected, 1);
}

TEST_F(Viewpoints, EveryRequestMovesOnItsOwnAndAMissingViewpointIsSkipped) {
    build(3);
    // Two delays overlap here. The request for 2 is made at 0 s and lands at 1.0 s; the request
    // for 0 is made at 0.5 s and lands at 1.5 s. The later one neither cancels nor restarts the
    // earlier.
    selector->MoverA(2);
    runFor(0.5);
    selector->MoverA(0);
    EXPECT_EQ(selected, 2);
    runFor(0.5);
    EXPECT_EQ(player->transform().position(), Vec3(30, 1, 0));
    runFor(0.5);
    EXPECT_EQ(player->transform().position(), Vec3(10, 1, 0)) << "the later call's viewpoint last";
    const std::vector<std::string> moves = {"Jugador movido a posición: 2", "Jugador movido a posición: 0"};
    EXPECT_EQ(logTexts(log::Level::Info, true), moves);

    // Destroying the object leaves its entry in posiciones, so index 1 is still within the list
    // but has nothing behind it. A move there would have put the player at x = 20.
    rt().destroy(&rt().find("Punto1")->transform().sceneObject());
    frames(1);
    selector->MoverA(1);
    runFor(1.0);
    EXPECT_EQ(player->transform().position(), Vec3(10, 1, 0));
    EXPECT_EQ(countLog("Jugador movido a posición: 1"), 0);
}

TEST_F(Viewpoints, DeactivatingTheSelectorDropsThePendingMove) {
    build(1);
    selector->MoverA(0);
    runFor(0.5);
    selector->sceneObject().setActive(false);
    // The move was due half a second after the deactivation; two seconds leave ample room for it
    // to appear if it were still pending.
    runFor(2.0);
    EXPECT_EQ(player->transform().position(), Vec3(0, 0, -5));
    EXPECT_EQ(countLogContaining("Jugador movido"), 0);
}

// ---- visibility labels -----------------------------------------------------------------------------

class Labels : public support::EngineTest {
protected:
    static constexpr int kWallLayer = 8;
    static constexpr int kOtherLayer = 9;

    // build() fills these; the tests then alter the scene through them and run a frame before
    // looking at the result.
    ObjectVisibilityHandler* handler = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* target = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* marker = nullptr;
    LineRenderer* line = nullptr;
    Transform* start = nullptr;
    Transform* end = nullptr;

    // The viewer at the origin looking along +Z, the labelled part (a 1 x 1 x 1 box) 10 ahead.
    void build() {
        startWith([&](Scene& s) {
            camera = s.createObject("Main Camera");
            camera->setTag("MainCamera");
            auto* cam = camera->addComponent<Camera>();
            target = s.createObject("Edificio");
            target->transform().setPosition(Vec3(0, 0, 10));
            auto mesh = std::make_shared<Mesh>();
            mesh->bounds = Bounds(Vec3(0.0f), Vec3(1.0f));
            target->addComponent<MeshFilter>()->setSharedMesh(mesh);
            auto* renderer = target->addComponent<Renderer>();
            SceneObject* label = s.createObject("Etiqueta");
            canvas = s.createObject("Canvas", label);
            canvas->addComponent<Canvas>();
            line = s.createObject("Linea", label)->addComponent<LineRenderer>();
            marker = s.createObject("Marcador", label);
            start = &s.createObject("Inicio")->transform();
            start->setPosition(Vec3(0, 0.5f, 10));
            end = &s.createObject("Fin")->transform();
            end->setPosition(Vec3(0, 2, 10));
            // The handler sits on the parent, while the canvas, line and marker it switches are
            // children. Hiding them therefore leaves the handler's own object active, able to show
            // them again.
            handler = label->addComponent<ObjectVisibilityHandler>();
            handler->mainCamera = cam;
            handler->targetRenderer = renderer;
            // The mask has one bit per layer: 1 << 8 is 256, while layer 9 would be 512 and is not
            // included.
            handler->obstructionMask = 1 << kWallLayer;
            handler->worldCanvas = canvas->getComponent<Canvas>();
            handler->lineRenderer = line;
            handler->lineStartPoint = start;
            handler->lineEndPoint = end;
            handler->Bubble = marker;
        });
        frames(1);
    }
    // By default the wall stands halfway between the camera at z = 0 and the part at z = 10, and
    // at 4 x 4 it covers the line between them.
    SceneObject* wall(int layer, Vec3 at = Vec3(0, 0, 5)) {
        SceneObject* w = rt().activeScene()->createObject("Muro");
        w->setLayer(layer);
        w->transform().setPosition(at);
        w->addComponent<BoxCollider>()->size = Vec3(4, 4, 0.2f);
        return w;
    }
    // The line is switched by its component's enabled flag, the other two by their objects' active
    // flag. The three must agree, so the canvas's state can stand for all of them.
    bool shown() const {
        const bool c = canvas->activeSelf(), l = line->enabled(), m = marker->activeSelf();
        EXPECT_TRUE(c == l && l == m) << "canvas, line and marker go together";
        return c;
    }
};

TEST_F(Labels, InViewAndUnobstructedTheLabelShowsWithItsLineOnTheAnchors) {
    build();
    EXPECT_TRUE(shown());
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_FLOAT_EQ(line->startWidth, 0.02f);
    EXPECT_FLOAT_EQ(line->endWidth, 0.02f);
    EXPECT_EQ(line->getPosition(0), Vec3(0, 0.5f, 10));
    EXPECT_EQ(line->getPosition(1), Vec3(0, 2, 10));
    end->setPosition(Vec3(1, 3, 10));
    frames(1);
    EXPECT_EQ(line->getPosition(1), Vec3(1, 3, 10)) << "the ends follow moving anchors";
}

TEST_F(Labels, BehindTheCameraOrOutOfViewTheLabelHides) {
    build();
    // The part lies along +Z, so a turn of 180 degrees puts it directly behind the camera and 90
    // puts it off to the side.
    camera->transform().setEulerAngles(Vec3(0, 180, 0));
    frames(1);
    EXPECT_FALSE(shown());
    camera->transform().setEulerAngles(Vec3(0, 90, 0));
    frames(1);
    EXPECT_FALSE(shown());
    camera->transform().setEulerAngles(Vec3(0, 0, 0));
    frames(1);
    EXPECT_TRUE(shown()) << "no hysteresis: back at once";
}

TEST_F(Labels, OnlyObstructionsOnTheMaskedLayersHideTheLabel) {
    build();
    // One wall is reused throughout, so between steps just its layer, position or active state
    // differs. Each change needs a frame before the label reflects it.
    SceneObject* w = wall(kOtherLayer);
    frames(1);
    EXPECT_TRUE(shown()) << "a wall outside the mask";
    w->setLayer(kWallLayer);
    frames(1);
    EXPECT_FALSE(shown()) << "the same wall on a masked layer";
    // At z = 20 the wall is still on the masked layer and in the line of sight, but beyond the
    // part, so distance has to count as well as layer.
    w->transform().setPosition(Vec3(0, 0, 20));
    frames(1);
    EXPECT_TRUE(shown()) << "moved behind the part";
    w->transform().setPosition(Vec3(0, 0, 5));
    frames(1);
    EXPECT_FALSE(shown());
    w->setActive(false);
    frames(1);
    EXPECT_TRUE(shown());
}

TEST_F(Labels, TheTargetsOwnColliderNeverHidesItsLabel) {
    build();
    // Putting the part on the masked layer makes its collider eligible as an obstruction, so the
    // mask cannot be what spares it.
    target->setLayer(kWallLayer);
    target->addComponent<BoxCollider>();
    frames(1);
    EXPECT_TRUE(shown());
}

TEST_F(Labels, WithoutACameraOrTargetTheLabelStaysHidden) {
    build();
    handler->targetRenderer = nullptr;
    // Three frames with a single message show that the missing reference is logged once, not again
    // every frame.
    frames(3);
    EXPECT_FALSE(shown());
    EXPECT_EQ(countLogContaining("no camera or target renderer", log::Level::Debug), 1);
}

// ---- interior sky ----------------------------------------------------------------------------------

class InteriorSky : public support::EngineTest {};

TEST_F(InteriorSky, TheSkyIsReplacedAtStartAndOnRequestAndAnAbsentOneIsIgnored) {
    auto interior = std::make_shared<Material>();
    auto night = std::make_shared<Material>();
    InteriorMaquetaZarendi* sky = nullptr;
    startWith([&](Scene& s) {
        sky = s.createObject("Interior")->addComponent<InteriorMaquetaZarendi>();
        sky->newSkybox = interior;
    });
    RenderSettings& settings = RenderSettings::current();
    // The refresh count is compared with this baseline, taken before the component's first frame,
    // so earlier refreshes do not matter.
    const int before = settings.environmentUpdates();
    frames(1);
    EXPECT_EQ(settings.skybox, interior);
    EXPECT_EQ(settings.environmentUpdates(), before + 1);
    // No frame runs between this call and the checks: the sky and its refresh must both happen
    // within the call.
    sky->ChangeSkybox(night);
    EXPECT_EQ(settings.skybox, night);
    EXPECT_EQ(settings.environmentUpdates(), before + 2);
    EXPECT_EQ(sky->newSkybox, interior) << "the argument is not stored";
    // A null request must leave the night sky in place and also skip the refresh, hence the count
    // still at two.
    sky->ChangeSkybox(nullptr);
    EXPECT_EQ(settings.skybox, night);
    EXPECT_EQ(settings.environmentUpdates(), before + 2);
}

TEST_F(InteriorSky, WithoutAMaterialAtStartNothingChanges) {
    auto outdoor = std::make_shared<Material>();
    startWith([&](Scene& s) { s.createObject("Interior")->addComponent<InteriorMaquetaZarendi>(); });
    // The outdoor sky is set before the first frame, so it is already there when the component
    // starts and would be lost if an empty newSkybox were applied.
    RenderSettings::current().skybox = outdoor;
    const int before = RenderSettings::current().environmentUpdates();
    frames(1);
    EXPECT_EQ(RenderSettings::current().skybox, outdoor);
    EXPECT_EQ(RenderSettings::current().environmentUpdates(), before);
}

}  // namespace
