/*
 * Finds components for the quiz: a bubble's picture by depth-first search, a panel's window on the
 * object itself, with null when there is none.
 */
#include "bubbles/BubbleQuiz.hpp"

namespace bubbles {

engine::SpriteRenderer* pictureOf(const engine::SceneObject& obj) {
    if (auto* renderer = obj.getComponent<engine::SpriteRenderer>()) return renderer;
    for (const engine::Transform* child : obj.transform().children()) {
        // An inactive child is skipped with its whole branch.
        if (!child->sceneObject().activeSelf()) continue;
        if (auto* renderer = pictureOf(child->sceneObject())) return renderer;
    }
    return nullptr;
}

SettingsWindowsAnimation* windowOn(const engine::Ref<engine::SceneObject>& panel) {
    engine::SceneObject* o = panel.get();
    return o ? o->getComponent<SettingsWindowsAnimation>() : nullptr;
}

}  // namespace bubbles
