/*
 * Pins the names, order and access that the dressing components register with the engine's type
 * registry. A handwritten table pairs each type descriptor with its expected field and operation
 * names, and one loop asks the registry helpers for the real lists and compares them. No runtime
 * is started and no component is created, so a failure points to a type's registration and not to
 * its behaviour. A deliberate rename, reorder or change of access in a component has to be
 * repeated in the table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressing/Clean.hpp"
#include "dressing/m0/ApositosCaredon2NextStep.hpp"
#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m0/MyAnimationEventReceiver.hpp"
#include "dressing/m1/AnchorsTypeManager.hpp"
#include "dressing/m1/AnimationController.hpp"
#include "dressing/m1/AnimationManager.hpp"
#include "dressing/m1/ArmAnchor.hpp"
#include "dressing/m1/HandTagManager.hpp"
#include "dressing/m1/HandWashingManager.hpp"
#include "dressing/m1/StepManager.hpp"
#include "dressing/m1/WaterSplash.hpp"
#include "dressing/m1/WetEffect.hpp"
#include "dressing/m2/M2CaredonAP2.hpp"
#include "dressing/m3/MomentCaredonManager.hpp"
#include "dressing/m3/bladeMachine.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "dressing/m6/M6AP2StepSelector.hpp"
#include "dressing/m6/M6CaredonAP2.hpp"
#include "dressing/m7/M7CaredonContinue.hpp"
#include "dressing/m7/SetVideosm7.hpp"
#include "dressing/m7/TapaM7CaredonAP2.hpp"
#include "dressing/m8/GrabFreeTransformerWithFollow.hpp"
#include "dressing/m8/LockPositionOnCollision.hpp"
#include "dressing/m8/positiontest.hpp"
#include "registry_table.hpp"

namespace {

using support::fieldsOf;
using support::operationsOf;
using support::Registered;

// Operation names matter beyond this table: event lists bind to them as text, as in bind(steps,
// "NextSteps"), so renaming an operation breaks such bindings without a compile error.
TEST(DressingRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // Each row holds the type, its fields and its operations, in registered order. The leading +
    // or - is part of the expected string, so a change of access alone fails the row. The mark
    // describes the registration, not C++ access: startPositionPlayer is listed with a minus, yet
    // the moment tests assign it directly. An empty list is a claim too: LockPositionOnCollision
    // must register no fields and no operations, and adding one fails here.
    const std::vector<Registered> table = {
        {ApositosCaredon2NextStep::staticType(), {"+events", "+currentEvent", "+maxEvents"}, {"NextSteps", "SetCurrentStep"}},
        {DocDesactive::staticType(), {"-doc"}, {"Desact"}},
        {ManagerMoment0APCaredon2::staticType(), {"-player", "-humans"}, {"SelectHuman", "DesactHumans", "SetPlayerPosition"}},
        {MyAnimationEventReceiver::staticType(), {"+OnEndAnimation", "+AnimationEvents"}, {"OnAnimationEnd", "AnimationEvent"}},
        {M2CaredonAP2::staticType(),
         {"-startPositionPlayer", "+OnStartMoment"},
         {"StartMoment", "ExitMoment", "EnterMomentCustom", "DocDesact", "SelectCharacter", "ActivateItem"}},
        {MomentCaredonManager::staticType(),
         {"-startPositionPlayer", "-OnStartMoment"},
         {"StartMoment", "ExitMoment", "ExitMomentCustom", "EnterMomentCustom", "DocDesact", "SelectCharacter", "DesactHuman",
          "AutoDestroy"}},
        {M6CaredonAP2::staticType(), {"-startPositionPlayer", "-OnStartMoment"}, {"StartMoment", "ExitMoment"}},
        {M6AP2StepManager::staticType(), {"+M6_1", "+M6_2"}, {"SelectM6_1", "SelectM6_2"}},
        {M6AP2StepSelector::staticType(), {"-M6_1", "-M6_2"}, {"ExitMoment", "EnterMomentCustom", "SelectCharacter"}},
        {M7CaredonContinue::staticType(),
         {"-currentSceneNameCustom", "-nextSceneNameCustomM6_1", "-nextSceneNameCustomM6_2"},
         {"OpenSelection"}},
        {StepManager::staticType(),
         {"-onStartForMoment1", "-onStepComplete", "-onFinishedMoment", "+playerStartPosition", "-animationManager", "-steps",
          "-audioSource", "+currentStepIndex", "-jumpStepCooldown"},
         {"JumpStep", "OnCompleteStep", "StartStepNext", "ExitMoment"}},
        {AnimationManager::staticType(),
         {"-animator", "-animations", "-currentAnimationIndex", "-animationStartDelay", "+onAnimationEnd"},
         {"Start", "PlayNextAnimation", "OnAnimationFinished"}},
        // Its animator and state name come with its initialisation, not from scene data.
        {AnimationController::staticType(), {}, {"Play", "CheckIfFinished"}},
        {ArmAnchor::staticType(), {"+tagEventPairs", "+currentType"}, {"ChangeType", "ActivateCollider"}},
        {AnchorsTypeManager::staticType(), {"+AnchorList"}, {"SetAnchorsType"}},
        {HandTagManager::staticType(), {}, {"ChangeTag"}},
        {HandWashingManager::staticType(),
         {"+DescripcionDelPaso", "+armsAnchor", "+OnAllAnchorsActivated", "+OnAllAnchorsDeactivated", "-isReady",
          "-starOnAwake"},
         {"ActivateAnchors", "CheckAnchorsDeactivation", "OnCompletedWashing", "AutoDesactAnchors"}},
        {WaterSplash::staticType(),
         {"+rayDistance", "+targetObject", "+activateObject", "+onCollision", "+onCollisionExit", "+raycastLayers"},
         {}},
        {WetEffect::staticType(), {"+material", "+initialAlpha", "+summonFactor"}, {"AddValueWet"}},
        {bladeMachine::staticType(), {"-tagToDeactivate"}, {}},
        {SetVideosm7::staticType(), {"-player"}, {"SetVideo", "SetLoopVideoPlayer"}},
        {TapaM7CaredonAP2::staticType(), {"-rotateTransformer", "-triggerAngle", "-onlyOnce", "+OnRotationReached"}, {}},
        {GrabFreeTransformerWithFollow::staticType(), {"-_followTarget"}, {}},
        {LockPositionOnCollision::staticType(), {}, {}},
        {positiontest::staticType(), {"-_interactableView"}, {}},
        {Clean::staticType(), {"-_camera", "-_dirtMaskBase", "-_brush", "-_material"}, {}},
    };
    // The checks are EXPECT, not ASSERT, so one wrong type does not hide the rows after it; the
    // type's name in the message tells which row failed.
    for (const Registered& r : table) {
        // Whole vectors are compared, so a missing, extra or swapped entry fails just like a
        // misspelt one.
        EXPECT_EQ(fieldsOf(r.type), r.fields) << r.type.name;
        // Compared apart from the fields, so one run can report both lists of the same type.
        EXPECT_EQ(operationsOf(r.type), r.operations) << r.type.name;
    }
}

}  // namespace
