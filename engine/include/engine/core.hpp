#pragma once
// Scene objects, components, weak references, class-wide members and the type registry: the
// umbrella over their own headers.
#include "engine/component.hpp"
#include "engine/fwd.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/static.hpp"
#include "engine/transform.hpp"
