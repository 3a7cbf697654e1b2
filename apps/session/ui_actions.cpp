// Session script lines for the pointer: `at T click <object path>` and `at T hover <object path>`.
#include "engine/ui.hpp"
#include "actions.hpp"

namespace {

bool pointer(engine::Runtime& rt, const session::ScriptAction& a, std::string& error, bool click) {
    engine::SceneObject* target = rt.findByPath(a.words.at(0));
    if (!target) {
        error = "no object '" + a.words.at(0) + "'";
        return false;
    }
    if (click) engine::sendPointerClick(target);
    else engine::sendPointerEnter(target);
    return true;
}

}  // namespace

void session::addPointerActions(const AddAction& add) {
    add("click", 1, 1, [](engine::Runtime& rt, const session::ScriptAction& a, std::string& e) {
        return pointer(rt, a, e, true);
    });
    add("hover", 1, 1, [](engine::Runtime& rt, const session::ScriptAction& a, std::string& e) {
        return pointer(rt, a, e, false);
    });
}
