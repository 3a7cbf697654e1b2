#pragma once
// Headless rendering state: materials, renderers, mesh filters, textures, lights, cameras, render
// settings and post-processing volumes. Nothing is drawn; the state is what components and tests
// read back.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/core.hpp"
#include "engine/mesh.hpp"
#include "engine/runtime.hpp"

namespace engine {

class Texture2D;

// ---- materials ---------------------------------------------------------------------------------

// Named shader properties. A property that was never set reads as zero (colours (0, 0, 0, 0)).
class PropertySet {
public:
    bool hasColor(const std::string& name) const { return colors_.count(name) > 0; }
    bool hasFloat(const std::string& name) const { return floats_.count(name) > 0; }
    bool hasVector(const std::string& name) const { return vectors_.count(name) > 0; }
    bool hasTexture(const std::string& name) const { return textures_.count(name) > 0; }

    Color getColor(const std::string& name) const;
    float getFloat(const std::string& name) const;
    Vec4 getVector(const std::string& name) const;
    Asset<Texture2D> getTexture(const std::string& name) const;

    void setColor(const std::string& name, const Color& c) { colors_[name] = c; }
    void setFloat(const std::string& name, float v) { floats_[name] = v; }
    void setVector(const std::string& name, const Vec4& v) { vectors_[name] = v; }
    void setTexture(const std::string& name, Asset<Texture2D> t) { textures_[name] = std::move(t); }

    bool isEmpty() const { return colors_.empty() && floats_.empty() && vectors_.empty() && textures_.empty(); }
    void clear();

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, Asset<Texture2D>> textures_;
};

class Material : public PropertySet {
public:
    // A new material shows white: "_Color" starts at (1, 1, 1, 1), as most shaders declare it.
    explicit Material(std::string name = "Material");
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;

    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { PropertySet::setColor("_Color", c); }
    using PropertySet::setColor;
    Asset<Texture2D> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(Asset<Texture2D> t) { setTexture("_MainTex", std::move(t)); }

    void enableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void disableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool isKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
    const std::set<std::string>& keywords() const { return keywords_; }

private:
    std::set<std::string> keywords_;
};

// Per-renderer overrides that leave the shared material alone.
class MaterialPropertyBlock : public PropertySet {};

// ---- textures -----------------------------------------------------------------------------------

enum class TextureFormat { RGBA32 };
enum class TextureWrapMode { Repeat, Clamp };

// 8 bits per channel; reading and writing coordinates outside the texture follow the wrap mode.
class Texture2D {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
    Texture2D(int width, int height, bool mipChain) : Texture2D(width, height, TextureFormat::RGBA32, mipChain) {}

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int mipmapCount() const;

    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    // Row by row from the bottom-left corner.
    std::vector<Color> getPixels() const;
    // Refused (with an error) unless the list holds exactly width × height colours.
    bool setPixels(const std::vector<Color>& colors);
    const std::vector<std::array<std::uint8_t, 4>>& getPixels32() const { return pixels_; }
    bool setPixels32(const std::vector<std::array<std::uint8_t, 4>>& pixels);

    // The upload to the graphics device; counted so that callers can see it happened.
    void apply(bool updateMipmaps = true);
    int applyCount() const { return applies_; }

    static std::uint8_t toByte(float channel);  // clamped to [0, 1], rounded to nearest

private:
    std::size_t index(int x, int y) const;
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = true;
    int applies_ = 0;
    std::vector<std::array<std::uint8_t, 4>> pixels_;
};

// ---- renderers -----------------------------------------------------------------------------------

class Renderer : public Behaviour {
    ENGINE_COMPONENT(Renderer, Behaviour)
public:
    // World-space box around the renderer's local bounds (the corners of the local box moved by
    // the full transform).
    virtual Bounds bounds() const;
    // Local-space box of what is drawn: the mesh of the object's MeshFilter for a plain renderer.
    virtual Bounds localBounds() const;

    Asset<Material> sharedMaterial() const;
    void setSharedMaterial(Asset<Material> m);
    const std::vector<Asset<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<Asset<Material>> list) { materials_ = std::move(list); }

    // The renderer's own copy of its first material, made on first request; null without materials.
    Asset<Material> material();
    void setMaterial(Asset<Material> m) { setSharedMaterial(std::move(m)); }
    // Own copies of every slot, each made on first request.
    std::vector<Asset<Material>> materials();
    void setMaterials(std::vector<Asset<Material>> list) { materials_ = std::move(list); }

    bool hasPropertyBlock() const { return hasBlock_; }
    void getPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    void setPropertyBlock(const MaterialPropertyBlock& block);

private:
    Asset<Material> ownCopy(std::size_t slot);
    std::vector<Asset<Material>> materials_;
    std::vector<Asset<Material>> ownCopies_;
    MaterialPropertyBlock block_;
    bool hasBlock_ = false;
};

class SpriteRenderer : public Renderer {
    ENGINE_COMPONENT(SpriteRenderer, Renderer)
public:
    Asset<Sprite> sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

class LineRenderer : public Renderer {
    ENGINE_COMPONENT(LineRenderer, Renderer)
public:
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void setPositionCount(int count);  // new points start at the origin
    // An index outside [0, positionCount) logs an error and changes nothing.
    void setPosition(int index, const Vec3& position);
    Vec3 getPosition(int index) const;  // (0, 0, 0) when out of range
    void setPositions(std::vector<Vec3> list) { positions_ = std::move(list); }
    const std::vector<Vec3>& positions() const { return positions_; }
    // The points are in world space; so is their box.
    Bounds bounds() const override;

private:
    std::vector<Vec3> positions_;
};

class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter, Component)
public:
    Asset<Mesh> sharedMesh() const { return mesh_; }
    void setSharedMesh(Asset<Mesh> m) { mesh_ = std::move(m); }
    // The filter's own copy, made on first call; from then on it is also the shared mesh.
    Asset<Mesh> mesh();
    void setMesh(Asset<Mesh> m) { setSharedMesh(std::move(m)); }

private:
    Asset<Mesh> mesh_;
    Asset<Mesh> ownCopy_;
};

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem, Component)
public:
    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

private:
    bool playing_ = false;
};

enum class LightType { Spot, Directional, Point };

class Light : public Behaviour {
    ENGINE_COMPONENT(Light, Behaviour)
public:
    LightType lightType = LightType::Directional;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
};

// ---- render settings -----------------------------------------------------------------------------

enum class AmbientMode { Skybox, Trilight, Flat };

class RenderSettings : public Service {
public:
    explicit RenderSettings(Runtime& rt) : Service(rt, Slot::StateOnly) {}
    static RenderSettings& current();

    Asset<Material> skybox;
    AmbientMode ambientMode = AmbientMode::Skybox;
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    float ambientIntensity = 1.0f;

    // Recomputes the environment (ambient) lighting from the current sky.
    void updateEnvironment() { ++environmentUpdates_; }
    int environmentUpdates() const { return environmentUpdates_; }

private:
    int environmentUpdates_ = 0;
};

// ---- cameras -------------------------------------------------------------------------------------

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance >= 0 are on the inner side.
struct Plane {
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    float signedDistance(const Vec3& p) const;
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
    ENGINE_COMPONENT(Camera, Behaviour)
public:
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int pixelWidth = 1920;
    int pixelHeight = 1080;
    // Marks this camera as the main one even without the "MainCamera" tag.
    bool isMain = false;

    // Width over height: pixelWidth / pixelHeight unless set.
    float aspect() const;
    void setAspect(float a) { aspect_ = a; }
    void resetAspect() { aspect_ = 0.0f; }

    // The first enabled camera on an active object that is tagged "MainCamera" or marked main.
    static Camera* main();

    // x and y from 0 to 1 across the view, z the signed depth in world units along the view
    // direction. A point behind the camera has z < 0 and its x and y are mirrored.
    Vec3 worldToViewportPoint(const Vec3& world) const;
    // As above, x and y in pixels.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // From the near plane through the pixel (z of the screen point is ignored).
    Ray screenPointToRay(const Vec3& screen) const;
    Ray viewportPointToRay(const Vec3& viewport) const;

    // Left, right, bottom, top, near, far; normals point into the view volume.
    std::array<Plane, 6> frustumPlanes() const;

private:
    float aspect_ = 0.0f;
};

std::array<Plane, 6> calculateFrustumPlanes(const Camera& camera);
// True when the box is inside the planes or crosses them (conservative: a box near a corner of
// the volume may pass while lying just outside).
bool testPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& box);

// Per-camera data of the render pipeline.
class CameraRenderData : public Component {
    ENGINE_COMPONENT(CameraRenderData, Component)
public:
    bool renderPostProcessing = false;
};

// ---- post-processing -----------------------------------------------------------------------------

class VolumeComponent {
public:
    virtual ~VolumeComponent() = default;
    bool active = true;
};

class ColorAdjustments : public VolumeComponent {
public:
    float postExposure = 0.0f;  // exposure stops
};

class VolumeProfile {
public:
    // The override of that kind, or null when the profile holds none.
    template <class T>
    T* tryGet() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    bool has() const { return tryGet<T>() != nullptr; }
    // Adds an override of that kind, or returns the one already there.
    template <class T>
    T* add() {
        if (T* existing = tryGet<T>()) return existing;
        auto c = std::make_shared<T>();
        T* raw = c.get();
        components_.push_back(std::move(c));
        return raw;
    }
    template <class T>
    void remove() {
        std::erase_if(components_, [](const std::shared_ptr<VolumeComponent>& c) {
            return dynamic_cast<T*>(c.get()) != nullptr;
        });
    }

private:
    std::vector<std::shared_ptr<VolumeComponent>> components_;
};

class Volume : public Behaviour {
    ENGINE_COMPONENT(Volume, Behaviour)
public:
    bool isGlobal = true;
    float weight = 1.0f;
    float priority = 0.0f;
    VolumeProfile profile;
};

}  // namespace engine
