#pragma once
// Transforms: the parent/child tree and local and world poses.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

enum class Space { Self, World };

class Transform : public Component {
    ENGINE_COMPONENT(Transform, Component)
public:
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;  // null when out of range
    int siblingIndex() const;
    Transform* root();
    bool isChildOf(const Transform& other) const;  // itself or a descendant of other

    // Refused (with an error) when p is this transform or one of its descendants.
    bool setParent(Transform* p, bool keepWorldPose = true);

    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& v) { localPos_ = v; }
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& v) {
        localScale_ = v;
        touch();
    }

    Vec3 position() const;
    Quat rotation() const;
    void setPosition(const Vec3& v);
    void setRotation(const Quat& q);
    Vec3 localEulerAngles() const;
    Vec3 eulerAngles() const;
    void setLocalEulerAngles(const Vec3& e);
    void setEulerAngles(const Vec3& e);
    Vec3 lossyScale() const;

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void setForward(const Vec3& f);

    void translate(const Vec3& delta, Space space = Space::Self);
    void rotate(const Vec3& euler, Space space = Space::Self);
    void lookAt(const Vec3& point, const Vec3& worldUp = Vec3(0, 1, 0));
    void lookAt(const Transform& target, const Vec3& worldUp = Vec3(0, 1, 0));

    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;
    Vec3 transformVector(const Vec3& v) const;
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;

    Transform* find(const std::string& name) const;  // direct child by name

    // Grows whenever the world pose of this transform may have changed (its own local pose, its
    // parent or an ancestor's pose): lets a cache of world-space data skip unchanged objects.
    std::uint64_t poseVersion() const;

private:
    friend class SceneObject;
    friend class Runtime;
    friend class Scene;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{0.0f};
    Quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    std::uint64_t poseStamp_ = nextPoseStamp();
    bool deadChildren_ = false;  // destroyed children still listed until their batch ends
    static std::uint64_t nextPoseStamp();
    void touch() { poseStamp_ = nextPoseStamp(); }
};

// A canvas element's transform.
class RectTransform : public Transform {
    ENGINE_COMPONENT(RectTransform, Transform)
public:
    Vec3 anchoredPosition3D() const { return localPosition(); }
    void setAnchoredPosition3D(const Vec3& v) { setLocalPosition(v); }
    Vec2 sizeDelta{100.0f, 100.0f};
};

}  // namespace engine
