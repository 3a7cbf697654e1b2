/*
 * Tracks keys, mouse and controller buttons, lets objects be grabbed and turned by a hand point,
 * and holds joints to a hinge. Input events reach apply() through a queue emptied in the input
 * step, or directly through the static apply functions; queries then compare the frame stored for
 * a control with the current one. For grabbing, HandToolkit visits the held Grabbables after
 * update, and each passes the call on to its transformers. These are initialized before the first
 * grab begins, then compare the grab's start point with the current hand point.
 */
#include "engine/input.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

// ---- names ---------------------------------------------------------------------------------------

namespace {

struct KeyEntry {
    KeyCode key;
    const char* name;
};

// Name lookup, keyName() and allKeyCodes() all read this table. A key code without an entry can't
// be found by name, is reported as "None" and is left out of the full list.
constexpr std::array kKeys = {
    KeyEntry{KeyCode::None, "None"},
    KeyEntry{KeyCode::Backspace, "Backspace"},
    KeyEntry{KeyCode::Tab, "Tab"},
    KeyEntry{KeyCode::Return, "Return"},
    KeyEntry{KeyCode::Escape, "Escape"},
    KeyEntry{KeyCode::Space, "Space"},
    KeyEntry{KeyCode::Delete, "Delete"},
    KeyEntry{KeyCode::Insert, "Insert"},
    KeyEntry{KeyCode::Home, "Home"},
    KeyEntry{KeyCode::End, "End"},
    KeyEntry{KeyCode::PageUp, "PageUp"},
    KeyEntry{KeyCode::PageDown, "PageDown"},
    KeyEntry{KeyCode::UpArrow, "UpArrow"},
    KeyEntry{KeyCode::DownArrow, "DownArrow"},
    KeyEntry{KeyCode::RightArrow, "RightArrow"},
    KeyEntry{KeyCode::LeftArrow, "LeftArrow"},
    KeyEntry{KeyCode::Alpha0, "Alpha0"},
    KeyEntry{KeyCode::Alpha1, "Alpha1"},
    KeyEntry{KeyCode::Alpha2, "Alpha2"},
    KeyEntry{KeyCode::Alpha3, "Alpha3"},
    KeyEntry{KeyCode::Alpha4, "Alpha4"},
    KeyEntry{KeyCode::Alpha5, "Alpha5"},
    KeyEntry{KeyCode::Alpha6, "Alpha6"},
    KeyEntry{KeyCode::Alpha7, "Alpha7"},
    KeyEntry{KeyCode::Alpha8, "Alpha8"},
    KeyEntry{KeyCode::Alpha9, "Alpha9"},
    KeyEntry{KeyCode::A, "A"},
    KeyEntry{KeyCode::B, "B"},
    KeyEntry{KeyCode::C, "C"},
    KeyEntry{KeyCode::D, "D"},
    KeyEntry{KeyCode::E, "E"},
    KeyEntry{KeyCode::F, "F"},
    KeyEntry{KeyCode::G, "G"},
    KeyEntry{KeyCode::H, "H"},
    KeyEntry{KeyCode::I, "I"},
    KeyEntry{KeyCode::J, "J"},
    KeyEntry{KeyCode::K, "K"},
    KeyEntry{KeyCode::L, "L"},
    KeyEntry{KeyCode::M, "M"},
    KeyEntry{KeyCode::N, "N"},
    KeyEntry{KeyCode::O, "O"},
    KeyEntry{KeyCode::P, "P"},
    KeyEntry{KeyCode::Q, "Q"},
    KeyEntry{KeyCode::R, "R"},
    KeyEntry{KeyCode::S, "S"},
    KeyEntry{KeyCode::T, "T"},
    KeyEntry{KeyCode::U, "U"},
    KeyEntry{KeyCode::V, "V"},
    KeyEntry{KeyCode::W, "W"},
    KeyEntry{KeyCode::X, "X"},
    KeyEntry{KeyCode::Y, "Y"},
    KeyEntry{KeyCode::Z, "Z"},
    KeyEntry{KeyCode::F1, "F1"},
    KeyEntry{KeyCode::F2, "F2"},
    KeyEntry{KeyCode::F3, "F3"},
    KeyEntry{KeyCode::F4, "F4"},
    KeyEntry{KeyCode::F5, "F5"},
    KeyEntry{KeyCode::F6, "F6"},
    KeyEntry{KeyCode::F7, "F7"},
    KeyEntry{KeyCode::F8, "F8"},
    KeyEntry{KeyCode::F9, "F9"},
    KeyEntry{KeyCode::F10, "F10"},
    KeyEntry{KeyCode::F11, "F11"},
    KeyEntry{KeyCode::F12, "F12"},
    KeyEntry{KeyCode::LeftShift, "LeftShift"},
    KeyEntry{KeyCode::RightShift, "RightShift"},
    KeyEntry{KeyCode::LeftControl, "LeftControl"},
    KeyEntry{KeyCode::RightControl, "RightControl"},
    KeyEntry{KeyCode::LeftAlt, "LeftAlt"},
    KeyEntry{KeyCode::RightAlt, "RightAlt"},
    KeyEntry{KeyCode::Keypad0, "Keypad0"},
    KeyEntry{KeyCode::Keypad1, "Keypad1"},
    KeyEntry{KeyCode::Keypad2, "Keypad2"},
    KeyEntry{KeyCode::Keypad3, "Keypad3"},
    KeyEntry{KeyCode::Keypad4, "Keypad4"},
    KeyEntry{KeyCode::Keypad5, "Keypad5"},
    KeyEntry{KeyCode::Keypad6, "Keypad6"},
    KeyEntry{KeyCode::Keypad7, "Keypad7"},
    KeyEntry{KeyCode::Keypad8, "Keypad8"},
    KeyEntry{KeyCode::Keypad9, "Keypad9"},
    KeyEntry{KeyCode::KeypadEnter, "KeypadEnter"},
    KeyEntry{KeyCode::KeypadPlus, "KeypadPlus"},
    KeyEntry{KeyCode::KeypadMinus, "KeypadMinus"},
    KeyEntry{KeyCode::Minus, "Minus"},
    KeyEntry{KeyCode::Equals, "Equals"},
    KeyEntry{KeyCode::Comma, "Comma"},
    KeyEntry{KeyCode::Period, "Period"},
    KeyEntry{KeyCode::Slash, "Slash"},
    KeyEntry{KeyCode::Semicolon, "Semicolon"},
    KeyEntry{KeyCode::Quote, "Quote"},
    KeyEntry{KeyCode::LeftBracket, "LeftBracket"},
    KeyEntry{KeyCode::RightBracket, "RightBracket"},
    KeyEntry{KeyCode::Backslash, "Backslash"},
};

struct ButtonEntry {
    ControllerButton button;
    const char* name;
};

constexpr std::array kButtons = {
    ButtonEntry{ControllerButton::A, "A"},
    ButtonEntry{ControllerButton::B, "B"},
    ButtonEntry{ControllerButton::X, "X"},
    ButtonEntry{ControllerButton::Y, "Y"},
    ButtonEntry{ControllerButton::Menu, "Menu"},
    ButtonEntry{ControllerButton::LeftTrigger, "LeftTrigger"},
    ButtonEntry{ControllerButton::RightTrigger, "RightTrigger"},
    ButtonEntry{ControllerButton::LeftGrip, "LeftGrip"},
    ButtonEntry{ControllerButton::RightGrip, "RightGrip"},
    ButtonEntry{ControllerButton::LeftStick, "LeftStick"},
    ButtonEntry{ControllerButton::RightStick, "RightStick"},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII text.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Searches twice so that an exact spelling wins over one differing in case. "escape" fails the
// first pass and finds "Escape" in the second. Works for any entry type with a name member.
template <class Entry, std::size_t N>
std::optional<Entry> lookup(const std::array<Entry, N>& table, std::string_view name) {
    for (const auto& e : table)
        if (name == e.name) return e;
    for (const auto& e : table)
        if (sameIgnoringCase(name, e.name)) return e;
    return std::nullopt;
}

// Input that arrived for the frame being stepped before the service existed.
Static<std::vector<Input::Event>> g_early;

}  // namespace

std::optional<KeyCode> keyCodeFromName(std::string_view name) {
    if (auto e = lookup(kKeys, name)) return e->key;
    return std::nullopt;
}

const char* keyName(KeyCode key) {
    for (const auto& e : kKeys)
        if (e.key == key) return e.name;
    return "None";
}

const std::vector<KeyCode>& allKeyCodes() {
    // Built once, on the first call, in table order; later calls return the same vector, so the
    // reference stays valid.
    static const std::vector<KeyCode> all = [] {
        std::vector<KeyCode> v;
        for (const auto& e : kKeys)
            if (e.key != KeyCode::None) v.push_back(e.key);
        return v;
    }();
    return all;
}

std::optional<ControllerButton> controllerButtonFromName(std::string_view name) {
    if (auto e = lookup(kButtons, name)) return e->button;
    return std::nullopt;
}

const char* controllerButtonName(ControllerButton button) {
    for (const auto& e : kButtons)
        if (e.button == button) return e.name;
    return "?";
}

// ---- the input service ---------------------------------------------------------------------------

Input::Input(Runtime& rt) : Service(rt, Slot::Input) {
    std::vector<Event> early;
    // Swapping empties the shared list before its events are applied, so another Input made later
    // doesn't replay them. The events keep the frame they were stamped with on arrival.
    early.swap(g_early.get());
    for (const Event& e : early) apply(e);
}

Input& Input::current() { return runtime().service<Input>(); }

void Input::onInputStep() {
    if (queue_.empty()) return;
    std::vector<Event> events;
    // The queue is taken over whole, so it is already empty while its events are applied in the
    // order they came.
    events.swap(queue_);
    for (Event& e : events) {
        // The frame that counts is the one handling the event, not the one that queued it. A key
        // queued after the input step of frame 7 is seen as going down in frame 8.
        e.frame = rt_.frameCount();
        apply(e);
    }
}

void Input::apply(const Event& e) {
    if (e.kind == Event::Kind::MouseMove) {
        mouse_ = Vec3(e.position, 0.0f);
        return;
    }
    // The kind is part of the id, so a mouse button and a key with the same number stay separate
    // controls.
    const std::pair<int, int> id{static_cast<int>(e.kind), e.code};
    auto it = controls_.find(id);
    if (it == controls_.end()) {
        if (!e.down) return;  // releasing what was never pressed changes nothing
        // The limit starts a clean-up rather than refusing the press: when everything is held or
        // changed in this frame, the map still grows. It runs before the insertion, so the new
        // control can't be swept away.
        if (controls_.size() >= kControlsKept) forgetReleased();
        it = controls_.emplace(id, Control{}).first;
    }
    Control& c = it->second;
    if (e.down) {
        // A repeated down must not renew downFrame, or a held key would count as freshly pressed
        // again.
        if (c.held) return;  // no auto-repeat
        c.held = true;
        c.downFrame = e.frame;
    } else {
        if (!c.held) return;
        c.held = false;
        // downFrame is left alone, so a press and release within one frame answer true to both the
        // down and the up query, while held is already false.
        c.upFrame = e.frame;
    }
}

// Controls released before this frame answer every query as if never pressed: they can go, so
// a session pressing ever new codes keeps only what is held or changed in this frame.
void Input::forgetReleased() {
    const std::int64_t now = rt_.frameCount();
    std::erase_if(controls_, [now](const auto& entry) {
        const Control& c = entry.second;
        // The comparison is strict because isDown() and isUp() still need controls that changed in
        // the current frame.
        return !c.held && c.downFrame < now && c.upFrame < now;
    });
}

const Input::Control* Input::control(Event::Kind kind, int code) const {
    auto it = controls_.find({static_cast<int>(kind), code});
    return it == controls_.end() ? nullptr : &it->second;
}

bool Input::isDown(Event::Kind kind, int code) const {
    // A control that was never pressed, or was forgotten since, has no entry and answers false;
    // the same goes for isUp() and isHeld().
    const Control* c = control(kind, code);
    return c && c->downFrame == rt_.frameCount();
}
bool Input::isUp(Event::Kind kind, int code) const {
    const Control* c = control(kind, code);
    return c && c->upFrame == rt_.frameCount();
}
bool Input::isHeld(Event::Kind kind, int code) const {
    const Control* c = control(kind, code);
    return c && c->held;
}

bool Input::getKey(KeyCode key) const { return isHeld(Event::Kind::Key, static_cast<int>(key)); }
bool Input::getKeyDown(KeyCode key) const { return isDown(Event::Kind::Key, static_cast<int>(key)); }
bool Input::getKeyUp(KeyCode key) const { return isUp(Event::Kind::Key, static_cast<int>(key)); }

bool Input::anyKey() const {
    // Controller buttons share the map, so the kind has to be checked: a held trigger doesn't
    // count as a key here.
    for (auto& [id, c] : controls_)
        if (c.held && (id.first == static_cast<int>(Event::Kind::Key) || id.first == static_cast<int>(Event::Kind::Mouse)))
            return true;
    return false;
}

bool Input::getMouseButton(int button) const { return isHeld(Event::Kind::Mouse, button); }
bool Input::getMouseButtonDown(int button) const { return isDown(Event::Kind::Mouse, button); }
bool Input::getMouseButtonUp(int button) const { return isUp(Event::Kind::Mouse, button); }

bool Input::getButton(ControllerButton button) const { return isHeld(Event::Kind::Button, static_cast<int>(button)); }
bool Input::getButtonDown(ControllerButton button) const {
    return isDown(Event::Kind::Button, static_cast<int>(button));
}
bool Input::getButtonUp(ControllerButton button) const { return isUp(Event::Kind::Button, static_cast<int>(button)); }

// The queue functions only record the event. No query changes before the next input step, and the
// frame is filled in there.
void Input::queueKey(KeyCode key, bool down) { queue_.push_back({Event::Kind::Key, static_cast<int>(key), down}); }
void Input::queueMouseButton(int button, bool down) { queue_.push_back({Event::Kind::Mouse, button, down}); }
void Input::queueMousePosition(const Vec2& position) {
    Event e;
    e.kind = Event::Kind::MouseMove;
    e.position = position;
    queue_.push_back(e);
}
void Input::queueButton(ControllerButton button, bool down) {
    queue_.push_back({Event::Kind::Button, static_cast<int>(button), down});
}

// These never create the service: they run inside step 1, while the services are being visited.
void Input::applyKeyNow(Runtime& rt, KeyCode key, bool down) {
    Event e{Event::Kind::Key, static_cast<int>(key), down};
    // Stamped here because the constructor applies early events as they are. If the service is
    // first made in a later frame, a key pressed early still counts as held but no longer as going
    // down.
    e.frame = rt.frameCount();
    if (Input* in = rt.findService<Input>()) in->apply(e);
    else g_early.get().push_back(e);
}

void Input::applyButtonNow(Runtime& rt, ControllerButton button, bool down) {
    Event e{Event::Kind::Button, static_cast<int>(button), down};
    e.frame = rt.frameCount();
    if (Input* in = rt.findService<Input>()) in->apply(e);
    else g_early.get().push_back(e);
}

void Input::applyMouseButtonNow(Runtime& rt, int button, bool down) {
    Event e{Event::Kind::Mouse, button, down};
    e.frame = rt.frameCount();
    if (Input* in = rt.findService<Input>()) in->apply(e);
    else g_early.get().push_back(e);
}

void Input::applyMousePositionNow(Runtime& rt, const Vec2& position) {
    Event e;
    e.kind = Event::Kind::MouseMove;
    e.position = position;
    e.frame = rt.frameCount();
    if (Input* in = rt.findService<Input>()) in->apply(e);
    else g_early.get().push_back(e);
}

// ---- headset -------------------------------------------------------------------------------------

void PassthroughManager::describe(TypeBuilder<PassthroughManager>& b) {
    b.field("isPassthroughEnabled", &PassthroughManager::isPassthroughEnabled);
}

// ---- hand toolkit --------------------------------------------------------------------------------

void InteractableView::describe(TypeBuilder<InteractableView>& b) { b.op("SetState", &InteractableView::setStateOp); }

void InteractableView::setState(InteractableState s) {
    if (s == state_) return;
    InteractableState previous = state_;
    // Stored before the raise, so listeners reading the state see the new one, and a listener
    // setting that same state again ends at the check above instead of looping.
    state_ = s;
    stateChanged.raise(previous, s);
}

void InteractableView::setStateOp(int s) {
    // Checked before the cast, so a number from a binding can't become a state outside the enum; a
    // refused number leaves the state as it was.
    if (s < 0 || s > 3) {
        log::engineWrite(log::Level::Error, "Interactable state " + std::to_string(s) + " is not one of 0 to 3", this);
        return;
    }
    setState(static_cast<InteractableState>(s));
}

void Grabbable::describe(TypeBuilder<Grabbable>& b) {
    // grab() is overloaded, and the cast picks the version without a hand point for the "Grab"
    // operation.
    b.field("transformers", &Grabbable::transformers)
        .op("Grab", static_cast<void (Grabbable::*)()>(&Grabbable::grab))
        .op("Release", &Grabbable::release);
}

// Held objects are moved from the toolkit's afterUpdate(), so the service is asked for as soon as
// a grabbable wakes.
void Grabbable::awake() { runtime().service<HandToolkit>(); }

void Grabbable::start() { ensureInitialized(); }

// Disabling ends the grab properly: the transformers get their endTransform() and the earlier
// state returns.
void Grabbable::onDisabled() { release(); }

void Grabbable::ensureInitialized() {
    if (initialized_) return;
    // Both start() and the first grab() come here, whichever is first. The flag is set before any
    // transformer runs, so a transformer that grabs from its initialize() doesn't start a second
    // round.
    initialized_ = true;
    resolved_.clear();
    // With no transformers listed, those on the same scene object are used. A list replaces that
    // search entirely, and its entries may sit on other objects; unusable ones are logged and
    // skipped while the rest still work.
    if (transformers.empty()) {
        for (auto& c : sceneObject().components())
            if (dynamic_cast<GrabTransformer*>(c.get())) resolved_.emplace_back(c.get());
    } else {
        for (auto& ref : transformers) {
            Component* c = ref.get();
            if (!c) {
                log::engineWrite(log::Level::Debug, "A grab transformer of '" + objectName() + "' is missing", this);
                continue;
            }
            if (!dynamic_cast<GrabTransformer*>(c)) {
                log::engineWrite(log::Level::Error,
                                 "'" + c->type().name + "' on '" + c->objectName() + "' is not a grab transformer", this);
                continue;
            }
            resolved_.push_back(ref);
        }
    }
    for (GrabTransformer* t : activeTransformers())
        guarded("grab transformer", this, [&] { t->initialize(*this); });
}

// Goes through the references afresh on each call, so a component that is gone drops out. The raw
// pointers are meant for immediate use, not for keeping.
std::vector<GrabTransformer*> Grabbable::activeTransformers() {
    std::vector<GrabTransformer*> out;
    for (auto& ref : resolved_)
        if (Component* c = ref.get())
            if (auto* t = dynamic_cast<GrabTransformer*>(c)) out.push_back(t);
    return out;
}

// Without a hand point the object's own position stands in for it.
void Grabbable::grab() { grab(transform().position()); }

void Grabbable::grab(const Vec3& handPoint) {
    if (!isActiveAndEnabled()) {
        log::engineWrite(log::Level::Debug, "'" + objectName() + "' cannot be grabbed while inactive or disabled", this);
        return;
    }
    // Stored before the check for an existing grab, so calling grab() again on a held object moves
    // the hand. The start point and the saved state stay those of the first call.
    handPoint_ = handPoint;
    if (grabbed_) return;
    ensureInitialized();
    grabbed_ = true;
    startPoint_ = handPoint;
    // Must be read before the state becomes Select, since release() goes back to this value.
    beforeGrab_ = state();
    setState(InteractableState::Select);
    for (GrabTransformer* t : activeTransformers())
        guarded("grab transformer", this, [&] { t->beginTransform(); });
}

void Grabbable::release() {
    if (!grabbed_) return;
    // Cleared first, so a release() called again from a transformer or a state listener returns at
    // once.
    grabbed_ = false;
    for (GrabTransformer* t : activeTransformers())
        guarded("grab transformer", this, [&] { t->endTransform(); });
    setState(beforeGrab_);
}

void Grabbable::updateTransformers() {
    for (GrabTransformer* t : activeTransformers())
        guarded("grab transformer", this, [&] { t->updateTransform(); });
}

void HandToolkit::afterUpdate() {
    // Collected first and updated afterwards, because a transformer's code may add, disable or
    // destroy behaviours while it runs. For the same reason each entry is checked again just
    // before its update.
    std::vector<Ref<Grabbable>> held;
    for (Behaviour* b : rt_.behaviours())
        if (auto* g = dynamic_cast<Grabbable*>(b))
            if (g->isGrabbed()) held.emplace_back(g);
    for (auto& ref : held)
        if (Grabbable* g = ref.get())
            if (g->isGrabbed() && g->isActiveAndEnabled()) g->updateTransformers();
}

void OneHandRotateTransformer::describe(TypeBuilder<OneHandRotateTransformer>& b) {
    b.field("pivot", &OneHandRotateTransformer::pivot)
        .field("rotationAxis", &OneHandRotateTransformer::rotationAxis)
        .field("constrainAngle", &OneHandRotateTransformer::constrainAngle)
        .field("minAngle", &OneHandRotateTransformer::minAngle)
        .field("maxAngle", &OneHandRotateTransformer::maxAngle);
}

Transform& OneHandRotateTransformer::pivotTransform() const {
    // Without a pivot the transformer turns its own object.
    if (Transform* p = pivot.get()) return *p;
    return transform();
}

Vec3 OneHandRotateTransformer::axisVector() const {
    switch (rotationAxis) {
        case 0: return {1.0f, 0.0f, 0.0f};
        case 2: return {0.0f, 0.0f, 1.0f};
        // 1 and every number outside 0 to 2 mean the Y axis.
        default: return {0.0f, 1.0f, 0.0f};
    }
}

void OneHandRotateTransformer::initialize(Grabbable& grabbable) {
    grabbable_ = Ref<Grabbable>(&grabbable);
    // This rotation is angle zero for all later grabs; angle_ and the limits are measured from it.
    baseRotation_ = pivotTransform().localRotation();
    angle_ = 0.0f;
    initialized_ = true;
}

// A new grab continues from the angle reached so far: after a first turn to 30 degrees, a second
// one of 20 ends at 50.
void OneHandRotateTransformer::beginTransform() { startAngle_ = angle_; }

void OneHandRotateTransformer::updateTransform() {
    Grabbable* g = grabbable_.get();
    if (!initialized_ || !g) return;
    Transform& p = pivotTransform();
    Quat parentRot = p.parent() ? p.parent()->rotation() : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    Vec3 a = axisVector();
    // The base rotation serves here instead of the current one: turning about the axis doesn't
    // move the axis, so the result is the same and doesn't pick up rounding from earlier frames.
    Vec3 worldAxis = glm::normalize(parentRot * baseRotation_ * a);
    // Removes the part along the axis, leaving the direction within the plane of rotation. For the
    // Y axis, (1, 5, 2) becomes (1, 0, 2).
    auto flat = [&](Vec3 v) { return v - worldAxis * glm::dot(v, worldAxis); };
    Vec3 v0 = flat(g->grabStartPoint() - p.position());
    Vec3 v1 = flat(g->handPoint() - p.position());
    constexpr float kTiny = 1e-6f;
    // A point on the axis has no direction around it, so the last angle is kept.
    if (glm::length(v0) < kTiny || glm::length(v1) < kTiny) return;
    // Signed angle from start to hand, in degrees. About Y, going from (0, 0, 1) to (1, 0, 0)
    // gives a cross product of (0, 1, 0) and a dot product of 0, so +90. The range ends at 180
    // either way: a turn of 190 reads as -170.
    float delta = std::atan2(glm::dot(glm::cross(v0, v1), worldAxis), glm::dot(v0, v1)) * 57.29578f;
    float next = startAngle_ + delta;
    // The limits apply to the total angle, not to this grab's share: starting at 40 with a turn of
    // 70 and limits of -90 and 90, 110 becomes 90. The min and max accept limits given in reverse,
    // which std::clamp alone doesn't allow.
    if (constrainAngle) next = std::clamp(next, std::min(minAngle, maxAngle), std::max(minAngle, maxAngle));
    angle_ = next;
    // Set from the base rotation rather than added to the current one, so errors don't build up
    // over the frames.
    p.setLocalRotation(baseRotation_ * math::angleAxis(angle_, a));
}

// ---- inverse kinematics --------------------------------------------------------------------------

void HingeRotationLimit::describe(TypeBuilder<HingeRotationLimit>& b) {
    b.field("axis", &HingeRotationLimit::axis)
        .field("useLimits", &HingeRotationLimit::useLimits)
        .field("lowerLimit", &HingeRotationLimit::lowerLimit)
        .field("upperLimit", &HingeRotationLimit::upperLimit)
        .privateField("lastAngle", &HingeRotationLimit::lastAngle_);
}

// The rotation at waking is the hinge's zero, so the limits are relative to that pose.
void HingeRotationLimit::awake() { rest_ = transform().localRotation(); }

void HingeRotationLimit::apply() {
    float len = glm::length(axis);
    // Written this way round to catch NaN as well as zero. The rotation and lastAngle_ then stay
    // as they are.
    if (!(len > 0.0f)) return;
    Vec3 a = axis / len;
    // The turn since rest, expressed in the rest pose's own frame, where the axis is given too.
    Quat q = glm::inverse(rest_) * transform().localRotation();
    // The twist about the axis: the part of the rotation a hinge can make.
    float along = glm::dot(Vec3(q.x, q.y, q.z), a);
    float angle = 2.0f * std::atan2(along, q.w) * 57.29578f;
    // Doubling the half angle can leave the usual range, so it is brought back to above -180 and
    // up to 180. A half angle of 100 gives 200, which becomes -160; without this the limits would
    // clamp it to the wrong end.
    if (angle > 180.0f) angle -= 360.0f;
    if (angle <= -180.0f) angle += 360.0f;
    if (useLimits) angle = std::clamp(angle, std::min(lowerLimit, upperLimit), std::max(lowerLimit, upperLimit));
    // Rebuilt from the twist alone, so any tilt away from the axis is dropped even when useLimits
    // is off.
    transform().setLocalRotation(rest_ * math::angleAxis(angle, a));
    // Holds the angle after limiting, the one actually applied.
    lastAngle_ = angle;
}

}  // namespace engine
