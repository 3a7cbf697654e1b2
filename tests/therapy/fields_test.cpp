/*
 * Pins down what the therapy types expose by name and how references behave when an object is
 * copied. The first half is one table walked by a loop that compares each type's field and
 * operation lists with literal ones. The second half builds an object with two components, one
 * pointing at the other and both at a child, instantiates it and follows the references in the
 * copy. The names matter at run time, because event bindings look up an operation such as NextStep
 * by its string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render.hpp"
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
#include "therapy_support.hpp"
#include "registry_table.hpp"

namespace {

using support::fieldsOf;
using support::operationsOf;
using support::Registered;

TEST(TherapyRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // Both lists are compared as whole vectors, so a field that is added, dropped, renamed or
    // moved fails here, and so does a + that turns into a -. An empty {} expects the type to list
    // nothing of that kind.
    const std::vector<Registered> table = {
        {ExperienceStepsManager::staticType(),
         {"+steps", "+currentStepIndex", "+autoStart"},
         {"NextStep", "PreviousStep", "ResetSteps", "SetCurrentStep", "Reload"}},
        {MedicalCriteriesBehaviour::staticType(),
         {"+steps", "+autoStart", "+delayBetweenSteps", "-audioSource"},
         {"ActivateNext", "DeactivatePrevious", "ResetAll", "StartAutoActivate", "StopAutoActivate"}},
        {TransformConditionChecker::staticType(), {"+conditions"}, {}},
        {RotationLimitHingeWatcher::staticType(), {"+hinge", "+onMinLimitReached", "+onMaxLimitReached", "+tolerance"}, {}},
        {YConection::staticType(),
         {"-conditionOne", "-conditionTwo", "+onConditionMet"},
         {"SetConditionOne", "SetConditionTwo", "CheckConditions"}},
        {TimeLapse::staticType(),
         {"+directionalLight", "+dayDuration", "+maxDays", "+dayCounterText", "+onTimeLapseStart", "+onTimeLapseEnd"},
         {}},
        {MeshSticker::staticType(), {"+target", "+layerMask", "+rayDistance", "+rayDirection", "+offset"}, {"ApplySticker"}},
        {StickerProjector::staticType(), {"+targetSphere", "+stickerMaterial", "+stickRadius", "+deformStrength"}, {}},
        {EmissionToggle::staticType(), {"-targetRenderer", "-materialIndex"}, {"EnableEmission", "DisableEmission"}},
        {ChangeMaterialByIndex::staticType(), {"+newMaterial", "+materialIndex"}, {"ChangeByIndex"}},
        {ObjectFollow::staticType(), {"-targetObject", "-referenceObject", "-perFrame"}, {"FollowNow"}},
        {PlayAudioClip::staticType(), {}, {"PlayClip"}},
        {DestroyObject::staticType(), {"-onDestroy"}, {"DestroyThisObject"}},
    };
    for (const Registered& r : table) {
        EXPECT_EQ(fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(operationsOf(r.type), r.operations) << r.type.name;
    }
}

class TherapyCopies : public therapytest::TherapyTest {};

// A copied object's lists and references point into the copy.
TEST_F(TherapyCopies, CopiesRemapStepListsAndCriteriaIntoTheCopy) {
    engine::SceneObject* original = nullptr;
    startWith([&](engine::Scene& s) {
        original = s.createObject("Tratamiento");
        engine::SceneObject* card = s.createObject("Tarjeta", original);
        auto* steps = original->addComponent<ExperienceStepsManager>();
        // With auto start on, entering step 0 would raise its list and switch the card off.
        steps->autoStart = false;
        steps->steps.resize(1);
        // This binding refers to an object, while the one on onActivate below refers to a
        // component; the test needs one of each kind.
        steps->steps[0].stepEvents.bind(card, "SetActive", engine::Arg::of(false));
        auto* criteria = original->addComponent<MedicalCriteriesBehaviour>();
        criteria->steps.push_back({card, {}});
        criteria->steps[0].onActivate.bind(steps, "NextStep");
    });
    // The card is a child of the original, so it is copied along with it and the references have a
    // counterpart to move to.
    engine::SceneObject* copy = rt().instantiate(*original);
    engine::SceneObject* copiedCard = copy->findChild("Tarjeta");
    auto* steps = copy->getComponent<ExperienceStepsManager>();
    auto* criteria = copy->getComponent<MedicalCriteriesBehaviour>();
    EXPECT_EQ(steps->steps[0].stepEvents.bindings()[0].object.get(), copiedCard);
    EXPECT_EQ(criteria->steps[0].stepObject.get(), copiedCard);
    // If this still led to the original's manager, activating the criterion on the copy would
    // advance the original's steps.
    EXPECT_EQ(criteria->steps[0].onActivate.bindings()[0].component.get(), steps);
}

}  // namespace
