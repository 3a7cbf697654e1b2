#pragma once
// Forward declarations of the engine's main types, for headers that only name them.

namespace engine {

class Object;
class Runtime;
class Service;
class Scene;
class AsyncOperation;
class SceneObject;
class Component;
class Behaviour;
class Transform;
class RectTransform;
template <class T>
class Ref;
struct TypeInfo;
struct OperationInfo;
struct FieldInfo;
struct Arg;
class Collider;
class RigidBody;
struct Collision;

}  // namespace engine
