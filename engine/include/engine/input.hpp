#pragma once
// Input, headset and hands: keyboard, mouse and controller buttons fed by scripted input at
// step 1, the passthrough switch, the hand toolkit's grabbables, grab transformers and
// interactable views, and the inverse-kinematics hinge limit.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.hpp"
#include "engine/events.hpp"
#include "engine/runtime.hpp"

namespace engine {

enum class KeyCode {
    None,
    Backspace, Tab, Return, Escape, Space, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, RightArrow, LeftArrow,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadEnter, KeypadPlus, KeypadMinus,
    Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash,
};

// "A", "Alpha1", "Space", "UpArrow", ...; exact names first, then ignoring case.
std::optional<KeyCode> keyCodeFromName(std::string_view name);
const char* keyName(KeyCode key);
const std::vector<KeyCode>& allKeyCodes();

// Buttons of the hand controllers.
enum class ControllerButton {
    A, B, X, Y,
    Menu,  // the start (menu) button
    LeftTrigger, RightTrigger, LeftGrip, RightGrip, LeftStick, RightStick,
};
std::optional<ControllerButton> controllerButtonFromName(std::string_view name);
const char* controllerButtonName(ControllerButton button);

// Keys, mouse buttons and controller buttons share one rule: "down" only in the frame the
// control went down, "up" only in the frame it came up, "held" from its down frame (included)
// to the frame before its up frame.
class Input : public Service {
public:
    explicit Input(Runtime& rt);
    static Input& current();

    void onInputStep() override;

    bool getKey(KeyCode key) const;
    bool getKeyDown(KeyCode key) const;
    bool getKeyUp(KeyCode key) const;
    bool anyKey() const;

    Vec3 mousePosition() const { return mouse_; }  // pixels, z = 0
    bool getMouseButton(int button) const;         // 0 primary, 1 secondary, 2 middle
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;

    bool getButton(ControllerButton button) const;
    bool getButtonDown(ControllerButton button) const;
    bool getButtonUp(ControllerButton button) const;

    // Feed for tests and scripts: applied at the next step 1, in the order queued.
    void queueKey(KeyCode key, bool down);
    void queueMouseButton(int button, bool down);
    void queueMousePosition(const Vec2& position);
    void queueButton(ControllerButton button, bool down);

    // Controls with an entry: those held or changed lately (bounded however many codes are used).
    std::size_t controlsTracked() const { return controls_.size(); }

    // Input that belongs to the frame being stepped (the session script's actions at step 1).
    // Safe to call when the service does not exist yet: it is kept for it.
    static void applyKeyNow(Runtime& rt, KeyCode key, bool down);
    static void applyButtonNow(Runtime& rt, ControllerButton button, bool down);
    static void applyMouseButtonNow(Runtime& rt, int button, bool down);
    static void applyMousePositionNow(Runtime& rt, const Vec2& position);

    // Distinct control ids for the shared bookkeeping.
    struct Event {
        enum class Kind { Key, Mouse, Button, MouseMove } kind = Kind::Key;
        int code = 0;
        bool down = false;
        Vec2 position{0.0f};
        std::int64_t frame = 0;  // the frame it belongs to
    };

private:
    struct Control {
        bool held = false;
        std::int64_t downFrame = -1;
        std::int64_t upFrame = -1;
    };
    void apply(const Event& e);
    void forgetReleased();
    static constexpr std::size_t kControlsKept = 64;  // entries before released ones are forgotten
    const Control* control(Event::Kind kind, int code) const;
    bool isDown(Event::Kind kind, int code) const;
    bool isUp(Event::Kind kind, int code) const;
    bool isHeld(Event::Kind kind, int code) const;

    std::map<std::pair<int, int>, Control> controls_;
    std::vector<Event> queue_;
    Vec3 mouse_{0.0f};
};

// ---- headset -------------------------------------------------------------------------------------

class PassthroughManager : public Behaviour {
    ENGINE_COMPONENT(PassthroughManager, Behaviour)
public:
    // The camera feed of the real room.
    bool isPassthroughEnabled = false;
};

// ---- hand toolkit --------------------------------------------------------------------------------

enum class InteractableState { Normal = 0, Hover = 1, Select = 2, Disabled = 3 };

// Something the hands can hover and select; stateChanged carries (previous, current).
class InteractableView : public Behaviour {
    ENGINE_COMPONENT(InteractableView, Behaviour)
public:
    InteractableState state() const { return state_; }
    // Raises stateChanged only when the state changes.
    void setState(InteractableState s);
    Signal<InteractableState, InteractableState> stateChanged;

private:
    void setStateOp(int s);
    InteractableState state_ = InteractableState::Normal;
};

class Grabbable;

// Moves a grabbed object. The toolkit calls initialize once with the grabbable, then begin,
// update every frame while held (step 4, after update), and end on release.
class GrabTransformer {
public:
    virtual ~GrabTransformer() = default;
    virtual void initialize(Grabbable& grabbable) = 0;
    virtual void beginTransform() = 0;
    virtual void updateTransform() = 0;
    virtual void endTransform() = 0;
};

// A grabbable object. Its transformers are the listed components, or, with an empty list, the
// grab transformers on its own object. A grab selects it; a release gives back the state it had.
class Grabbable : public InteractableView {
    ENGINE_COMPONENT(Grabbable, InteractableView)
public:
    std::vector<Ref<Component>> transformers;

    // The hand's point in world space; the object's position when not given.
    void grab();
    void grab(const Vec3& handPoint);
    void moveHand(const Vec3& handPoint) { handPoint_ = handPoint; }
    void release();
    bool isGrabbed() const { return grabbed_; }
    Vec3 handPoint() const { return handPoint_; }
    // The grab point when the current grab began.
    Vec3 grabStartPoint() const { return startPoint_; }

    // Runs the transformers' update: called by the toolkit at step 4 while held.
    void updateTransformers();

protected:
    void awake() override;
    void start() override;
    void onDisabled() override;

private:
    void ensureInitialized();
    std::vector<GrabTransformer*> activeTransformers();
    bool initialized_ = false;
    bool grabbed_ = false;
    InteractableState beforeGrab_ = InteractableState::Normal;
    Vec3 handPoint_{0.0f};
    Vec3 startPoint_{0.0f};
    std::vector<Ref<Component>> resolved_;
};

// Turns a pivot about one of its own axes as the hand circles it.
class OneHandRotateTransformer : public Behaviour, public GrabTransformer {
    ENGINE_COMPONENT(OneHandRotateTransformer, Behaviour)
public:
    Ref<Transform> pivot;  // the transformer's own transform when unset
    int rotationAxis = 1;  // 0 = X (right), 1 = Y (up), 2 = Z (forward)
    // Limits of the turn from the pose the pivot had at initialisation, in degrees.
    bool constrainAngle = false;
    float minAngle = -180.0f;
    float maxAngle = 180.0f;

    Transform& pivotTransform() const;
    Vec3 axisVector() const;  // the unit vector of rotationAxis; (0, 1, 0) when out of range
    float angle() const { return angle_; }

    void initialize(Grabbable& grabbable) override;
    void beginTransform() override;
    void updateTransform() override;
    void endTransform() override {}

private:
    Ref<Grabbable> grabbable_;
    Quat baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float angle_ = 0.0f;
    float startAngle_ = 0.0f;
    bool initialized_ = false;
};

// Runs held grabbables' transformers after update.
class HandToolkit : public Service {
public:
    explicit HandToolkit(Runtime& rt) : Service(rt, Slot::HandToolkit) {}
    void afterUpdate() override;
};

// ---- inverse kinematics --------------------------------------------------------------------------

// A hinge stand-in: measures the object's turn about `axis` from its rest pose after the frame's
// motion (late update) and, with limits on, holds it within [lowerLimit, upperLimit]. The angle
// is kept in the private field "lastAngle".
class HingeRotationLimit : public Behaviour {
    ENGINE_COMPONENT(HingeRotationLimit, Behaviour)
public:
    Vec3 axis{1.0f, 0.0f, 0.0f};
    bool useLimits = true;
    float lowerLimit = -45.0f;
    float upperLimit = 45.0f;

    // Measures (and limits) now.
    void apply();

protected:
    void awake() override;
    void lateUpdate() override { apply(); }

private:
    Quat rest_{1.0f, 0.0f, 0.0f, 0.0f};
    float lastAngle_ = 0.0f;
};

}  // namespace engine
