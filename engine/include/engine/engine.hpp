#pragma once
// Everything a component needs from the engine.
#include "engine/core.hpp"
#include "engine/events.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/routine.hpp"
#include "engine/runtime.hpp"
#include "engine/text.hpp"
