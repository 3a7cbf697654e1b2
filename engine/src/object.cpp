#include "engine/ref.hpp"
#include "engine/static.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace engine {

namespace {
std::uint64_t g_objectIds = 0;
std::vector<StaticBase*>& statics() {
    static std::vector<StaticBase*> all;
    return all;
}
}  // namespace

// Every object and component has a liveness block shared with the references to it; the blocks
// come from the object memory, made in the same order as the objects. That memory stays for the
// life of the program: a reference may outlive every runtime.
Object::Object() : life_(std::allocate_shared<Liveness>(pool::Allocator<Liveness>())), id_(++g_objectIds) {
    life_->runtimeSerial = detail::currentRuntimeSerial();
}
Object::~Object() { life_->alive = false; }

StaticBase::StaticBase() { statics().push_back(this); }
StaticBase::~StaticBase() { std::erase(statics(), this); }
void StaticBase::resetAll() {
    for (StaticBase* s : statics()) s->reset();
}

}  // namespace engine
