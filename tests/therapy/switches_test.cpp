/*
 * Exercises the small scene actions: emission and material switching, pose following, clip
 * playback and delayed destruction. Tests build a scene through fresh, run a frame so the
 * components start, call the operation and then look at the renderer, transform, audio source or
 * log. The material tests give two renderers the same pair of shared materials, so a change that
 * leaks out of one renderer's own copy shows up on the other. Table cases each get their own
 * runtime, while the log carries over and is cleared where messages are counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "therapy/ChangeMaterialByIndex.hpp"
#include "therapy/DestroyObject.hpp"
#include "therapy/EmissionToggle.hpp"
#include "therapy/ObjectFollow.hpp"
#include "therapy/PlayAudioClip.hpp"
#include "therapy_support.hpp"

using namespace engine;

namespace {

class Switches : public therapytest::TherapyTest {
protected:
    // Each test gets new materials, but the cases of one loop share them, so a change written to a
    // shared material in one case would still be visible in the next.
    Asset<Material> skin = std::make_shared<Material>("Piel");
    Asset<Material> glow = std::make_shared<Material>("Brillo");
    Renderer* arm = nullptr;
    Renderer* otherArm = nullptr;  // shares both materials with arm

    void scenery(Scene& s) {
        arm = s.createObject("Brazo")->addComponent<Renderer>();
        arm->setSharedMaterials({skin, glow});
        otherArm = s.createObject("OtroBrazo")->addComponent<Renderer>();
        otherArm->setSharedMaterials({skin, glow});
    }
    static bool glowing(const Asset<Material>& m) { return m->isKeywordEnabled(EmissionToggle::kEmissionKeyword); }
};

TEST_F(Switches, EmissionSwitchesTheRenderersOwnMaterialOnly) {
    EmissionToggle* toggle = nullptr;
    fresh([&](Scene& s) {
        scenery(s);
        toggle = arm->sceneObject().addComponent<EmissionToggle>();
        toggle->materialIndex = 1;
    });
    frames(1);
    toggle->EnableEmission();
    // Enabling twice and then disabling once must end with the emission off, so the calls are not
    // counted against each other.
    toggle->EnableEmission();
    EXPECT_TRUE(glowing(arm->sharedMaterials()[1]));
    // Compares pointers: the slot must now hold a different material from the shared one. The
    // check on glow that follows shows the keyword went to that copy alone.
    EXPECT_NE(arm->sharedMaterials()[1], glow) << "the renderer's own copy";
    EXPECT_FALSE(glowing(glow));
    EXPECT_FALSE(glowing(otherArm->sharedMaterials()[1]));
    EXPECT_FALSE(glowing(arm->sharedMaterials()[0]));
    toggle->DisableEmission();
    EXPECT_FALSE(glowing(arm->sharedMaterials()[1]));
}

TEST_F(Switches, EmissionOnARendererSetInTheScene) {
    EmissionToggle* toggle = nullptr;
    fresh([&](Scene& s) {
        scenery(s);
        // This object has no renderer of its own, so the toggle has to work through
        // targetRenderer. The index is left at its default, and the check below expects slot 0.
        toggle = s.createObject("Interruptor")->addComponent<EmissionToggle>();
        toggle->targetRenderer = otherArm;
    });
    frames(1);
    toggle->EnableEmission();
    EXPECT_TRUE(glowing(otherArm->sharedMaterials()[0]));
    EXPECT_FALSE(glowing(skin));
}

TEST_F(Switches, EmissionWithABadSlotOrNoRendererChangesNothing) {
    struct Case {
        const char* what;
        int index;
        bool renderer;
        bool error;
    };
    // With two materials the valid slots are 0 and 1, so 2 and -1 test the first value past each
    // end. A missing renderer is expected to stay silent, unlike a bad slot.
    for (const Case& c : {Case{"slot 2 of two", 2, true, true}, Case{"slot -1", -1, true, true},
                          Case{"no renderer", 0, false, false}}) {
        SCOPED_TRACE(c.what);
        clearLog();
        EmissionToggle* toggle = nullptr;
        fresh([&](Scene& s) {
            scenery(s);
            SceneObject* o = c.renderer ? &arm->sceneObject() : s.createObject("Suelto");
            toggle = o->addComponent<EmissionToggle>();
            toggle->materialIndex = c.index;
        });
        frames(1);
        // Counted before any operation is called, so the report has to come from the component's
        // start rather than from EnableEmission.
        EXPECT_EQ(countLog("❌ El índice de material es inválido en " + toggle->sceneObject().name(), log::Level::Error),
                  c.error ? 1 : 0);
        toggle->EnableEmission();
        for (const Asset<Material>& m : arm->sharedMaterials()) EXPECT_FALSE(glowing(m));
        // Asking for the renderer's own material replaces the shared pointer, so finding skin
        // still in place shows the index was rejected before any copy was taken.
        EXPECT_EQ(arm->sharedMaterials()[0], skin) << "no copy was made";
        // No result is compared after this call; it has to return normally for a bad slot and for
        // a missing renderer.
        toggle->DisableEmission();
    }
}

TEST_F(Switches, MaterialSlotIsReplacedOrTheBadIndexIsReported) {
    auto red = std::make_shared<Material>("Rojo");
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        ChangeMaterialByIndex* change = nullptr;
        fresh([&](Scene& s) {
            scenery(s);
            change = arm->sceneObject().addComponent<ChangeMaterialByIndex>();
            change->newMaterial = red;
            change->materialIndex = index;
        });
        frames(1);
        change->ChangeByIndex();
        std::vector<Asset<Material>> want{skin, glow};
        // For index 0 the expected list is {red, glow} and for index 1 {skin, red}: one slot
        // changes and the other keeps the very same shared material.
        want[static_cast<std::size_t>(index)] = red;
        EXPECT_EQ(arm->sharedMaterials(), want);
        EXPECT_EQ(otherArm->sharedMaterials(), (std::vector<Asset<Material>>{skin, glow}));
    }
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        clearLog();
        ChangeMaterialByIndex* change = nullptr;
        fresh([&](Scene& s) {
            scenery(s);
            change = arm->sceneObject().addComponent<ChangeMaterialByIndex>();
            change->newMaterial = red;
            change->materialIndex = index;
        });
        frames(1);
        change->ChangeByIndex();
        EXPECT_EQ(countLog("The index is out of range of the materials array.", log::Level::Warning), 1);
        EXPECT_EQ(arm->sharedMaterials(), (std::vector<Asset<Material>>{skin, glow}));
        // The index is still out of range here, so the silence expected below means a missing
        // material is checked before the index.
        change->newMaterial = nullptr;
        clearLog();
        change->ChangeByIndex();
        EXPECT_TRUE(logTexts(log::Level::Warning).empty()) << "no new material: silent";
    }
}

TEST_F(Switches, FollowCopiesTheWorldPoseEachFrameOrOnlyOnRequest) {
    ObjectFollow* follow = nullptr;
    Transform* hand = nullptr;
    Transform* glove = nullptr;
    fresh([&](Scene& s) {
        // The parent's offset and scale make the glove's local pose differ from its world pose. To
        // stand at world (1, 2, 3) it needs the local position (-1, 1, 1.5); copying the hand's
        // local values instead would put it at (5, 4, 6).
        SceneObject* holder = s.createObject("Soporte");
        holder->transform().setPosition(Vec3(3, 0, 0));
        holder->transform().setLocalScale(Vec3(2.0f));
        glove = &s.createObject("Guante", holder)->transform();
        hand = &s.createObject("Mano")->transform();
        follow = s.createObject("Seguir")->addComponent<ObjectFollow>();
        follow->targetObject = glove;
        follow->referenceObject = hand;
    });
    const Quat turn = math::fromEuler(Vec3(10, 20, 30));
    hand->setPosition(Vec3(1, 2, 3));
    hand->setRotation(turn);
    frames(1);
    EXPECT_LT(glm::length(glove->position() - Vec3(1, 2, 3)), 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(glove->rotation(), turn)), 1.0f - 1e-6f);

    follow->perFrame = false;
    hand->setPosition(Vec3(-4, 0, 0));
    frames(2);
    EXPECT_LT(glm::length(glove->position() - Vec3(1, 2, 3)), 1e-5f) << "stays until asked";
    follow->FollowNow();
    EXPECT_LT(glm::length(glove->position() - Vec3(-4, 0, 0)), 1e-5f);

    // With no reference, neither the per-frame path nor an explicit request may move the glove; it
    // keeps its last pose.
    follow->referenceObject = nullptr;
    follow->perFrame = true;
    frames(1);
    follow->FollowNow();
    EXPECT_LT(glm::length(glove->position() - Vec3(-4, 0, 0)), 1e-5f);
}

TEST_F(Switches, TwoQuickClipsPlayTogether) {
    AudioSource* source = nullptr;
    PlayAudioClip* player = nullptr;
    fresh([&](Scene& s) {
        SceneObject* o = s.createObject("Altavoz");
        source = o->addComponent<AudioSource>();
        // Keeps the source from starting by itself, so what it plays comes from PlayClip.
        source->playOnAwake = false;
        player = o->addComponent<PlayAudioClip>();
    });
    frames(1);
    player->PlayClip(std::make_shared<AudioClip>("pitido", 1.0f));
    player->PlayClip(std::make_shared<AudioClip>("aviso", 1.0f));
    // No frame passes between the two calls, so both one-second clips are still playing. Had the
    // second replaced the first, the count would be 1.
    EXPECT_EQ(source->playingOneShots(), 2);
    ASSERT_EQ(source->history().size(), 2u);
    EXPECT_EQ(source->history()[1].clip, "aviso");

    // Bound in a scene: the clip is the binding's asset.
    EventList<> button;
    // The bind result is asserted first, because an operation name or argument that did not match
    // would leave raise with nothing to call.
    ASSERT_TRUE(button.bind(player, "PlayClip", Arg::ofAsset(std::make_shared<AudioClip>("boton", 0.2f))));
    button.raise();
    EXPECT_EQ(source->history().back().clip, "boton");
}

TEST_F(Switches, PlayClipWithoutAnAudioSourceIsSkipped) {
    PlayAudioClip* player = nullptr;
    fresh([&](Scene& s) { player = s.createObject("Mudo")->addComponent<PlayAudioClip>(); });
    frames(1);
    player->PlayClip(std::make_shared<AudioClip>("pitido", 1.0f));
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Switches, DestroyRaisesItsListAndRemovesTheObjectATenthOfASecondLater) {
    DestroyObject* destroyer = nullptr;
    int raised = 0;
    fresh([&](Scene& s) {
        destroyer = s.createObject("Vendaje")->addComponent<DestroyObject>();
        destroyer->onDestroy.addListener([&] { ++raised; });
    });
    frames(1);
    // The Ref becomes empty when the object is destroyed, which is what ends the loop below;
    // destroyer itself must not be used after that.
    Ref<SceneObject> object(&destroyer->sceneObject());
    const double calledAt = rt().time();
    destroyer->DestroyThisObject();
    // Half the delay passes before the second call. If that call restarted the countdown, the
    // removal would come near 0.15 seconds instead of 0.1.
    runFor(0.05);
    destroyer->DestroyThisObject();  // again within the tenth: raised again, the first removal stands
    EXPECT_EQ(raised, 2);
    while (object) {
        EXPECT_TRUE(object->activeInHierarchy());
        frames(1);
    }
    // Removal happens on a frame, so it may come up to one frame late. The next check rules out an
    // early removal, apart from rounding in the summed frame times.
    EXPECT_NEAR(rt().time() - calledAt, 0.1, kFrame);
    EXPECT_GE(rt().time() - calledAt, 0.1 - 1e-6);
}

TEST_F(Switches, ADestroyListThatAsksAgainIsRefused) {
    DestroyObject* destroyer = nullptr;
    int raised = 0;
    fresh([&](Scene& s) {
        destroyer = s.createObject("Vendaje")->addComponent<DestroyObject>();
        destroyer->onDestroy.addListener([&] { ++raised; });
        // The list calls the operation that is raising it. Without the refusal this would recurse
        // without end; with it, the listener runs once and one warning is logged.
        destroyer->onDestroy.bind(destroyer, "DestroyThisObject");
    });
    frames(1);
    destroyer->DestroyThisObject();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(countLogContaining("DestroyThisObject ignored", log::Level::Warning), 1);
}

}  // namespace
