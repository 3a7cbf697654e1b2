// The broad phase: candidate pairs from a grid of levels, then the exact test.
#include "physics_internal.hpp"

namespace engine {

// A grid of levels: cells at level 0 are twice the median box and double at each level up; a box
// is filed at the lowest level whose cell is no smaller than it, under the cell of its lower
// corner, so that a search at any level covers the cells the box spans and one more below. Only
// colliders with a body search, since two colliders without one never pair; when both sides have
// a body, the one of lower index searches. At a level whose cells it spans outnumber the boxes
// filed there, a search goes through those boxes instead.
void Physics::Impl::findPairs() {
    found.clear();
    const int n = count;
    boxes.resize(static_cast<std::size_t>(n));
    bool anyBody = false;
    for (int k = 0; k < n; ++k) {
        const Entry& e = entries[static_cast<std::size_t>(k)];
        const Shape& shape = shapeOf(e);
        GridBox& b = boxes[static_cast<std::size_t>(k)];
        b.lo = shape.bounds.min();
        b.hi = shape.bounds.max();
        b.body = e.body;
        b.usable = shape.valid && std::isfinite(b.lo.x) && std::isfinite(b.lo.y) && std::isfinite(b.lo.z) &&
                   std::isfinite(b.hi.x) && std::isfinite(b.hi.y) && std::isfinite(b.hi.z);
        anyBody = anyBody || (b.usable && b.body);
    }
    if (!anyBody) return;
    sizes.clear();
    for (const GridBox& b : boxes)
        if (b.usable) {
            Vec3 size = b.hi - b.lo;
            sizes.push_back(std::max(size.x, std::max(size.y, size.z)));
        }
    auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    const double cell0 = std::max(2.0 * static_cast<double>(*mid), 1e-3);

    constexpr double kLimit = 1 << 30;
    auto cellOf = [kLimit](float v, double cell) {
        return static_cast<int>(std::clamp(std::floor(static_cast<double>(v) / cell), -kLimit, kLimit));
    };
    levelCount.fill(0);
    std::size_t filed = 0;
    for (int k = 0; k < n; ++k) {
        GridBox& b = boxes[static_cast<std::size_t>(k)];
        if (!b.usable) continue;
        Vec3 size = b.hi - b.lo;
        double extent = std::max(size.x, std::max(size.y, size.z));
        int level = 0;
        while (level < kGridLevels - 1 && extent > std::ldexp(cell0, level)) ++level;
        b.level = level;
        double cell = std::ldexp(cell0, level);
        for (int i = 0; i < 3; ++i) b.c0[i] = cellOf(b.lo[i], cell);
        ++levelCount[static_cast<std::size_t>(level)];
        ++filed;
    }
    levelStart[0] = 0;
    for (int l = 0; l < kGridLevels; ++l)
        levelStart[static_cast<std::size_t>(l) + 1] = levelStart[static_cast<std::size_t>(l)] + levelCount[static_cast<std::size_t>(l)];
    levelMembers.resize(filed);
    {
        std::array<int, kGridLevels> fill{};
        for (int k = 0; k < n; ++k) {
            const GridBox& b = boxes[static_cast<std::size_t>(k)];
            if (!b.usable) continue;
            auto l = static_cast<std::size_t>(b.level);
            levelMembers[static_cast<std::size_t>(levelStart[l] + fill[l]++)] = k;
        }
    }

    std::size_t tableSize = 16;
    while (tableSize < 2 * filed) tableSize *= 2;
    table.assign(tableSize, CellSlot{});
    recordEntry.clear();
    recordNext.clear();
    const std::size_t mask = tableSize - 1;
    auto slotOf = [&](int level, int x, int y, int z) -> CellSlot& {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                          static_cast<std::uint32_t>(z) * 83492791u ^ static_cast<std::uint32_t>(level) * 2654435761u;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            CellSlot& slot = table[i];
            if (slot.head < 0 || (slot.level == level && slot.x == x && slot.y == y && slot.z == z)) return slot;
        }
    };
    for (int k = 0; k < n; ++k) {
        const GridBox& b = boxes[static_cast<std::size_t>(k)];
        if (!b.usable) continue;
        CellSlot& slot = slotOf(b.level, b.c0[0], b.c0[1], b.c0[2]);
        if (slot.head < 0) {
            slot.level = b.level;
            slot.x = b.c0[0];
            slot.y = b.c0[1];
            slot.z = b.c0[2];
        }
        recordEntry.push_back(k);
        recordNext.push_back(slot.head);
        slot.head = static_cast<int>(recordEntry.size()) - 1;
    }

    auto consider = [&](int a, int b) {
        if (b == a || (boxes[static_cast<std::size_t>(b)].body && b < a)) return;
        testPair(a, b);
    };
    for (int a = 0; a < n; ++a) {
        const GridBox& ba = boxes[static_cast<std::size_t>(a)];
        if (!ba.usable || !ba.body) continue;
        for (int level = 0; level < kGridLevels; ++level) {
            const int members = levelCount[static_cast<std::size_t>(level)];
            if (members == 0) continue;
            double cell = std::ldexp(cell0, level);
            int lo[3], hi[3];
            double cells = 1.0;
            for (int i = 0; i < 3; ++i) {
                lo[i] = cellOf(ba.lo[i], cell) - 1;
                hi[i] = cellOf(ba.hi[i], cell);
                cells *= static_cast<double>(hi[i]) - lo[i] + 1.0;
            }
            if (cells > members) {
                for (int m = levelStart[static_cast<std::size_t>(level)]; m < levelStart[static_cast<std::size_t>(level) + 1]; ++m)
                    consider(a, levelMembers[static_cast<std::size_t>(m)]);
                continue;
            }
            for (int x = lo[0]; x <= hi[0]; ++x)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int z = lo[2]; z <= hi[2]; ++z) {
                        const CellSlot& slot = slotOf(level, x, y, z);
                        for (int r = slot.head; r >= 0; r = recordNext[static_cast<std::size_t>(r)])
                            consider(a, recordEntry[static_cast<std::size_t>(r)]);
                    }
        }
    }

    std::sort(found.begin(), found.end(), [&](const Found& x, const Found& y) {
        std::uint64_t xi = entries[static_cast<std::size_t>(x.i)].id, yi = entries[static_cast<std::size_t>(y.i)].id;
        if (xi != yi) return xi < yi;
        return entries[static_cast<std::size_t>(x.j)].id < entries[static_cast<std::size_t>(y.j)].id;
    });
}

void Physics::Impl::testPair(int a, int b) {
    const GridBox &ba = boxes[static_cast<std::size_t>(a)], &bb = boxes[static_cast<std::size_t>(b)];
    if (ba.body == bb.body) return;  // parts of one body (or two without one)
    if (ba.lo.x > bb.hi.x || bb.lo.x > ba.hi.x || ba.lo.y > bb.hi.y || bb.lo.y > ba.hi.y || ba.lo.z > bb.hi.z ||
        bb.lo.z > ba.hi.z)
        return;
    // Always the lower id first, so that a pair's contact does not depend on who found it.
    if (entries[static_cast<std::size_t>(a)].id > entries[static_cast<std::size_t>(b)].id) std::swap(a, b);
    const Entry &ea = entries[static_cast<std::size_t>(a)], &eb = entries[static_cast<std::size_t>(b)];
    Found f;
    f.i = a;
    f.j = b;
    f.trigger = ea.collider->isTrigger || eb.collider->isTrigger;
    if (!shapeContact(shapeOf(ea), shapeOf(eb), !f.trigger, f.contact)) return;
    found.push_back(f);
}

}  // namespace engine
