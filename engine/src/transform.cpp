/*
 * Stores each transform's pose relative to its parent and derives world values on demand by
 * recursing up the parent chain. World setters go the other way and convert the given value into
 * the parent's space before storing it. Code here that writes a local value or the parent link
 * calls touch() afterwards, and new code must do the same. setParent also keeps the child lists,
 * the scene's root list and the activity of the subtree in step with the new link.
 */
#include "engine/transform.hpp"

#include "engine/core.hpp"
#include "engine/runtime.hpp"

namespace engine {

void Transform::describe(TypeBuilder<Transform>&) {}
void RectTransform::describe(TypeBuilder<RectTransform>& b) { b.field("sizeDelta", &RectTransform::sizeDelta); }

Transform* Transform::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// A root is counted among its scene's roots, a child among its parent's children. A root without a
// scene, or not listed in it, gives 0.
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

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

bool Transform::setParent(Transform* p, bool keepWorldPose) {
    if (p == parent_) return true;
    // isChildOf starts at the transform itself, so this also rejects becoming one's own parent.
    // Without the check the parent chain could form a loop, and the upward walks would not end.
    if (p && p->isChildOf(*this)) {
        log::engineWrite(log::Level::Error,
                         "Cannot make '" + sceneObject().name() + "' a child of itself or of one of its descendants",
                         &sceneObject());
        return false;
    }
    // World pose, scene and activity all depend on the parent chain, so they are read before any
    // link changes.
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
        p->children_.push_back(this);
        self.rootScene_ = nullptr;
    } else {
        // An object that becomes a root stays in the scene it was in as a child; the active scene
        // is used only when it had none.
        Scene* target = oldScene ? oldScene : runtime().activeScene();
        self.rootScene_ = target;
        if (target) target->roots_.push_back(&self);
    }
    if (keepWorldPose) {
        // parent_ is already the new one, so these setters work out local values against it.
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 gives a local 3. An axis on which the
        // parent's scale is zero gets 0 rather than infinity.
        auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        localScale_ = Vec3(div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z));
        touch();
    }
    runtime().hierarchyChanged();
    // Comes last, so callbacks run on a finished hierarchy, and only if the move changed the
    // effective activity.
    bool isActive = self.activeInHierarchy();
    if (isActive && !wasActive) runtime().activateTree(self);
    else if (!isActive && wasActive) runtime().deactivateTree(self);
    return true;
}

void Transform::setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    touch();
}

// One clock serves all transforms, so stamps taken from different ones can be compared.
std::uint64_t Transform::nextPoseStamp() {
    static std::uint64_t clock = 0;
    return ++clock;
}

// The newest stamp on the path to the root, so a newly stamped ancestor shows here without its
// descendants being visited.
std::uint64_t Transform::poseVersion() const {
    std::uint64_t v = poseStamp_;
    for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->poseStamp_);
    return v;
}

Vec3 Transform::position() const {
    // localPos_ lies in the parent's space, so the parent's full transform applies to it, but not
    // this transform's own rotation or scale.
    return parent_ ? parent_->transformPoint(localPos_) : localPos_;
}
Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRot_ : localRot_;
}
void Transform::setPosition(const Vec3& v) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(v) : v;
    touch();
}
void Transform::setRotation(const Quat& q) {
    Quat n = glm::normalize(q);
    // World rotation is the parent's times the local one, so the local one is the parent's inverse
    // times the world one. Normalizing keeps rounding errors from building up.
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
// Multiplies the scales axis by axis and ignores rotations, so it is only approximate when a
// rotated child sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::forward() const { return math::rotate(rotation(), Vec3(0, 0, 1)); }
Vec3 Transform::right() const { return math::rotate(rotation(), Vec3(1, 0, 0)); }
Vec3 Transform::up() const { return math::rotate(rotation(), Vec3(0, 1, 0)); }
void Transform::setForward(const Vec3& f) { setRotation(math::lookRotation(f)); }

void Transform::translate(const Vec3& delta, Space space) {
    // In Self space the delta is turned by the rotation but not scaled, so its length is in world
    // units.
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vec3& euler, Space space) {
    Quat q = math::fromEuler(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the transform's own axes; the world case below
        // multiplies on the left.
        localRot_ = glm::normalize(localRot_ * q);
        touch();
    } else {
        Quat world = rotation();
        setRotation(q * world);
    }
}

void Transform::lookAt(const Vec3& point, const Vec3& worldUp) {
    Vec3 dir = point - position();
    // Compares the squared length, so the limit is a distance of about 1e-6.
    if (glm::dot(dir, dir) < 1e-12f) return;  // a zero direction keeps the rotation
    setRotation(math::lookRotation(dir, worldUp));
}
void Transform::lookAt(const Transform& target, const Vec3& worldUp) { lookAt(target.position(), worldUp); }

// Scales, rotates and then moves the point, and passes the result to the parent. With position 1,
// scale 2 and no rotation, 3 on an axis becomes 7.
Vec3 Transform::transformPoint(const Vec3& p) const {
    Vec3 local = localPos_ + math::rotate(localRot_, localScale_ * p);
    return parent_ ? parent_->transformPoint(local) : local;
}
// Undoes transformPoint in reverse, starting from the root: in the same example 7 becomes (7 - 1)
// / 2 = 3. A zero scale cannot be undone, so that axis gives 0.
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
    Vec3 v = math::rotate(glm::inverse(localRot_), inParent - localPos_);
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return Vec3(div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z));
}
Vec3 Transform::transformDirection(const Vec3& d) const { return math::rotate(rotation(), d); }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return math::rotate(glm::inverse(rotation()), d);
}
// The subtraction cancels the translation, leaving rotation and scale, whereas transformDirection
// applies rotation only.
Vec3 Transform::transformVector(const Vec3& v) const {
    return transformPoint(v) - transformPoint(Vec3(0.0f));
}
Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = math::trs(localPos_, localRot_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// Searches direct children only and returns the first living one with that exact name.
Transform* Transform::find(const std::string& name) const {
    for (Transform* c : children_)
        if (c->sceneObject().alive() && c->sceneObject().name() == name) return c;
    return nullptr;
}

}  // namespace engine
