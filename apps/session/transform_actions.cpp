// Session script lines that turn objects: `at T turn <object path> x y z` sets the object's
// local Euler angles in degrees (as a hand turning a joint would).
#include <charconv>
#include <cmath>
#include <string>

#include "actions.hpp"

namespace session {
namespace {

bool turnAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    engine::SceneObject* obj = rt.findByPath(a.words.at(0));
    if (!obj) {
        error = "no object '" + a.words.at(0) + "'";
        return false;
    }
    engine::Vec3 euler;
    for (int i = 0; i < 3; ++i) {
        const std::string& w = a.words.at(static_cast<std::size_t>(i + 1));
        auto r = std::from_chars(w.data(), w.data() + w.size(), euler[i]);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(euler[i])) {
            error = "bad angle '" + w + "'";
            return false;
        }
    }
    obj->transform().setLocalEulerAngles(euler);
    return true;
}

}  // namespace

void addTransformActions(const AddAction& add) { add("turn", 4, 4, turnAction); }

}  // namespace session
