// Objects: creation, copies (instantiate), destruction and lookups.
#include "runtime_internal.hpp"

#include <array>
#include <cmath>
#include <memory_resource>

namespace engine {

// The object is owned by objects_, and a slot that releaseObject left free is used before the list
// grows: with five slots in the list and slot 2 free, the object gets 2, not 5. It has no parent
// and no scene yet, so the caller has to link it.
SceneObject* Runtime::newObject(const std::string& name, bool rect) {
    auto o = std::make_unique<SceneObject>(*this, name, rect);
    // Taken before the moves below, which leave o empty.
    SceneObject* raw = o.get();
    if (freeObjectSlots_.empty()) {
        raw->slot_ = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back(std::move(o));
    } else {
        raw->slot_ = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
        objects_[raw->slot_] = std::move(o);
    }
    orderDirty_ = true;
    return raw;
}

// The scene comes from the parent, or is the active one for a root. If that yields null, an
// "Untitled" scene is made, counted as loaded and made active, since there must be a scene to
// create the object in.
SceneObject* Runtime::createObject(const std::string& name, SceneObject* parent, bool rectTransform) {
    Scene* s = parent ? parent->scene() : active_;
    if (!s) {
        s = makeScene("Untitled");
        s->loaded_ = true;
        loaded_.push_back(s);
        active_ = s;
    }
    return s->createObject(name, parent, rectTransform);
}

SceneObject* Runtime::createPrefab(const std::string& name, SceneObject* parent) {
    return prefabs_->createObject(name, parent);
}

// Source → copy, for the objects and components of a copied tree; looked up by binary search
// once the copy is made, so that copying allocates per tree rather than per entry.
class CopyMap : public Remap {
public:
    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> pairs;  // in copy order
    std::vector<std::pair<const Component*, Component*>> sorted;
    // Call this after copyTree has added its last entry and before the first lookup, because the
    // binary search needs sorted lists. pairs itself stays unsorted: instantiate copies fields in
    // that order.
    void seal() {
        std::sort(objects.begin(), objects.end());
        sorted = pairs;
        std::sort(sorted.begin(), sorted.end());
    }
    SceneObject* object(SceneObject* src) const override { return lookup(objects, src); }
    Component* component(Component* src) const override { return lookup(sorted, src); }

private:
    // Gives null for a key that is not in the list, which is how a source outside the copied tree
    // is told apart from one that was copied.
    template <class K, class V>
    static V* lookup(const std::vector<std::pair<const K*, V*>>& list, const K* key) {
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const auto& e, const K* k) { return std::less<const K*>()(e.first, k); });
        // lower_bound stops at the first entry not less than the key, which may be another source,
        // hence the equality check.
        return it != list.end() && it->first == key ? it->second : nullptr;
    }
};

// Builds the bare tree, parents before children, and records each source with its copy in the map.
// Field values are left to instantiate, since a field may refer to a part of the tree that has no
// copy yet. The topmost copy is linked to neither a parent nor a scene here.
SceneObject* Runtime::copyTree(const SceneObject& src, SceneObject* parentCopy, CopyMap& map, bool root) {
    SceneObject* o = newObject(root ? src.name() + "(Clone)" : src.name(),
                               dynamic_cast<const RectTransform*>(src.transform_) != nullptr);
    if (parentCopy) {
        o->transform_->parent_ = parentCopy->transform_;
        parentCopy->transform_->children_.push_back(o->transform_);
    }
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_->localPos_ = src.transform_->localPos_;
    o->transform_->localRot_ = src.transform_->localRot_;
    o->transform_->localScale_ = src.transform_->localScale_;
    map.objects.emplace_back(&src, o);
    // The transform came with newObject, so it is only paired here and skipped in the component
    // loop; its fields are still copied through the pair.
    map.pairs.emplace_back(src.transform_, o->transform_);
    o->components_.reserve(src.components_.size());
    o->transform_->children_.reserve(src.transform_->children_.size());
    for (auto& c : src.components_) {
        if (c.get() == src.transform_) continue;
        const TypeInfo& t = c->type();
        // A type without a factory cannot be made anew. It gets no pair, so a lookup of such a
        // component gives null.
        if (!t.factory) continue;
        auto copy = t.factory();
        // Set before attach, so that attaching already sees the final state of the flag.
        copy->enabled_ = c->enabled_;
        Component* raw = copy.get();
        o->attach(std::move(copy));
        map.pairs.emplace_back(c.get(), raw);
    }
    // The new tree is linked under its parent only after this walk, so a template can be copied
    // beneath itself without the walk meeting its own copy.
    for (Transform* child : src.transform_->children_) copyTree(child->sceneObject(), o, map, false);
    return o;
}

// Works in two passes: copyTree makes the whole tree, then the fields are copied through the
// sealed map, so references within the template can point at the matching copies. Waking is held
// back until the fields, the links and the pose are in place. Returns null when the template is
// already destroyed.
SceneObject* Runtime::instantiate(const SceneObject& tmpl, std::optional<Vec3> position, std::optional<Quat> rotation,
                                  SceneObject* parent) {
    if (!tmpl.alive()) {
        log::engineWrite(log::Level::Error, "The object to instantiate is gone");
        return nullptr;
    }
    ++suppressWake_;
    CopyMap map;
    SceneObject* copy = copyTree(tmpl, nullptr, map, true);
    map.seal();
    for (auto& [src, dst] : map.pairs)
        for (const FieldInfo* f : src->type().allFields())
            guarded("field copy", dst, [&] { f->copy(*dst, *src, map); });
    Transform& t = *copy->transform_;
    if (parent) {
        t.parent_ = parent->transform_;
        parent->transform_->children_.push_back(&t);
    } else {
        Scene* s = active_;
        if (!s) {
            s = makeScene("Untitled");
            s->loaded_ = true;
            loaded_.push_back(s);
            active_ = s;
        }
        copy->rootScene_ = s;
        s->roots_.push_back(copy);
        // A copy without a parent takes over the template's world pose. A template at local x = 1
        // under an unrotated, unscaled parent at x = 10 gives a root at 11; copied under a given
        // parent instead, it keeps the local 1.
        t.localPos_ = tmpl.transform_->position();
        t.localRot_ = tmpl.transform_->rotation();
    }
    // Applied after the linking above, because turning a world pose into local values depends on
    // the parent.
    if (position) t.setPosition(*position);
    if (rotation) t.setRotation(*rotation);
    // Lowered before activateTree, which would otherwise wake nothing.
    --suppressWake_;
    orderDirty_ = true;
    if (copy->activeInHierarchy()) activateTree(*copy);
    return copy;
}

// Compares addresses, so two components of the same type are told apart; -1 means the object does
// not hold this one.
int Runtime::componentIndex(const Component& c) const {
    auto& comps = c.sceneObject().components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) return static_cast<int>(i);
    return -1;
}

// Nothing is torn down here: the request is queued with its due time, so 2.5 at time 10 is due at
// 12.5. With a delay of zero or less the object is also marked at once. Null and already destroyed
// objects are ignored.
void Runtime::destroy(SceneObject* obj, double delay) {
    if (!obj || !obj->alive()) return;
    // A NaN would fail the comparison below and give a due time that no clock value ever reaches.
    if (std::isnan(delay)) {
        log::engineWrite(log::Level::Error, "A destruction needs a delay that is a number", obj);
        return;
    }
    if (delay <= 0.0) markForDestruction(*obj);
    pendingDestroys_.push_back({Ref<Object>(static_cast<Object*>(obj)), obj, nullptr, time() + delay});
}

void Runtime::destroy(Component* comp, double delay) {
    if (!comp || !comp->alive()) return;
    if (std::isnan(delay)) {
        log::engineWrite(log::Level::Error, "A destruction needs a delay that is a number", comp);
        return;
    }
    // Other code reads an object's transform_ without a check, so the transform must live as long
    // as its object.
    if (dynamic_cast<Transform*>(comp)) {
        log::engineWrite(log::Level::Error, "A transform cannot be destroyed; destroy its object instead", &comp->sceneObject());
        return;
    }
    if (delay <= 0.0) markForDestruction(*comp);
    pendingDestroys_.push_back({Ref<Object>(static_cast<Object*>(comp)), nullptr, comp, time() + delay});
}

// An empty test on children_ would not do: destroyed children stay in the list until
// endDestroyBatch removes them.
bool Runtime::hasLiveChildren(const SceneObject& obj) const {
    for (Transform* k : obj.transform_->children_)
        if (k->sceneObject().alive()) return true;
    return false;
}

// Only the outermost destruction cleans the lists, so a parent losing 100 children is swept once
// rather than 100 times. The sweep still reads the dead objects, whose memory graveyard_ holds.
void Runtime::endDestroyBatch() {
    if (--destroyBatch_ > 0) return;
    auto dead = [](auto* p) { return !p->alive(); };
    for (Transform* p : parentsWithDead_) {
        std::erase_if(p->children_, [&](Transform* t) { return dead(&t->sceneObject()); });
        p->deadChildren_ = false;
    }
    parentsWithDead_.clear();
    for (Scene* s : scenesWithDead_) {
        std::erase_if(s->roots_, dead);
        s->deadRoots_ = false;
    }
    scenesWithDead_.clear();
}

// Runs the callbacks in rounds while the object still counts as alive, then ends its life, notes
// its parent or scene for the sweep and hands its memory to the graveyard. Calling it again for a
// dead object does nothing, which the walk over a copied child list depends on.
void Runtime::destroyObjectNow(SceneObject& obj) {
    if (!obj.alive()) return;
    ++destroyBatch_;
    // Children first. Components and children added by the callbacks are torn down in a
    // further round, so each of them gets its onDisabled/onDestroyed too; after a few rounds,
    // what is still being added is no longer woken, which ends any chain.
    // Scratch on the stack for the usual few components: tearing down a scene of small objects
    // allocates nothing per object.
    std::array<std::byte, 256> scratch;
    // Falls back to the heap once the scratch is used up. With 8-byte pointers, four components
    // take 32 bytes for done and at most 32 for a round's comps. Must be declared before the
    // vectors that draw on it, so that it outlives them.
    std::pmr::monotonic_buffer_resource memory(scratch.data(), scratch.size());
    std::pmr::vector<Component*> done(&memory);
    done.reserve(obj.components_.size());
    // Remembers whether the round limit raised suppressWake_, so that the end takes back exactly
    // what was added here.
    int suppressed = 0;
    for (int round = 0;; ++round) {
        if (round == kTeardownRounds) {
            ++suppressWake_;
            suppressed = 1;
        }
        if (!obj.transform_->children_.empty()) {
            // A copy, since callbacks of the children may change the list during the walk.
            auto kids = obj.transform_->children_;
            for (Transform* k : kids) destroyObjectNow(k->sceneObject());
        }
        std::pmr::vector<Component*> comps(&memory);
        comps.reserve(obj.components_.size());
        for (auto& c : obj.components_)
            if (std::find(done.begin(), done.end(), c.get()) == done.end()) comps.push_back(c.get());
        if (comps.empty() && !hasLiveChildren(obj)) break;
        // Noted before the callbacks run, so the next round picks up only components added since.
        done.insert(done.end(), comps.begin(), comps.end());
        // The whole round is disabled before the first onDestroyed, so no component is destroyed
        // while a sibling of that round is still enabled. The alive checks matter because a
        // callback may destroy a sibling; destroyComponentNow keeps its memory, so the pointers
        // here can still be read.
        for (Component* c : comps)
            if (c->alive()) callDisabled(*c);
        // A component that never woke gets no onDestroyed, which keeps waking and destroying in
        // pairs.
        for (Component* c : comps)
            if (c->alive() && c->awoken_ && c != obj.transform_)
                guarded("onDestroyed", c, [&] { c->onDestroyed(); });
        for (Component* c : comps)
            if (c->alive() && c->isBehaviour_) {
                auto& b = static_cast<Behaviour&>(*c);
                b.stopAllRoutines();
                cancelInvokes(b, nullptr);
            }
    }
    suppressWake_ -= suppressed;
    for (auto& c : obj.components_) {
        // A later round's onDestroyed may have given an earlier one's behaviour a new call or routine.
        if (c->isBehaviour_) {
            static_cast<Behaviour&>(*c).stopAllRoutines();
            cancelInvokes(static_cast<Behaviour&>(*c), nullptr);
        }
        // Ended only after the last callback, so that during onDestroyed references to this object
        // and its components still resolve.
        c->liveness()->alive = false;
        retireGate(*c);
    }
    obj.liveness()->alive = false;
    destructionDone(obj);
    if (Transform* p = obj.transform_->parent_) {
        // The flag keeps a parent from being listed twice when several of its children die in one
        // batch.
        if (!p->deadChildren_) {
            p->deadChildren_ = true;
            parentsWithDead_.push_back(p);
        }
        // The link upwards is cut now, while the parent's children_ keeps its entry until the
        // batch ends.
        obj.transform_->parent_ = nullptr;
    } else if (Scene* s = obj.rootScene_) {
        if (!s->deadRoots_) {
            s->deadRoots_ = true;
            scenesWithDead_.push_back(s);
        }
    }
    // Moves ownership without freeing, so obj may still be used by the callers further up.
    releaseObject(obj);
    orderDirty_ = true;
    endDestroyBatch();
}

// The address is compared as well as the slot number: a freed slot may already hold a newer
// object, which must not be released in place of the old one.
void Runtime::releaseObject(SceneObject& obj) {
    if (obj.slot_ < objects_.size() && objects_[obj.slot_].get() == &obj) {
        graveyard_.push_back(std::move(objects_[obj.slot_]));
        freeObjectSlots_.push_back(obj.slot_);
    }
}

// Follows the same order as the teardown of an object: disable, onDestroyed, stop routines and
// invokes, end of life.
void Runtime::destroyComponentNow(Component& c) {
    if (!c.alive()) return;
    callDisabled(c);
    if (c.awoken_) guarded("onDestroyed", &c, [&] { c.onDestroyed(); });
    if (c.isBehaviour_) {
        auto& b = static_cast<Behaviour&>(c);
        b.stopAllRoutines();
        cancelInvokes(b, nullptr);
    }
    c.liveness()->alive = false;
    retireGate(c);
    auto& comps = c.object_->components_;
    // Searched for after the callbacks, since they may have added or removed components and
    // shifted the positions.
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == &c) {
            // Kept in the graveyard rather than freed, because a teardown in progress may still
            // hold a pointer to it.
            componentGraveyard_.push_back(std::move(*it));
            comps.erase(it);
            break;
        }
    orderDirty_ = true;
}

// Walks over a copy of the root list, so fn may add or remove roots; roots that died meanwhile are
// passed over. As soon as fn returns false the remaining roots are skipped too.
void Runtime::forEachInScene(const Scene& s, const std::function<bool(SceneObject&)>& fn) const {
    auto roots = s.roots_;
    bool go = true;
    for (SceneObject* r : roots) {
        if (!go) return;
        if (!r->alive()) continue;
        r->visit([&](const SceneObject& o) {
            go = fn(const_cast<SceneObject&>(o));
            return go;
        });
    }
}

// Loaded scenes come first, in loading order, and the persistent scene last, which decides which
// object the searches below find first.
void Runtime::forEachObject(const std::function<bool(SceneObject&)>& fn) const {
    bool go = true;
    auto wrap = [&](SceneObject& o) {
        go = fn(o);
        return go;
    };
    for (Scene* s : loaded_) {
        forEachInScene(*s, wrap);
        if (!go) return;
    }
    forEachInScene(*persistent_, wrap);
}

// Gives the first match in walking order or null; objects that are inactive themselves or through
// a parent are not found.
SceneObject* Runtime::find(const std::string& name) const {
    SceneObject* found = nullptr;
    forEachObject([&](SceneObject& o) {
        if (o.name() == name && o.activeInHierarchy()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

SceneObject* Runtime::findWithTag(const std::string& tag) const {
    SceneObject* found = nullptr;
    forEachObject([&](SceneObject& o) {
        if (o.tag() == tag && o.activeInHierarchy()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<SceneObject*> Runtime::findAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    forEachObject([&](SceneObject& o) {
        if (o.tag() == tag && o.activeInHierarchy()) out.push_back(&o);
        return true;
    });
    return out;
}

std::vector<SceneObject*> Runtime::allActiveObjects() const {
    std::vector<SceneObject*> out;
    forEachObject([&](SceneObject& o) {
        if (o.activeInHierarchy()) out.push_back(&o);
        return true;
    });
    return out;
}

// Empty parts are dropped, so "/A//B/" reads as A, then B. The first part must name a root. When
// the rest of the path fails under one root, the next root of that name is tried, here and in
// later scenes. Unlike find, a root that is inactive also counts.
SceneObject* Runtime::findByPath(const std::string& path) const {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return nullptr;
    std::vector<Scene*> scenes = loaded_;
    scenes.push_back(persistent_);
    for (Scene* s : scenes)
        for (SceneObject* r : s->roots_) {
            if (!r->alive() || r->name() != parts[0]) continue;
            SceneObject* cur = r;
            for (std::size_t i = 1; cur && i < parts.size(); ++i) cur = cur->findChild(parts[i]);
            if (cur) return cur;
        }
    return nullptr;
}

// Built from the object upwards by putting each parent's name in front, as in "Root/Arm/Hand". The
// scene is not part of it, so different objects can share a path.
std::string Runtime::pathOf(const SceneObject& obj) {
    std::string p = obj.name();
    for (Transform* t = obj.transform().parent(); t; t = t->parent()) p = t->sceneObject().name() + "/" + p;
    return p;
}

}  // namespace engine
