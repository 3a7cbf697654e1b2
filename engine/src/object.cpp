#include "engine/ref.hpp"
#include "engine/static.hpp"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::uint64_t g_objectIds = 0;
std::vector<StaticBase*>& statics() {
    static std::vector<StaticBase*> all;
    return all;
}
}  // namespace

Object::Object() : life_(std::make_shared<Liveness>()), id_(++g_objectIds) {
    life_->runtimeSerial = detail::currentRuntimeSerial();
}
Object::~Object() { life_->alive = false; }

StaticBase::StaticBase() { statics().push_back(this); }
StaticBase::~StaticBase() { std::erase(statics(), this); }
void StaticBase::resetAll() {
    for (StaticBase* s : statics()) s->reset();
}

}  // namespace engine
