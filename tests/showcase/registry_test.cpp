#include <gtest/gtest.h>

#include "guidance/LumoraTogglePassthrough.hpp"
#include "shell/ChangeScene.hpp"
#include "showcase/BubbleButton.hpp"
#include "showcase/ManagerPirvel.hpp"
#include "showcase/ManagerPirvelMoment.hpp"
#include "showcase/TransformManager.hpp"

using namespace engine;

namespace {

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations designers bind.
TEST(ShowcaseRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    struct Registered {
        const TypeInfo& type;
        std::vector<std::string> fields;
        std::vector<std::string> operations;
    };
    const std::vector<Registered> table = {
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
    for (const Registered& r : table) {
        std::vector<std::string> fields, operations;
        for (const FieldInfo* f : r.type.allFields()) fields.push_back((f->isPublic ? "+" : "-") + f->name);
        for (const OperationInfo& op : r.type.operations) operations.push_back(op.name);
        EXPECT_EQ(fields, r.fields) << r.type.name;
        EXPECT_EQ(operations, r.operations) << r.type.name;
    }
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
