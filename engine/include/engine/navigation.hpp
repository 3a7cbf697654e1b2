#pragma once
// Navigation: a walkable mesh of convex polygons given by scene data, nearest-point sampling,
// and agents that follow paths on it. Paths are computed and agents move at step 8 of the frame,
// after the animators.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core.hpp"
#include "engine/runtime.hpp"

namespace engine {

// One walkable polygon in world space: convex seen from above (its corners in either winding),
// flat or sloped but never vertical. Polygons that share an edge (the same two corners) are
// connected; agents cross from one to the other there.
struct NavMeshPolygon {
    std::vector<Vec3> vertices;
    int area = 0;  // 0 to 31
};

// Holds part of the walkable mesh; its polygons belong to the mesh while it is enabled on an
// active object (read again whenever it is enabled, or when rebuild() is called).
class NavMeshSurface : public Behaviour {
    ENGINE_COMPONENT(NavMeshSurface, Behaviour)
public:
    std::vector<NavMeshPolygon> polygons;
    // Call after changing the polygons of an enabled surface.
    void rebuild();

protected:
    void onEnabled() override;
    void onDisabled() override;
};

struct NavMeshHit {
    bool hit = false;
    Vec3 position{0.0f};
    float distance = std::numeric_limits<float>::infinity();
    int area = 0;
};

namespace NavMesh {
inline constexpr int kAllAreas = -1;
// The nearest point of the mesh to `point` within maxDistance, over the areas in areaMask.
bool samplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask = kAllAreas);
}  // namespace NavMesh

class NavAgent : public Behaviour {
    ENGINE_COMPONENT(NavAgent, Behaviour)
public:
    float speed = 3.5f;             // top speed, units per second
    float acceleration = 8.0f;      // units per second squared, speeding up and braking
    float angularSpeed = 120.0f;    // degrees per second
    float stoppingDistance = 0.0f;  // stops this far from the end of its path
    bool autoBraking = true;        // slows down to stop at the end of its path
    bool updateRotation = true;     // turns to face the way it moves

    // Asks for a path to the mesh point nearest `target`; the path is ready at the next step 8.
    // False (with an error) when the agent is not on the mesh or the target is not finite.
    bool setDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    // True from setDestination until the path has been computed.
    bool pathPending() const { return pending_; }
    bool hasPath() const { return !path_.empty(); }
    // Along the path from the agent to its end; infinite before any path.
    float remainingDistance() const { return remaining_; }
    Vec3 velocity() const { return velocity_; }
    // Near enough to a polygon of the mesh to walk on it.
    bool isOnNavMesh() const;
    void resetPath();
    // Puts the agent on the mesh point nearest `position` and drops its path.
    bool warp(const Vec3& position);

    // Distance within which an agent off the mesh is put onto it.
    static constexpr float kPlacementDistance = 2.0f;

private:
    friend class Navigation;
    void computePath();
    void move(float dt);

    Vec3 destination_{0.0f};
    bool pending_ = false;
    bool reportedOff_ = false;
    std::vector<Vec3> path_;  // corners still ahead, the last one the end
    float remaining_ = std::numeric_limits<float>::infinity();
    float currentSpeed_ = 0.0f;
    Vec3 velocity_{0.0f};
    std::uint64_t meshVersion_ = 0;
};

// The navigation service: the mesh made of the enabled surfaces, and the agents' frame.
class Navigation : public Service {
public:
    explicit Navigation(Runtime& rt);
    ~Navigation() override;

    static Navigation& current();

    void surfaceChanged(NavMeshSurface& surface, bool enabled);
    bool samplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask) const;
    // Corners of a path over the mesh from `from` to the reachable mesh point nearest `to`
    // (both ends included); empty when `from` is not on the mesh.
    std::vector<Vec3> findPath(const Vec3& from, const Vec3& to) const;
    int polygonCount() const;
    std::uint64_t version() const { return version_; }

    void afterAnimation() override;

    struct Mesh;  // internal: the polygons in walking form and their shared edges

private:
    friend class NavAgent;
    const Mesh& mesh() const;
    std::vector<Ref<NavMeshSurface>> surfaces_;
    mutable std::unique_ptr<Mesh> mesh_;
    mutable bool dirty_ = true;
    std::uint64_t version_ = 1;
};

}  // namespace engine
