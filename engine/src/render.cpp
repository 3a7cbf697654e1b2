/*
 * Keeps the data that drawing depends on: material properties, texture pixels in memory, renderers
 * with their bounds, and cameras that project points and build frustum planes. Renderers and mesh
 * filters can hold assets shared with others, and swap in a private copy when an editable one is
 * requested. Cameras work out their projection on each call from the transform and their own
 * fields, so nothing has to be refreshed after a change. Frustum planes face inward, and the box
 * test relies on that.
 */
#include "engine/render.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

// ---- properties and materials --------------------------------------------------------------------

Color PropertySet::getColor(const std::string& name) const {
    // A missing name isn't an error: it gives transparent black here, and zero or null in the
    // other getters.
    auto it = colors_.find(name);
    return it == colors_.end() ? Color{0.0f, 0.0f, 0.0f, 0.0f} : it->second;
}

float PropertySet::getFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

Vec4 PropertySet::getVector(const std::string& name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vec4(0.0f) : it->second;
}

Asset<Texture2D> PropertySet::getTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void PropertySet::clear() {
    colors_.clear();
    floats_.clear();
    vectors_.clear();
    textures_.clear();
}

Material::Material(std::string n) : name(std::move(n)) { setColor(Color{1.0f, 1.0f, 1.0f, 1.0f}); }

// ---- textures ------------------------------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format), mipChain_(mipChain) {
    // The initialisers have already raised each side to at least 1, so a request for 0 by 8 is
    // reported but still gives a 1 by 8 texture. Pixels start opaque black.
    if (width < 1 || height < 1)
        log::engineWrite(log::Level::Error, "A texture needs a width and a height of at least 1");
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), {0, 0, 0, 255});
}

int Texture2D::mipmapCount() const {
    if (!mipChain_) return 1;
    int levels = 1;
    // Halving rounds down and the full-size level counts too, so a larger side of 256 or 300 gives
    // 9 levels either way.
    for (int s = std::max(width_, height_); s > 1; s /= 2) ++levels;
    return levels;
}

std::uint8_t Texture2D::toByte(float channel) {
    if (!(channel > 0.0f)) return 0;  // also NaN
    if (channel >= 1.0f) return 255;
    // Rounding to nearest means a colour read with getPixel and written back leaves the bytes
    // unchanged. A channel of 0.5 becomes 128.
    return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

std::size_t Texture2D::index(int x, int y) const {
    // Brings any coordinate inside the texture: Clamp pins it to the edge, other modes repeat. The
    // remainder keeps the sign of v, so with a width of 4, x = -1 first gives -1 and then 3.
    auto wrap = [this](int v, int size) {
        if (wrapMode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
        int m = v % size;
        return m < 0 ? m + size : m;
    };
    return static_cast<std::size_t>(wrap(y, height_)) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(wrap(x, width_));
}

Color Texture2D::getPixel(int x, int y) const {
    const auto& p = pixels_[index(x, y)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    pixels_[index(x, y)] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

std::vector<Color> Texture2D::getPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (const auto& p : pixels_) out.push_back({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
    return out;
}

bool Texture2D::setPixels(const std::vector<Color>& colors) {
    // Checked before anything is written, so a wrong count leaves the image as it was.
    if (colors.size() != pixels_.size()) {
        log::engineWrite(log::Level::Error, "setPixels needs " + std::to_string(pixels_.size()) + " colours, got " +
                                                std::to_string(colors.size()));
        return false;
    }
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const Color& c = colors[i];
        pixels_[i] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    }
    return true;
}

bool Texture2D::setPixels32(const std::vector<std::array<std::uint8_t, 4>>& pixels) {
    // pixels_ must keep exactly width times height entries, because index works from the two sizes
    // and not from the vector.
    if (pixels.size() != pixels_.size()) {
        log::engineWrite(log::Level::Error, "setPixels32 needs " + std::to_string(pixels_.size()) + " pixels, got " +
                                                std::to_string(pixels.size()));
        return false;
    }
    pixels_ = pixels;
    return true;
}

void Texture2D::apply(bool updateMipmaps) {
    (void)updateMipmaps;
    // The setters have already changed pixels_, so this only counts the calls.
    ++applies_;
}

// ---- renderers -----------------------------------------------------------------------------------

void Renderer::describe(TypeBuilder<Renderer>& b) { b.field("sharedMaterials", &Renderer::materials_); }

Bounds Renderer::localBounds() const {
    if (auto* f = getComponent<MeshFilter>())
        if (auto m = f->sharedMesh()) return m->bounds;
    return Bounds();
}

Bounds Renderer::bounds() const {
    Bounds local = localBounds();
    Mat4 m = transform().localToWorldMatrix();
    Vec3 lo(0.0f), hi(0.0f);
    // A rotated box no longer lines up with the world axes, so all eight corners are transformed
    // and enclosed again. The bits of i pick the sign on each axis: i = 5 means +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        Vec3 corner = local.center + Vec3((i & 1) ? local.extents.x : -local.extents.x,
                                          (i & 2) ? local.extents.y : -local.extents.y,
                                          (i & 4) ? local.extents.z : -local.extents.z);
        Vec3 w = Vec3(m * Vec4(corner, 1.0f));
        if (i == 0) {
            // The first corner sets both limits; starting from zero would stretch the box to the
            // world origin.
            lo = hi = w;
        } else {
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    // The second argument is the full size, while the extents used above are half sizes.
    return Bounds((lo + hi) * 0.5f, hi - lo);
}

Asset<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }

void Renderer::setSharedMaterial(Asset<Material> m) {
    // Only the first slot is affected; it is created if the renderer has none.
    if (materials_.empty()) materials_.push_back(std::move(m));
    else materials_.front() = std::move(m);
}

Asset<Material> Renderer::ownCopy(std::size_t slot) {
    // A reference into the slot, so the assignment further down replaces the shared material
    // there. An index past the end throws.
    Asset<Material>& m = materials_.at(slot);
    if (!m) return nullptr;
    // A material already copied by this renderer is returned as it is, so repeated calls give the
    // same instance and keep its edits. One assigned from elsewhere isn't in the list and gets
    // copied.
    for (auto& own : ownCopies_)
        if (own == m) return m;
    auto copy = std::make_shared<Material>(*m);
    copy->name = m->name + " (Instance)";
    ownCopies_.push_back(copy);
    m = copy;
    return copy;
}

Asset<Material> Renderer::material() {
    if (materials_.empty()) return nullptr;
    return ownCopy(0);
}

std::vector<Asset<Material>> Renderer::materials() {
    // Every slot gets its private copy first. The returned vector is itself a copy, so replacing
    // its elements doesn't change the renderer's slots.
    for (std::size_t i = 0; i < materials_.size(); ++i) ownCopy(i);
    return materials_;
}

void Renderer::setPropertyBlock(const MaterialPropertyBlock& block) {
    block_ = block;
    // An empty block counts as having none, so passing one switches the block off.
    hasBlock_ = !block.isEmpty();
}

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite).field("color", &SpriteRenderer::color);
}

void LineRenderer::describe(TypeBuilder<LineRenderer>& b) {
    b.field("positions", &LineRenderer::positions_)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth);
}

void LineRenderer::setPositionCount(int count) {
    // Growing adds points at the origin, shrinking drops them from the end, and a negative count
    // empties the line.
    positions_.resize(static_cast<std::size_t>(std::max(count, 0)), Vec3(0.0f));
}

void LineRenderer::setPosition(int index, const Vec3& position) {
    if (index < 0 || index >= positionCount()) {
        log::engineWrite(log::Level::Error,
                         "Line position index " + std::to_string(index) + " is out of range (" +
                             std::to_string(positionCount()) + " positions)",
                         this);
        return;
    }
    positions_[static_cast<std::size_t>(index)] = position;
}

Vec3 LineRenderer::getPosition(int index) const {
    // Unlike setPosition, a bad index is not logged here.
    if (index < 0 || index >= positionCount()) return Vec3(0.0f);
    return positions_[static_cast<std::size_t>(index)];
}

Bounds LineRenderer::bounds() const {
    // A line without points gives a box of zero size at the object's position. Otherwise the
    // points are enclosed as stored, without the transform that Renderer::bounds applies and
    // without adding the line's width.
    if (positions_.empty()) return Bounds(transform().position(), Vec3(0.0f));
    Vec3 lo = positions_.front(), hi = positions_.front();
    for (const Vec3& p : positions_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Bounds((lo + hi) * 0.5f, hi - lo);
}

void MeshFilter::describe(TypeBuilder<MeshFilter>& b) { b.field("sharedMesh", &MeshFilter::mesh_); }

Asset<Mesh> MeshFilter::mesh() {
    if (!mesh_) return nullptr;
    // The copy is reused only while it is still the current mesh. Once another mesh has been
    // assigned, the next call copies that one.
    if (ownCopy_ && ownCopy_ == mesh_) return mesh_;
    ownCopy_ = std::make_shared<Mesh>(*mesh_);
    ownCopy_->name = mesh_->name + " Instance";
    mesh_ = ownCopy_;
    return mesh_;
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>&) {}

void Light::describe(TypeBuilder<Light>& b) {
    b.field("lightType", &Light::lightType)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

RenderSettings& RenderSettings::current() { return runtime().service<RenderSettings>(); }

// ---- cameras -------------------------------------------------------------------------------------

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Camera pose without scale: the view never stretches with the object.
struct View {
    Vec3 position;
    Quat rotation;
    // Undoes the camera's placement in reverse order: first the position, then the rotation.
    Vec3 toView(const Vec3& world) const { return glm::inverse(rotation) * (world - position); }
    Vec3 toWorldDirection(const Vec3& v) const { return rotation * v; }
};

View viewOf(const Camera& c) { return {c.transform().position(), c.transform().rotation()}; }
}  // namespace

// Positive on the side the normal points to. It is a true distance only if the normal has unit
// length.
float Plane::signedDistance(const Vec3& p) const { return glm::dot(normal, p) + distance; }

void Camera::describe(TypeBuilder<Camera>& b) {
    b.field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("pixelWidth", &Camera::pixelWidth)
        .field("pixelHeight", &Camera::pixelHeight)
        .field("isMain", &Camera::isMain);
}

float Camera::aspect() const {
    // A positive aspect_ takes priority over the pixel size. Otherwise a height of zero gives 1,
    // which avoids a division by zero.
    if (aspect_ > 0.0f) return aspect_;
    return pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
}

Camera* Camera::main() {
    Runtime* rt = Runtime::current();
    if (!rt) return nullptr;
    // The first match in the order of the search wins, and either the flag or the tag is enough.
    // Callers must handle null when no camera qualifies.
    for (Camera* c : rt->findObjectsOfType<Camera>())
        if (c->enabled() && !c->markedForDestruction() && (c->isMain || c->sceneObject().compareTag("MainCamera")))
            return c;
    return nullptr;
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec3 v = viewOf(*this).toView(world);
    // Half the view's height at depth 1. With a 90 degree field of view it is 1, so a point 5 up
    // at depth 10 gives ndcY 0.5 and a viewport y of 0.75.
    float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    // Dividing by the signed depth is what mirrors points behind the camera.
    float w = v.z;
    // A point level with the camera has no projection; the tiny depth avoids dividing by zero,
    // while the returned z stays 0.
    if (w == 0.0f) w = 1e-7f;
    float ndcX = v.x / (w * tanHalf * aspect());
    float ndcY = v.y / (w * tanHalf);
    return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, v.z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec3 vp = worldToViewportPoint(world);
    return {vp.x * static_cast<float>(pixelWidth), vp.y * static_cast<float>(pixelHeight), vp.z};
}

Ray Camera::viewportPointToRay(const Vec3& viewport) const {
    View view = viewOf(*this);
    float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    // Reverses worldToViewportPoint for a point at depth 1; viewport.z is not used.
    Vec3 local((viewport.x * 2.0f - 1.0f) * tanHalf * aspect(), (viewport.y * 2.0f - 1.0f) * tanHalf, 1.0f);
    Ray r;
    // Since local has depth 1, scaling it by nearClipPlane starts the ray on the near plane and
    // not at the eye. Distances along the ray count from there.
    r.origin = view.position + view.toWorldDirection(local * nearClipPlane);
    r.direction = glm::normalize(view.toWorldDirection(local));
    return r;
}

Ray Camera::screenPointToRay(const Vec3& screen) const {
    // A size of zero is replaced by 1 so the division below stays defined.
    float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
    float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
    return viewportPointToRay(Vec3(screen.x / w, screen.y / h, 0.0f));
}

std::array<Plane, 6> Camera::frustumPlanes() const {
    View view = viewOf(*this);
    float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    // The left edge of the view is x = -tanHalfX * z, so points inside satisfy x + tanHalfX * z >=
    // 0, which gives the normal (1, 0, tanHalfX). The other sides change the sign or the axis.
    float tanHalfX = tanHalf * aspect();
    // In view space the side planes pass through the eye.
    std::array<Plane, 6> local = {
        Plane{glm::normalize(Vec3(1.0f, 0.0f, tanHalfX)), 0.0f},   // left
        Plane{glm::normalize(Vec3(-1.0f, 0.0f, tanHalfX)), 0.0f},  // right
        Plane{glm::normalize(Vec3(0.0f, 1.0f, tanHalf)), 0.0f},    // bottom
        Plane{glm::normalize(Vec3(0.0f, -1.0f, tanHalf)), 0.0f},   // top
        Plane{Vec3(0.0f, 0.0f, 1.0f), -nearClipPlane},             // near
        Plane{Vec3(0.0f, 0.0f, -1.0f), farClipPlane},              // far
    };
    std::array<Plane, 6> out;
    for (std::size_t i = 0; i < local.size(); ++i) {
        Vec3 n = view.toWorldDirection(local[i].normal);
        // In world space the distance becomes dot(n, p - position) + d, so the constant part is d
        // - dot(n, position). For an unrotated camera at z = 10 with a near plane of 0.5 this
        // gives -10.5, and a point at z = 10.5 measures 0.
        out[i] = Plane{n, local[i].distance - glm::dot(n, view.position)};
    }
    return out;
}

std::array<Plane, 6> calculateFrustumPlanes(const Camera& camera) { return camera.frustumPlanes(); }

bool testPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& box) {
    // A box is rejected only when it lies wholly outside one plane. One near a corner of the
    // frustum can pass without touching it, so true means possibly visible.
    for (const Plane& p : planes) {
        // The box corner furthest along the normal decides.
        float reach = glm::dot(box.extents, glm::abs(p.normal));
        // With extents of 1 and a normal along z the reach is 1, so a box centred 0.5 behind the
        // plane still passes.
        if (p.signedDistance(box.center) + reach < 0.0f) return false;
    }
    return true;
}

void CameraRenderData::describe(TypeBuilder<CameraRenderData>& b) {
    b.field("renderPostProcessing", &CameraRenderData::renderPostProcessing);
}

void Volume::describe(TypeBuilder<Volume>& b) {
    b.field("isGlobal", &Volume::isGlobal)
        .field("weight", &Volume::weight)
        .field("priority", &Volume::priority)
        .field("profile", &Volume::profile);
}

}  // namespace engine
