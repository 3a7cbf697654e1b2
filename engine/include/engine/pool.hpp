#pragma once
// Memory for engine objects: each size class is carved from large chunks in the order asked, so
// objects made one after another sit one after another, and a pass over them in that order
// walks memory forward instead of jumping between separate heap blocks.
#include <cstddef>

namespace engine::pool {

// A block of at least size bytes, aligned for any ordinary type. Never null (throws as new does).
void* take(std::size_t size);
// Returns a block from take(size) with the same size; null does nothing.
void give(void* p, std::size_t size) noexcept;

}  // namespace engine::pool
