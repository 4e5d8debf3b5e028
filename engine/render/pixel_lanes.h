// The channel arithmetic of the vector row kernels, written once over a register type.
//
// Each kernel file, compiled for its own instruction set, describes its registers with an `Ops`
// struct in its anonymous namespace (the vector type, its lane count, and the few intrinsics used
// below) and instantiates these templates with it. An instantiation over a type with internal
// linkage has internal linkage itself, so no copy compiled for a wider instruction set can stand
// in for another file's.
#pragma once
#include <cstdint>

namespace pixel_lanes {

template <class Ops> struct Channels {
    typename Ops::V r, g, b;
};

// The three 5-bit channels of each lane's pixel, in the low bits of their lanes (bit 15 drops out,
// as it does from the 8-bit expansions of pixel.h).
template <class Ops> inline Channels<Ops> Split(typename Ops::V p) {
    const auto m = Ops::Set1(31);
    return {Ops::And(Ops::template Srl<10>(p), m), Ops::And(Ops::template Srl<5>(p), m), Ops::And(p, m)};
}

template <class Ops> inline typename Ops::V Join(typename Ops::V r, typename Ops::V g, typename Ops::V b) {
    return Ops::Or(Ops::Or(Ops::template Sll<10>(r), Ops::template Sll<5>(g)), b);
}

// A blend of two pixels per lane, source weight w of 256.
template <class Ops> struct PixelBlend {
    using V = typename Ops::V;
    V ws, wt;
    explicit PixelBlend(uint32_t w)
        : ws(Ops::Set1(static_cast<short>(w))), wt(Ops::Set1(static_cast<short>(256 - w))) {}
    V Mix(V x, V y) const {
        return Ops::template Srl<8>(Ops::Add(Ops::Mul(x, ws), Ops::Mul(y, wt)));
    }
    V operator()(V s, V t) const {
        const Channels<Ops> a = Split<Ops>(s), b = Split<Ops>(t);
        return Join<Ops>(Mix(a.r, b.r), Mix(a.g, b.g), Mix(a.b, b.b));
    }
};

// A blend of one colour (8 bits a channel) over each lane's pixel, pixel weight w of 256.
template <class Ops> struct ColourBlend {
    using V = typename Ops::V;
    V qr, qg, qb, wp;
    ColourBlend(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t w)
        : qr(Q(r8, w)), qg(Q(g8, w)), qb(Q(b8, w)), wp(Ops::Set1(static_cast<short>(w))) {}
    static V Q(uint32_t c8, uint32_t w) {
        return Ops::Set1(static_cast<short>((c8 * (256 - w)) >> 3));
    }
    V Mix(V q, V x) const {
        return Ops::template Srl<8>(Ops::Add(q, Ops::Mul(x, wp)));
    }
    V operator()(V t) const {
        const Channels<Ops> c = Split<Ops>(t);
        return Join<Ops>(Mix(qr, c.r), Mix(qg, c.g), Mix(qb, c.b));
    }
};

// The channels of two pixels added, each kept at 31.
template <class Ops> inline typename Ops::V Add(typename Ops::V s, typename Ops::V t) {
    const auto top = Ops::Set1(31);
    const Channels<Ops> a = Split<Ops>(s), b = Split<Ops>(t);
    return Join<Ops>(Ops::Min(Ops::Add(a.r, b.r), top), Ops::Min(Ops::Add(a.g, b.g), top),
                     Ops::Min(Ops::Add(a.b, b.b), top));
}

// A row of at least one register of pixels: the last register's worth worked out before any
// store, so a step may read pixels the steps before it write.
template <class Ops, class Step> inline void ForRow(uint16_t* dst, int n, const Step& step) {
    const auto last = step(n - Ops::kLanes);
    for (int i = 0; i < n - Ops::kLanes; i += Ops::kLanes)
        Ops::Store(dst + i, step(i));
    Ops::Store(dst + n - Ops::kLanes, last);
}

} // namespace pixel_lanes
