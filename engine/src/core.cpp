/*
 * Implements the object model: object identity, call arguments, the type registry, components,
 * transforms and the scene objects that carry them. The hierarchy lives in the transforms, and a
 * SceneObject walks its transform's parents to find its scene, active state and destruction mark.
 * World poses are worked out from local values up the parent chain on request, so local changes
 * made here end in touch() and need no update of children. Changes that can wake or silence
 * components first bring the tree to its new state and then call the Runtime, which must find it
 * consistent.
 */
#include "engine/core.hpp"

#include <map>

#include "engine/events.hpp"
#include "engine/runtime.hpp"

namespace engine {

// ---- Object / Static ---------------------------------------------------------------------------

namespace {
std::uint64_t g_objectIds = 0;
// A local static is built on first use, so a StaticBase that is itself a global can register no
// matter which source file is initialised first.
std::vector<StaticBase*>& statics() {
    static std::vector<StaticBase*> all;
    return all;
}
std::map<std::string, const TypeInfo*>& typeNames() {
    static std::map<std::string, const TypeInfo*> names;
    return names;
}
}  // namespace

// The liveness record is shared and can outlive the object, which lets a holder learn that the
// object is gone without touching its memory. Ids start at 1, so 0 is not given to an object.
Object::Object() : life_(std::make_shared<Liveness>()), id_(++g_objectIds) {
    life_->runtimeSerial = detail::currentRuntimeSerial();
}
Object::~Object() { life_->alive = false; }

StaticBase::StaticBase() { statics().push_back(this); }
// Removal here keeps resetAll from calling into a destroyed entry.
StaticBase::~StaticBase() { std::erase(statics(), this); }
void StaticBase::resetAll() {
    // The loop walks the live list, so a reset must not create or destroy a StaticBase.
    for (StaticBase* s : statics()) s->reset();
}

// ---- Arg ----------------------------------------------------------------------------------------

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
        case ArgKind::Component: return "component";
        case ArgKind::Asset: return "asset";
    }
    return "?";
}

// A null pointer still yields kind Object, not None, so it matches operations that take an object.
// The target is held by Ref and read when the operation runs.
Arg Arg::of(SceneObject* v) {
    Arg a;
    a.kind = ArgKind::Object;
    a.object = Ref<SceneObject>(v);
    return a;
}
Arg Arg::of(Component* v) {
    Arg a;
    a.kind = ArgKind::Component;
    a.component = Ref<Component>(v);
    return a;
}

namespace detail {
// Throws on every call, which is why the converters below can end with it and return nothing after
// it.
void badArgument(ArgKind expected, const Arg& got) {
    throw std::invalid_argument(std::string("operation expects ") + argKindName(expected) +
                                ", got " + argKindName(got.kind));
}
// None is accepted as null, and a component stands for the object it sits on. A reference whose
// target is gone also gives null, so the operation must be ready for it.
SceneObject* argObject(const Arg& a) {
    if (a.kind == ArgKind::None) return nullptr;
    if (a.kind == ArgKind::Object) return a.object.get();
    if (a.kind == ArgKind::Component) {
        Component* c = a.component.get();
        return c ? &c->sceneObject() : nullptr;
    }
    badArgument(ArgKind::Object, a);
}
Component* argComponent(const Arg& a, const std::type_info& want,
                        const std::function<Component*(SceneObject&)>& lookup) {
    (void)want;
    if (a.kind == ArgKind::None) return nullptr;
    if (a.kind == ArgKind::Component) {
        Component* c = a.component.get();
        if (!c) return nullptr;
        // A component of another kind on the wanted object: take the wanted one from it.
        return lookup(c->sceneObject());
    }
    // This serves calls where an object was given for a component parameter, such as a path
    // resolved by fit. If the object lacks the component, the result is whatever lookup returns.
    if (a.kind == ArgKind::Object) {
        SceneObject* o = a.object.get();
        return o ? lookup(*o) : nullptr;
    }
    badArgument(ArgKind::Component, a);
}
}  // namespace detail

// ---- registry -----------------------------------------------------------------------------------

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// Searches from the derived type upwards, so an operation hides one of the same name in a base.
// Passing a kind picks one overload; without it, the first declared wins.
const OperationInfo* TypeInfo::findOperation(const std::string& op, std::optional<ArgKind> kind) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const OperationInfo& o : t->operations)
            if (o.name == op && (!kind || o.kind == *kind)) return &o;
    return nullptr;
}

// The nearest declaration wins here too, although allFields lists both a field and the base field
// it hides.
const FieldInfo* TypeInfo::findField(const std::string& field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

// Lists base fields before derived ones: a base with 2 fields and a subclass with 3 give the
// base's 2, then the subclass's 3. The total serves as the cache key. When a type gains a field
// its vector may move, but the total changes as well, so the stored pointers are rebuilt on the
// next call.
const std::vector<const FieldInfo*>& TypeInfo::allFields() const {
    std::size_t count = 0;
    for (const TypeInfo* t = this; t; t = t->base) count += t->fields.size();
    if (count == allFieldsCount_) return allFields_;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    allFields_.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields) allFields_.push_back(&f);
    allFieldsCount_ = count;
    return allFields_;
}

const TypeInfo* findType(const std::string& name) {
    auto it = typeNames().find(name);
    return it == typeNames().end() ? nullptr : it->second;
}
// Keeps a pointer, so the description must live as long as the table. A second registration under
// the same name replaces the first.
void registerTypeName(const TypeInfo& info) { typeNames()[info.name] = &info; }

// ---- Component / Behaviour ----------------------------------------------------------------------

Component::Component() = default;
Component::~Component() = default;

const TypeInfo& Component::staticType() {
    static TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        t.type = typeid(Component);
        return t;
    }();
    return info;
}
const TypeInfo& Component::type() const { return staticType(); }

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::objectName() const { return object_->name(); }
Runtime& Component::runtime() const { return object_->runtime(); }
bool Component::markedForDestruction() const { return marked_ || object_->markedForDestruction(); }
bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy() && !markedForDestruction();
}

// The flag lets code that holds a plain Component tell a behaviour from other components without a
// cast.
Behaviour::Behaviour() { isBehaviour_ = true; }
Behaviour::~Behaviour() {
    // Whatever path frees a behaviour, none of its routines may resume into it afterwards.
    for (auto& t : routines_) {
        t->stopped = true;
        // Clearing the owner also makes stopRoutine refuse the task through any handle that is
        // still held.
        t->owner = nullptr;
        if (!t->executing) t->discard();
    }
}

const TypeInfo& Behaviour::staticType() {
    static TypeInfo info = [] {
        TypeInfo t;
        t.name = "Behaviour";
        t.type = typeid(Behaviour);
        t.base = &Component::staticType();
        return t;
    }();
    return info;
}
const TypeInfo& Behaviour::type() const { return staticType(); }

// Goes through the Runtime and does not write enabled_ here, since switching a behaviour has
// effects beyond the flag.
void Behaviour::setEnabled(bool value) { runtime().enableBehaviour(*this, value); }

RoutineHandle Behaviour::startRoutine(Routine routine, std::string name) {
    return runtime().startRoutine(*this, std::move(routine), std::move(name));
}
void Behaviour::stopRoutine(const RoutineHandle& handle) {
    auto t = handle.task();
    // The owner test keeps one behaviour from stopping another's routine through a borrowed
    // handle.
    if (t && t->owner == this) runtime().stopTask(t);
}
void Behaviour::stopRoutines(const std::string& name) {
    auto copy = routines_;
    for (auto& t : copy)
        if (t->name == name) runtime().stopTask(t);
}
void Behaviour::stopAllRoutines() {
    auto copy = routines_;
    for (auto& t : copy) runtime().stopTask(t);
}

void Behaviour::invoke(const std::string& op, double delay) {
    runtime().scheduleInvoke(*this, op, delay, 0.0, false);
}
void Behaviour::invokeRepeating(const std::string& op, double first, double period) {
    runtime().scheduleInvoke(*this, op, first, period, true);
}
void Behaviour::cancelInvoke(const std::string& op) { runtime().cancelInvokes(*this, &op); }
void Behaviour::cancelInvoke() { runtime().cancelInvokes(*this, nullptr); }
bool Behaviour::isInvoking(const std::string& op) const { return runtime().hasInvoke(*this, &op); }
bool Behaviour::isInvoking() const { return runtime().hasInvoke(*this, nullptr); }

void Behaviour::deliverContact(Contact kind, Collider* other, const Collision* collision) {
    // Checked at delivery, because an earlier callback for the same contact may have disabled or
    // destroyed this behaviour.
    if (!Runtime::receivesCallbacks(*this)) return;
    detail::guarded("contact callback", this, [&] {
        switch (kind) {
            case Contact::TriggerEnter: if (other) onTriggerEntered(*other); break;
            case Contact::TriggerStay: if (other) onTriggerStaying(*other); break;
            case Contact::TriggerExit: if (other) onTriggerExited(*other); break;
            case Contact::CollisionEnter: if (collision) onCollisionEntered(*collision); break;
            case Contact::CollisionStay: if (collision) onCollisionStaying(*collision); break;
            case Contact::CollisionExit: if (collision) onCollisionExited(*collision); break;
        }
    });
}

// A frame callback its class leaves as the empty base one never needs a call: the dispatch
// lists hold only the behaviours that override it. The override is told by the function a
// bound pointer to the virtual member resolves to (a GCC extension), against a plain behaviour.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
std::uint8_t Behaviour::frameCallbacks() {
    if (frameCallbacksKnown_) return frameCallbacks_;
    using Slot = void (*)(Behaviour*);
    // Serves as the reference: its callbacks are the empty base ones, so a different address on
    // this object means an override.
    static Behaviour plain;
    auto differs = [this](void (Behaviour::*m)()) { return (Slot)(this->*m) != (Slot)(plain.*m); };
    frameCallbacks_ = static_cast<std::uint8_t>((differs(&Behaviour::fixedUpdate) ? kFixedUpdate : 0) |
                                                (differs(&Behaviour::update) ? kUpdate : 0) |
                                                (differs(&Behaviour::lateUpdate) ? kLateUpdate : 0));
    frameCallbacksKnown_ = true;
    return frameCallbacks_;
}
#pragma GCC diagnostic pop

// ---- Transform -----------------------------------------------------------------------------------

void Transform::describe(TypeBuilder<Transform>&) {}
void RectTransform::describe(TypeBuilder<RectTransform>& b) { b.field("sizeDelta", &RectTransform::sizeDelta); }

// An index outside the list gives null and does not throw.
Transform* Transform::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// A root takes its place from the scene's root list and gets 0 when it has no scene or is not
// listed. A child relies on being in its parent's list, which setParent keeps true.
int Transform::siblingIndex() const {
    if (!parent_) {
        if (Scene* s = sceneObject().scene()) {
            auto& r = s->roots();
            auto it = std::find(r.begin(), r.end(), &sceneObject());
            return it == r.end() ? 0 : static_cast<int>(it - r.begin());
        }
        return 0;
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself, which is how setParent also refuses to make an object
// its own parent.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Moves the object between child lists or scene roots and returns false only when the move would
// make a cycle. Asking for the current parent succeeds with no work and no notifications.
bool Transform::setParent(Transform* p, bool keepWorldPose) {
    if (p == parent_) return true;
    if (p && p->isChildOf(*this)) {
        log::engineWrite(log::Level::Error,
                         "Cannot make '" + sceneObject().name() + "' a child of itself or of one of its descendants",
                         &sceneObject());
        return false;
    }
    // Pose, scene and active state are all found through the parent chain, so they must be read
    // before parent_ changes.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    SceneObject& self = sceneObject();
    Scene* oldScene = self.scene();
    bool wasActive = self.activeInHierarchy();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (oldScene) {
        std::erase(oldScene->roots_, &self);
    }
    parent_ = p;
    touch();
    if (p) {
        // An object sits in one list at a time: a parent's children or a scene's roots. rootScene_
        // is set for roots alone; a child finds its scene through its root, so its own pointer is
        // cleared.
        p->children_.push_back(this);
        self.rootScene_ = nullptr;
    } else {
        // A detached object stays in the scene it was in. If it had none it goes to the active
        // scene, and with no active scene either it is in no list.
        Scene* target = oldScene ? oldScene : runtime().activeScene();
        self.rootScene_ = target;
        if (target) target->roots_.push_back(&self);
    }
    if (keepWorldPose) {
        // These setters already convert through the new parent. Scale is then divided by the
        // parent's: a world scale of 3 under a parent of 2 becomes 1.5, and an axis where the
        // parent is 0 becomes 0.
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3(1.0f);
        auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        localScale_ = Vec3(div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z));
        touch();
    }
    runtime().hierarchyChanged();
    // Callbacks run only if the move changed the active state, as when an active object goes under
    // an inactive parent.
    bool isActive = self.activeInHierarchy();
    if (isActive && !wasActive) runtime().activateTree(self);
    else if (!isActive && wasActive) runtime().deactivateTree(self);
    return true;
}

void Transform::setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    touch();
}

// One clock serves all transforms, so stamps from different objects can be compared and a later
// one is larger.
std::uint64_t Transform::nextPoseStamp() {
    static std::uint64_t clock = 0;
    return ++clock;
}

// The newest stamp on the path to the root, so a change to an ancestor counts without visiting its
// children. With stamps 4 here and 7 on the parent the version is 7; a grandparent stamped 9 makes
// it 9. A cached pose is current while this number is unchanged.
std::uint64_t Transform::poseVersion() const {
    std::uint64_t v = poseStamp_;
    for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->poseStamp_);
    return v;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPos_) : localPos_;
}
// The parent's rotation stands on the left because the local one is applied first.
Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRot_ : localRot_;
}
void Transform::setPosition(const Vec3& v) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(v) : v;
    touch();
}
void Transform::setRotation(const Quat& q) {
    Quat n = glm::normalize(q);
    // Undoes the parent's rotation, so that rotation() multiplies back to the requested one.
    // Normalising stops rounding errors from building up over repeated sets.
    localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * n) : n;
    touch();
}
Vec3 Transform::localEulerAngles() const { return math::toEuler(localRot_); }
Vec3 Transform::eulerAngles() const { return math::toEuler(rotation()); }
void Transform::setLocalEulerAngles(const Vec3& e) {
    localRot_ = math::fromEuler(e);
    touch();
}
void Transform::setEulerAngles(const Vec3& e) { setRotation(math::fromEuler(e)); }
// Multiplies scales axis by axis and ignores rotation. Under a rotated parent with uneven scale it
// is therefore an approximation; localToWorldMatrix holds the full result.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::forward() const { return math::rotate(rotation(), Vec3(0, 0, 1)); }
Vec3 Transform::right() const { return math::rotate(rotation(), Vec3(1, 0, 0)); }
Vec3 Transform::up() const { return math::rotate(rotation(), Vec3(0, 1, 0)); }
// Sets the whole rotation, so any roll the transform had is replaced by what lookRotation chooses.
void Transform::setForward(const Vec3& f) { setRotation(math::lookRotation(f)); }

void Transform::translate(const Vec3& delta, Space space) {
    // In Self space the delta is turned but not scaled, so a length of 1 moves the object 1 world
    // unit even if it is scaled by 2.
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vec3& euler, Space space) {
    Quat q = math::fromEuler(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left to turn about the world's axes.
        localRot_ = glm::normalize(localRot_ * q);
        touch();
    } else {
        Quat world = rotation();
        setRotation(q * world);
    }
}

void Transform::lookAt(const Vec3& point, const Vec3& worldUp) {
    Vec3 dir = point - position();
    // The limit applies to the squared length, so points nearer than about 1e-6 count as the same
    // place and have no usable direction.
    if (glm::dot(dir, dir) < 1e-12f) return;  // a zero direction keeps the rotation
    setRotation(math::lookRotation(dir, worldUp));
}
void Transform::lookAt(const Transform& target, const Vec3& worldUp) { lookAt(target.position(), worldUp); }

// Scales, rotates, then moves, and repeats that for each ancestor. Under a parent at x = 10 with
// scale 2, a local x of 1 becomes 10 + 2 * 1 = 12.
Vec3 Transform::transformPoint(const Vec3& p) const {
    Vec3 local = localPos_ + math::rotate(localRot_, localScale_ * p);
    return parent_ ? parent_->transformPoint(local) : local;
}
// Undoes the steps of transformPoint in reverse, outermost ancestor first: x = 12 under that
// parent gives (12 - 10) / 2 = 1. An axis scaled to 0 can't be undone and returns 0, which avoids
// infinities.
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
    Vec3 v = math::rotate(glm::inverse(localRot_), inParent - localPos_);
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return Vec3(div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z));
}
// Applies rotation only, so the length is kept; transformVector is the variant that scales as
// well.
Vec3 Transform::transformDirection(const Vec3& d) const { return math::rotate(rotation(), d); }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return math::rotate(glm::inverse(rotation()), d);
}
Vec3 Transform::transformVector(const Vec3& v) const {
    // Subtracting the image of the origin cancels the translation. With the parent at x = 10 and
    // scale 2, a vector of 1 gives 12 - 10 = 2.
    return transformPoint(v) - transformPoint(Vec3(0.0f));
}
Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = math::trs(localPos_, localRot_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}
// Needs a nonzero scale on each axis up to the root, or there is no inverse; inverseTransformPoint
// copes with zero axes.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// Looks at direct children only and returns the first match. Dead children may still be listed for
// a while and are passed over.
Transform* Transform::find(const std::string& name) const {
    for (Transform* c : children_)
        if (c->sceneObject().alive() && c->sceneObject().name() == name) return c;
    return nullptr;
}

// ---- SceneObject ---------------------------------------------------------------------------------

SceneObject::SceneObject(Runtime& rt, std::string name, bool rectTransform) : rt_(rt), name_(std::move(name)) {
    std::unique_ptr<Component> t;
    if (rectTransform) t = std::make_unique<RectTransform>();
    else t = std::make_unique<Transform>();
    transform_ = static_cast<Transform*>(t.get());
    // The transform is wired by hand and not through attach(), so the Runtime is not told of it.
    // It is marked as awoken here because no later step would do so. components_ owns it and
    // transform_ merely points to it.
    t->object_ = this;
    t->awoken_ = true;
    t->enabledCalled_ = false;
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

void SceneObject::setTag(const std::string& tag) {
    // An undeclared tag is logged and the old tag stays; setLayer treats a layer out of range in
    // the same way.
    if (!rt_.isTagDeclared(tag)) {
        log::engineWrite(log::Level::Error, "Tag: " + tag + " is not defined.", this);
        return;
    }
    tag_ = tag;
}

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        log::engineWrite(log::Level::Error, "A layer must be in the range [0, 31].", this);
        return;
    }
    layer_ = layer;
}

// One inactive object on the way to the root is enough to make this false, whatever the object's
// own flag says.
bool SceneObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->sceneObject().activeSelf_) return false;
    return true;
}

void SceneObject::setActive(bool value) {
    if (value == activeSelf_) return;
    // The state is compared before and after the change. Under an inactive parent both are false,
    // so only activeSelf_ changes, and the new value takes effect once the parent is activated.
    bool was = activeInHierarchy();
    activeSelf_ = value;
    bool now = activeInHierarchy();
    if (now && !was) rt_.activateTree(*this);
    else if (!now && was) rt_.deactivateTree(*this);
}

Scene* SceneObject::scene() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    // Only the root's pointer counts. The result is null for a tree that has not been placed in a
    // scene.
    return t->sceneObject().rootScene_;
}

bool SceneObject::persistent() const {
    Scene* s = scene();
    return s && s->isPersistentScene();
}

// Answers activeInHierarchy and not markedForDestruction together, in one walk up the tree.
bool SceneObject::activeAndKept() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const SceneObject& o = t->sceneObject();
        if (!o.activeSelf_ || o.marked_) return false;
    }
    return true;
}

bool SceneObject::markedForDestruction() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (t->sceneObject().marked_) return true;
    return false;
}

bool SceneObject::preparePlacement(const TypeInfo& type) {
    // A rule declared on a base holds for its subclasses too.
    for (const TypeInfo* rule = &type; rule; rule = rule->base) {
        if (!rule->unique) continue;
        for (auto& c : components_) {
            // If the base is unique and the object holds one subclass of it, adding a different
            // subclass is refused, because the existing one is also of the base type.
            if (c->type().isA(*rule)) {
                log::engineWrite(log::Level::Error,
                                 "The component " + type.name + " can't be added because '" + name_ +
                                     "' already contains one and it allows only one.",
                                 this);
                return false;
            }
        }
    }
    return true;
}

// Companions declared on a base are added before those of the derived type, so the latter can
// count on them being present.
void SceneObject::addCompanions(const TypeInfo& type) {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = &type; t; t = t->base) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& c : (*it)->companions) c(*this);
}

// Returns null for a type without a factory or one refused by the uniqueness rule. Both checks
// come before the companions, so a refused call leaves the object unchanged.
Component* SceneObject::addComponent(const TypeInfo& type) {
    if (!type.factory) {
        log::engineWrite(log::Level::Error, "Cannot add abstract component " + type.name, this);
        return nullptr;
    }
    if (!preparePlacement(type)) return nullptr;
    // Companions go on first, so they are already there when the new component is attached and may
    // look for them.
    addCompanions(type);
    auto comp = type.factory();
    Component* raw = comp.get();
    attach(std::move(comp));
    return raw;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    // The owner must be set and the component listed before the Runtime is told, since its
    // callbacks may use both. The reference stays valid even if components_ grows, because the
    // vector moves only the owning pointers.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    rt_.componentAttached(ref);
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    Transform* t = transform_->find(name);
    return t ? &t->sceneObject() : nullptr;
}

SceneObject* SceneObject::parentObject() const {
    return transform_->parent() ? &transform_->parent()->sceneObject() : nullptr;
}

// Returns a new list, so callers may change the hierarchy while going through it. Inactive
// children are included.
std::vector<SceneObject*> SceneObject::childObjects() const {
    std::vector<SceneObject*> out;
    for (Transform* c : transform_->children())
        if (c->sceneObject().alive()) out.push_back(&c->sceneObject());
    return out;
}

namespace {
bool visitImpl(const SceneObject& o, const std::function<bool(const SceneObject&)>& fn, bool includeInactive) {
    if (!o.alive()) return true;  // destroyed in a batch that has not left its lists yet
    // Skipping an inactive object skips its whole subtree, yet returns true so that its siblings
    // are still visited. False is kept for a visitor that wants the entire walk to end.
    if (!includeInactive && !o.activeSelf()) return true;
    if (!fn(o)) return false;
    auto kids = o.transform().children();  // the visitor may change the hierarchy
    for (Transform* c : kids)
        if (!visitImpl(c->sceneObject(), fn, includeInactive)) return false;
    return true;
}
}  // namespace

// Visits a parent before its children, starting with this object, which is itself skipped if dead
// or, unless asked for, inactive.
void SceneObject::visit(const std::function<bool(const SceneObject&)>& fn, bool includeInactive) const {
    visitImpl(*this, fn, includeInactive);
}

}  // namespace engine
