/*
 * ChangeTag passes its argument straight to setTag on the component's own object.
 */
#include "dressing/m1/HandTagManager.hpp"

void HandTagManager::describe(engine::TypeBuilder<HandTagManager>& b) { b.op("ChangeTag", &HandTagManager::ChangeTag); }

void HandTagManager::ChangeTag(std::string tag) { sceneObject().setTag(tag); }
