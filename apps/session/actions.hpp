#pragma once
// The built-in action kinds beyond call and move, one function per source file; the script's
// table adds them all the first time it is used, so no static initialiser is involved.
#include <functional>
#include <string>

#include "script.hpp"

namespace session {

using AddAction = std::function<void(const std::string& kind, int minWords, int maxWords, ActionHandler handler)>;

void addInputActions(const AddAction& add);      // key, button
void addMouseActions(const AddAction& add);      // mouse
void addTransformActions(const AddAction& add);  // turn
void addPointerActions(const AddAction& add);    // click, hover

}  // namespace session
