/*
 * Compares the engine's type information for seven component types with a hand-written table of
 * expected names. Each row pairs a type's static description with its field and operation lists;
 * fieldsOf and operationsOf bring the live description into the same form, so the check is plain
 * vector equality. The same test then builds four of the components directly, with no runtime or
 * scene, and checks some of their starting values.
 */
#include <gtest/gtest.h>

#include "guidance/LumoraTogglePassthrough.hpp"
#include "shell/ChangeScene.hpp"
#include "showcase/BubbleButton.hpp"
#include "showcase/ManagerPirvel.hpp"
#include "showcase/ManagerPirvelMoment.hpp"
#include "showcase/TransformManager.hpp"
#include "registry_table.hpp"

using namespace engine;

namespace {

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations designers bind.
TEST(ShowcaseRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // A row holds a reference to the TypeInfo, not a copy, so the object behind staticType() has
    // to outlive the table.
    const std::vector<support::Registered> table = {
        {ChangeScene::staticType(), {"+animatorFade"}, {"LoadScene"}},
        {LumoraTogglePassthrough::staticType(),
         {"+virtualEnvironment", "+virtualEnvironmentMini", "+mainCamera", "+passthroughBackgroundColor",
          "-isPassthroughEnabled", "+passthroughManager"},
         {"TogglePassthrough"}},
        {ManagerPirvel::staticType(),
         {"+isActiveHandScanner", "+changeScene", "+interactions3D", "+buttonScanner", "+transformMockup",
          "+uiCanvasConfiguration", "+goBackBubbleTouch", "-areButtonsVisible", "-configurationEnabled", "-clicButton"},
         {"LoadTransformMockup", "ShowButtonScannerOrHide", "SetBool", "interactions3DShow", "ShowFade",
          "ResetSavedPreferences"}},
        {ManagerPirvelMoment1::staticType(),
         {"+selectedPoint", "+pointsReference", "-playerPositionNew", "+moments", "+animators"},
         {"PositionPlayerInPointSelected", "LoadMoment", "UnloadMoment", "ResetGame"}},
        {ManagerPirvelMoment2::staticType(),
         {"+selectedPoint", "+positionPanelReferences", "-positionPanelNew"},
         {"PositionPanelInPointSelected", "goToMainScene"}},
        {TransformManager::staticType(),
         {"+scaleSlider", "+posXSlider", "+posYSlider", "+posZSlider", "+scaleText", "+posXText", "+posYText",
          "+posZText", "+objectToTransform"},
         {"SaveTransformMockup", "LoadTransformMockup"}},
        {BubbleButton::staticType(), {"+touched", "+bubblePopSound", "+effectCorrect", "+spriteImage", "+blow"},
         {"IsActive", "NotActive"}},
    };
    // Vector equality also covers order and length: swapping "+posXSlider" and "+posYSlider" fails
    // although the names are the same. The type name is printed to tell which row failed, and
    // EXPECT lets the remaining rows run.
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
    // No scene data has been applied to these local objects, so the checks see what construction
    // alone leaves in them.
    ManagerPirvel manager;
    EXPECT_TRUE(manager.isActiveHandScanner);
    ManagerPirvelMoment1 point;
    EXPECT_EQ(point.selectedPoint, -1);
    ManagerPirvelMoment2 panel;
    EXPECT_EQ(panel.selectedPoint, -1);
    LumoraTogglePassthrough toggle;
    EXPECT_TRUE(toggle.passthroughOn());
    EXPECT_EQ(toggle.passthroughBackgroundColor, (Color{0.0f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace
