// Session script lines for the pointer: `at T click <object path>` and `at T hover <object path>`.
#include "engine/ui.hpp"
#include "script.hpp"

namespace {

bool pointer(engine::Runtime& rt, const scenes::ScriptAction& a, std::string& error, bool click) {
    engine::SceneObject* target = rt.findByPath(a.words.at(0));
    if (!target) {
        error = "no object '" + a.words.at(0) + "'";
        return false;
    }
    if (engine::EventSystem* es = engine::EventSystem::current()) {
        if (click) es->click(target);
        else es->pointerEnter(target);
        return true;
    }
    // No event system in the scene: deliver to the object's handlers directly.
    engine::PointerEventData data{nullptr, target};
    for (auto& c : target->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (click) {
            if (auto* h = dynamic_cast<engine::PointerClickHandler*>(c.get()))
                engine::detail::guarded("pointer click", c.get(), [&] { h->onPointerClick(data); });
        } else if (auto* h = dynamic_cast<engine::PointerEnterHandler*>(c.get())) {
            engine::detail::guarded("pointer enter", c.get(), [&] { h->onPointerEnter(data); });
        }
    }
    return true;
}

const bool registered = [] {
    scenes::registerAction("click", 1, [](engine::Runtime& rt, const scenes::ScriptAction& a, std::string& e) {
        return pointer(rt, a, e, true);
    });
    scenes::registerAction("hover", 1, [](engine::Runtime& rt, const scenes::ScriptAction& a, std::string& e) {
        return pointer(rt, a, e, false);
    });
    return true;
}();

}  // namespace
