// Frame drawing for the image sheets. The frame is clipped once, the shared row walk of
// sheet_rows.h clips once per run, and each visible piece of a run goes to a run writer
// templated on the pixel operation, so no pixel pays for a clip test or a call; the blends
// hand each piece to the row kernels of pixel_rows.h.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/render/image_sheet.h"
#include "engine/render/pixel.h"
#include "engine/render/pixel_lookup.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"
#include "engine/render/sheet_bytes.h"
#include "engine/render/sheet_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The visible part of a frame: box columns [c0, c1) and stored rows [r0, r1).
struct FrameClip {
    int c0, c1, r0, r1;
};

template <bool Mirror, bool Flip>
bool ClipFrame(const SheetFrame& f, const SurfaceView& clip, int x, int y, FrameClip& out) {
    if (f.rowCount == 0) return false;
    const int w = f.width;
    const int kl = clip.x, kr = clip.x + clip.width, kt = clip.y, kb = clip.y + clip.height;
    if (clip.width <= 0 || clip.height <= 0 || x >= kr || x + w <= kl) return false;
    if constexpr (Mirror) {
        // Box column p lands on x + w - 1 - p.
        out.c0 = std::max(0, x + w - kr);
        out.c1 = std::min(w, x + w - kl);
    } else {
        out.c0 = std::max(0, kl - x);
        out.c1 = std::min(w, kr - x);
    }
    const int rows = static_cast<int>(f.rowCount);
    if constexpr (Flip) {
        // Stored row r lands on base - r.
        const int base = y + f.height - 1 - f.top;
        out.r0 = std::max(0, base - kb + 1);
        out.r1 = std::min(rows, base - kt + 1);
    } else {
        const int first = y + f.top;
        out.r0 = std::max(0, kt - first);
        out.r1 = std::min(rows, kb - first);
    }
    return out.c0 < out.c1 && out.r0 < out.r1;
}

template <bool Flip> inline int TargetRow(const SheetFrame& f, int y, int r) {
    if constexpr (Flip)
        return y + f.height - 1 - f.top - r;
    else
        return y + f.top + r;
}

// Walks the visible rows of a ".v12" frame; run(ty, tx, indices, n) gets each visible
// piece of a run, tx being the target column of its first pixel (pieces of mirrored
// draws run leftward from there).
template <bool Mirror, bool Flip, class Run>
void WalkV12(const CV12& sheet, const SheetFrame& f, const SurfaceView& clip, int x, int y, Run& run) {
    FrameClip fc;
    if (!ClipFrame<Mirror, Flip>(f, clip, x, y, fc)) return;
    const uint8_t* image = sheet.image;
    const uint32_t* rowStarts = sheet.rowStarts.data() + f.firstRow;
    const int w = f.width;
    if (fc.c0 == 0 && fc.c1 == w) {
        // Every column visible: whole runs, no cuts. A row that is one run across the box
        // (the inside of opaque pictures) goes to the writer without the walk.
        for (int r = fc.r0; r < fc.r1; ++r) {
            const uint8_t* row = image + rowStarts[r];
            if (SheetU16(row) == 0) continue;
            const int ty = TargetRow<Flip>(f, y, r);
            if (SheetU16(row + 2) == 0 && SheetU16(row + 4) == w) {
                run(ty, Mirror ? x + w - 1 : x, row + 6, w);
                continue;
            }
            int col = 0;
            WalkRow<1>(row + 2, col, w, RowUnbounded{}, [&](int at, const uint8_t* indices, int n) {
                run(ty, Mirror ? x + w - 1 - at : x + at, indices, n);
            });
        }
        return;
    }
    for (int r = fc.r0; r < fc.r1; ++r) {
        const uint8_t* row = image + rowStarts[r];
        if (SheetU16(row) == 0) continue;
        const int ty = TargetRow<Flip>(f, y, r);
        WalkRowClipped<1>(row + 2, fc.c0, fc.c1, [&](int at, const uint8_t* indices, int n) {
            run(ty, Mirror ? x + w - 1 - at : x + at, indices, n);
        });
    }
}

// A run writer on a 16-bit target: Step +1 left to right, -1 for mirrored draws.
// Soft blends the first and last pixel of each piece at 154/256.
template <int Step, bool Soft, class PixOp> struct Run16 {
    uint16_t* pixels;
    int stride;
    PixOp op;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        uint16_t* d = pixels + static_cast<ptrdiff_t>(ty) * stride + tx;
        if constexpr (Soft) {
            d[0] = BlendPixels(op(src[0], d[0]), d[0], 154);
            if (n == 1) return;
            for (int i = 1; i < n - 1; ++i)
                d[i * Step] = op(src[i], d[i * Step]);
            uint16_t& last = d[(n - 1) * Step];
            last = BlendPixels(op(src[n - 1], last), last, 154);
        } else {
            for (int i = 0; i < n; ++i)
                d[i * Step] = op(src[i], d[i * Step]);
        }
    }
};

struct PxCopy {
    const uint16_t* pal;
    uint16_t operator()(uint8_t i, uint16_t) const { return pal[i]; }
};
struct PxMapped {
    const uint16_t* pal;
    const uint16_t* table;
    uint16_t operator()(uint8_t i, uint16_t) const { return table[pal[i]]; }
};
// The effect multiply of one pixel: per 8-bit channel min(s * t / d, 255), 0 for d = 0.
inline uint16_t MultiplyPixel(uint32_t s, uint32_t t, uint32_t dr, uint32_t dg, uint32_t db) {
    auto ch = [](uint32_t a, uint32_t b, uint32_t d) {
        return d == 0 ? 0u : std::min<uint32_t>(a * b / d, 255);
    };
    return Pack8(ch(Red8(s), Red8(t), dr), ch(Green8(s), Green8(t), dg), ch(Blue8(s), Blue8(t), db));
}

// The effect multiply eight pixels a step. Per 5-bit channel the result is
// min(s8 * t8 / d, 255) >> 3 = min(y / d, 31) with y = 8 * s5 * t5 (at most 7688). With
// k = floor(log2 d) and m = ceil(2^(15 + k) / d) (at most 2^15), the high half of the 16-bit
// product x * m, x = s8 * t8 = 8y, shifted right by k + 2 is floor(y * m / 2^(15 + k)), which is
// floor(y / d) exactly: the error y * (m - 2^(15 + k) / d) stays below 1 / d because
// y * (d - 1) < 7688 * 2^(k + 1) < 2^(15 + k). A divisor of 0 or above 7688 gives 0 (m = 0).
struct MultiplyKernel {
    MultiplyKernel(uint32_t r, uint32_t g, uint32_t b)
        : dr(r), dg(g), db(b)
#if defined(__SSE2__)
          ,
          divR(r), divG(g), divB(b)
#endif
    {
    }
    void Colours(uint16_t* d, const uint16_t* s, int n) const {
        Row(d, n, [s](int i) { return static_cast<uint32_t>(s[i]); });
    }
    void Indexed(uint16_t* d, const uint8_t* idx, const uint16_t* pal, int n) const {
        Row(d, n, [idx, pal](int i) { return static_cast<uint32_t>(pal[idx[i]]); });
    }

  private:
    uint32_t dr, dg, db;
#if defined(__SSE2__)
    // One channel's divisor as its multiplier and shift.
    struct Divide {
        __m128i magic = _mm_setzero_si128();
        __m128i shift = _mm_setzero_si128();
        explicit Divide(uint32_t d) {
            if (d == 0 || d > 7688) return;
            const int k = 31 - __builtin_clz(d);
            magic = _mm_set1_epi16(static_cast<short>(((uint64_t{1} << (15 + k)) + d - 1) / d));
            shift = _mm_cvtsi32_si128(k + 2);
        }
        // The channel at bit `at` of eight sources and eight targets.
        __m128i operator()(__m128i s, __m128i t, int at) const {
            const __m128i five = _mm_set1_epi16(31);
            const __m128i a = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(s, at), five), 3);
            const __m128i c = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(t, at), five), 3);
            return _mm_min_epi16(_mm_srl_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(a, c), magic), shift), five);
        }
    };
    Divide divR, divG, divB;
#endif

    template <class Source> void Row(uint16_t* d, int n, const Source& src) const {
#if defined(__SSE2__)
        if (n >= 8) {
            auto step = [&](int i) {
                const __m128i s =
                    _mm_setr_epi16(static_cast<short>(src(i)), static_cast<short>(src(i + 1)),
                                   static_cast<short>(src(i + 2)), static_cast<short>(src(i + 3)),
                                   static_cast<short>(src(i + 4)), static_cast<short>(src(i + 5)),
                                   static_cast<short>(src(i + 6)), static_cast<short>(src(i + 7)));
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
                return _mm_or_si128(
                    _mm_or_si128(_mm_slli_epi16(divR(s, t, 10), 10), _mm_slli_epi16(divG(s, t, 5), 5)),
                    divB(s, t, 0));
            };
            // The last eight pixels are worked out before any store, as the steps before may
            // overlap them.
            const __m128i last = step(n - 8);
            for (int i = 0; i + 8 < n; i += 8)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), step(i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), last);
            return;
        }
#endif
        for (int i = 0; i < n; ++i)
            d[i] = MultiplyPixel(src(i), d[i], dr, dg, db);
    }
};

// The plain copy gets its own writer: the run's colours were looked up at load, so a
// run is one block copy.
struct RunCopy {
    uint16_t* pixels;
    int stride;
    const uint8_t* image;
    const uint16_t* colours;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        CopyPixels(pixels + static_cast<ptrdiff_t>(ty) * stride + tx, colours + (src - image), n);
    }
};

// Each pixel's colour looked up in a palette of the caller's (a mapped copy of the frame's). The
// visible pieces are gathered and looked up together, so the palette is loaded once for many; the
// soft form blends the two end pixels of each piece in the same pass.
template <bool Soft> struct RunLookup {
    static constexpr int kBatch = 128;
    uint16_t* pixels;
    int stride;
    const uint16_t* pal;
    int count;
    LookupPiece pieces[kBatch]; // filled as the walk goes, never cleared
    RunLookup(uint16_t* p, int s, const uint16_t* palette) : pixels(p), stride(s), pal(palette), count(0) {}
    void operator()(int ty, int tx, const uint8_t* src, int n) {
        pieces[count++] = LookupPiece{pixels + static_cast<ptrdiff_t>(ty) * stride + tx, src, n};
        if (count == kBatch) Flush();
    }
    void Flush() {
        if constexpr (Soft)
            LookupSoftPieces(pieces, count, pal);
        else
            LookupPieces(pieces, count, pal);
        count = 0;
    }
};

// The soft copy from the cached run colours: the first and last pixel of each piece blended at
// 154/256, the pixels between one block copy.
struct RunSoftCopy {
    uint16_t* pixels;
    int stride;
    const uint8_t* image;
    const uint16_t* colours;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        uint16_t* d = pixels + static_cast<ptrdiff_t>(ty) * stride + tx;
        const uint16_t* s = colours + (src - image);
        d[0] = BlendPixels(s[0], d[0], 154);
        if (n == 1) return;
        if (n > 2) CopyPixels(d + 1, s + 1, n - 2);
        d[n - 1] = BlendPixels(s[n - 1], d[n - 1], 154);
    }
};

// The blends by row kernel: a visible piece of a run is one kernel call, its source colours the
// cached run colours while the sheet's own palettes are current (colours not null), else the
// palette looked up per pixel.
template <class Kernel> struct RunRows {
    uint16_t* pixels;
    int stride;
    const uint8_t* image;
    const uint16_t* colours;
    const uint16_t* pal;
    Kernel kernel;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        uint16_t* d = pixels + static_cast<ptrdiff_t>(ty) * stride + tx;
        if (colours)
            kernel.Colours(d, colours + (src - image), n);
        else
            kernel.Indexed(d, src, pal, n);
    }
};

struct AlphaKernel {
    uint32_t ws;
    void Colours(uint16_t* d, const uint16_t* s, int n) const { BlendPixelsRow(d, s, n, ws); }
    void Indexed(uint16_t* d, const uint8_t* i, const uint16_t* p, int n) const {
        BlendIndexedRow(d, i, p, n, ws);
    }
};
struct AddKernel {
    void Colours(uint16_t* d, const uint16_t* s, int n) const { AddPixelsRow(d, s, n); }
    void Indexed(uint16_t* d, const uint8_t* i, const uint16_t* p, int n) const { AddIndexedRow(d, i, p, n); }
};
struct AddBiasedKernel {
    int br, bg, bb;
    void Colours(uint16_t* d, const uint16_t* s, int n) const { AddBiasedRow(d, s, n, br, bg, bb); }
    void Indexed(uint16_t* d, const uint8_t* i, const uint16_t* p, int n) const {
        AddBiasedIndexedRow(d, i, p, n, br, bg, bb);
    }
};

// The frame as a shape: the target's pixels under it go through the table (computed when the
// table holds a known blend).
struct RunShadow {
    uint16_t* pixels;
    int stride;
    const uint16_t* table;
    const BlendTableSpec* blend;
    void operator()(int ty, int tx, const uint8_t*, int n) const {
        uint16_t* d = pixels + static_cast<ptrdiff_t>(ty) * stride + tx;
        if (blend)
            BlendColourRow(d, n, blend->r8, blend->g8, blend->b8, blend->wp);
        else
            RemapRow(d, n, table);
    }
};

// Index maps: a run's index bytes copied as one block, or added into the map held at 6 (sixteen
// bytes a step where SSE2 is there; the byte sums saturate at 255 before the hold, which is the
// same as holding the plain sum).
struct RunIndexCopy {
    uint8_t* map;
    int stride;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        std::memcpy(map + static_cast<ptrdiff_t>(ty) * stride + tx, src, static_cast<size_t>(n));
    }
};

constexpr uint8_t kIndexHold = 6;

struct RunIndexAccumulate {
    uint8_t* map;
    int stride;
    void operator()(int ty, int tx, const uint8_t* src, int n) const {
        uint8_t* d = map + static_cast<ptrdiff_t>(ty) * stride + tx;
        int i = 0;
#if defined(__SSE2__)
        const __m128i hold = _mm_set1_epi8(static_cast<char>(kIndexHold));
        for (; i + 16 <= n; i += 16) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_min_epu8(_mm_adds_epu8(s, t), hold));
        }
#endif
        for (; i < n; ++i)
            d[i] = static_cast<uint8_t>(std::min(d[i] + src[i], int{kIndexHold}));
    }
};

// Shared front of every 16-bit draw: the frame, its palette, the target.
template <bool Mirror, bool Flip, int Step, bool Soft, class PixOp>
void DrawV12With(const CV12HF& sheet, const SurfaceView& target, const SurfaceView& clip, int x, int y,
                 int frame, PixOp op) {
    const SheetFrame* f = sheet.Frame(frame);
    if (f == nullptr || target.pixels == nullptr || sheet.palettes15 == nullptr) return;
    Run16<Step, Soft, PixOp> run{target.pixels, target.width, op};
    WalkV12<Mirror, Flip>(sheet, *f, clip, x, y, run);
}

const uint16_t* PaletteOf(const CV12HF& sheet, int frame) {
    const SheetFrame* f = sheet.Frame(frame);
    if (f == nullptr || sheet.palettes15 == nullptr) return nullptr;
    return sheet.palettes15 + static_cast<size_t>(f->palette) * 256;
}

// The run colours cached at load while they match the current palettes, else null.
const uint16_t* CurrentRunColours(const CV12HF& sheet) {
    return sheet.palettes15 == sheet.ownPalettes15 ? sheet.runColours : nullptr;
}

// A frame through a row kernel.
template <class Kernel>
void DrawRows(const CV12HF& sheet, const SurfaceView& target, const SurfaceView& clip, int x, int y,
              int frame, Kernel kernel) {
    const uint16_t* pal = PaletteOf(sheet, frame);
    if (pal == nullptr || target.pixels == nullptr) return;
    RunRows<Kernel> run{target.pixels, target.width, sheet.image, CurrentRunColours(sheet), pal, kernel};
    WalkV12<false, false>(sheet, *sheet.Frame(frame), clip, x, y, run);
}

// The soft draws, upright or upside down: whole runs from the cached colours while they are
// current, else the palette per pixel.
template <bool Flip>
void DrawSoftRuns(const CV12HF& sheet, const SurfaceView& target, const SurfaceView& clip, int x, int y,
                  int frame) {
    const uint16_t* pal = PaletteOf(sheet, frame);
    if (pal == nullptr || target.pixels == nullptr) return;
    if (const uint16_t* colours = CurrentRunColours(sheet)) {
        RunSoftCopy run{target.pixels, target.width, sheet.image, colours};
        WalkV12<false, Flip>(sheet, *sheet.Frame(frame), clip, x, y, run);
    } else {
        DrawV12With<false, Flip, 1, true>(sheet, target, clip, x, y, frame, PxCopy{pal});
    }
}

// Frames of at least this many box pixels have their palette mapped through the table once
// before drawing; smaller ones look each pixel up twice.
constexpr int kMapPaletteFrom = 512;

void MapPalette(uint16_t* mapped, const uint16_t* pal, const uint16_t* table) {
    for (int i = 0; i < 256; ++i)
        mapped[i] = table[pal[i]];
}

// Palettes mapped through colour tables, kept for the draws that give the table's generation: a
// palette is mapped again only when its colours, the table or the table's generation differ from
// those it was mapped with. A set per palette address holds the palette mapped through several
// tables (a sheet drawn at every light level). Each thread keeps its own, so draws on several threads
// never share one.
class MappedPalettes {
  public:
    const uint16_t* Get(const uint16_t* pal, const uint16_t* table, uint32_t generation) {
        Set& set = sets[(reinterpret_cast<uintptr_t>(pal) * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits)];
        Slot* slot = nullptr;
        for (Slot& s : set.slots)
            if (s.table == table && s.generation == generation) slot = &s;
        if (slot == nullptr) {
            slot = &set.slots[set.next];
            set.next = (set.next + 1) % kWays;
            slot->table = table;
            slot->generation = generation;
        } else if (std::memcmp(slot->source, pal, sizeof slot->source) == 0) {
            return slot->mapped;
        }
        std::memcpy(slot->source, pal, sizeof slot->source);
        MapPalette(slot->mapped, pal, table);
        return slot->mapped;
    }

  private:
    static constexpr int kSetBits = 3;
    static constexpr int kWays = 8;
    struct Slot {
        const uint16_t* table = nullptr;
        uint32_t generation = 0;
        uint16_t source[256];
        uint16_t mapped[256];
    };
    struct Set {
        Slot slots[kWays];
        int next = 0;
    };
    Set sets[1 << kSetBits];
};

MappedPalettes& ThreadMappedPalettes() {
    thread_local std::unique_ptr<MappedPalettes> kept;
    if (!kept) kept = std::make_unique<MappedPalettes>();
    return *kept;
}

} // namespace

void CV12HF::Draw(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || target.pixels == nullptr || palettes15 == nullptr) return;
    if (palettes15 == ownPalettes15 && runColours != nullptr) {
        if (f->rowPitch != 0) {
            // An opaque frame: the visible rectangle, row by row, from the cached colours.
            FrameClip fc;
            if (!ClipFrame<false, false>(*f, clip, x, y, fc)) return;
            const size_t pitch = f->rowPitch;
            const uint16_t* src = runColours + rowStarts[f->firstRow] + 6 + fc.c0 + fc.r0 * pitch;
            uint16_t* dst =
                target.pixels + static_cast<ptrdiff_t>(y + f->top + fc.r0) * target.width + x + fc.c0;
            CopyPixelRect(dst, target.width, src, static_cast<ptrdiff_t>(pitch), fc.c1 - fc.c0,
                          fc.r1 - fc.r0);
            return;
        }
        // The colours cached at load are current: each run is one block copy.
        RunCopy run{target.pixels, target.width, image, runColours};
        WalkV12<false, false>(*this, *f, clip, x, y, run);
    } else {
        DrawV12With<false, false, 1, false>(*this, target, clip, x, y, frame,
                                            PxCopy{PaletteOf(*this, frame)});
    }
}

void CV12HF::DrawWithPalette(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                             const uint16_t* palette) const {
    if (palette != nullptr && PaletteOf(*this, frame) != nullptr)
        DrawV12With<false, false, 1, false>(*this, target, clip, x, y, frame, PxCopy{palette});
}

void CV12HF::DrawSoft(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    // Where the palette fits in registers, a look-up reads half the bytes of the cached colours.
    if (WidestLookupInUse()) {
        const uint16_t* pal = PaletteOf(*this, frame);
        if (pal == nullptr || target.pixels == nullptr) return;
        RunLookup<true> run(target.pixels, target.width, pal);
        WalkV12<false, false>(*this, frames[static_cast<size_t>(frame)], clip, x, y, run);
        run.Flush();
        return;
    }
    DrawSoftRuns<false>(*this, target, clip, x, y, frame);
}

void CV12HF::DrawMapped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                        const uint16_t* table, uint32_t tableGeneration) const {
    const uint16_t* pal = PaletteOf(*this, frame);
    if (pal == nullptr || table == nullptr) return;
    const SheetFrame& f = frames[static_cast<size_t>(frame)];
    if (static_cast<int64_t>(f.width) * f.rowCount >= kMapPaletteFrom) {
        if (target.pixels == nullptr) return;
        // The rows are asked for while the palette is mapped.
        PrefetchFrameRows(frame);
        uint16_t local[256];
        const uint16_t* mapped = local;
        if (tableGeneration != 0)
            mapped = ThreadMappedPalettes().Get(pal, table, tableGeneration);
        else
            MapPalette(local, pal, table);
        RunLookup<false> run(target.pixels, target.width, mapped);
        WalkV12<false, false>(*this, f, clip, x, y, run);
        run.Flush();
    } else {
        DrawV12With<false, false, 1, false>(*this, target, clip, x, y, frame, PxMapped{pal, table});
    }
}

void CV12HF::DrawShadow(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                        const uint16_t* table) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || target.pixels == nullptr || palettes15 == nullptr || table == nullptr) return;
    RunShadow run{target.pixels, target.width, table, FindBlendTable(table)};
    WalkV12<false, false>(*this, *f, clip, x, y, run);
}

void CV12HF::DrawMirror(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    if (const uint16_t* pal = PaletteOf(*this, frame))
        DrawV12With<true, false, -1, true>(*this, target, clip, x, y, frame, PxCopy{pal});
}

void CV12HF::DrawFlip(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    DrawSoftRuns<true>(*this, target, clip, x, y, frame);
}

void CV12HF::DrawAlpha(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                       float opacity) const {
    DrawRows(*this, target, clip, x, y, frame, AlphaKernel{OpacityWeight(opacity)});
}

void CV12HF::DrawAddBias(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame, int r,
                         int g, int b) const {
    DrawRows(*this, target, clip, x, y, frame, AddBiasedKernel{r, g, b});
}

void CV12HF::DrawAdd(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    DrawRows(*this, target, clip, x, y, frame, AddKernel{});
}

void DrawEffectMultiply(const CV12HF& sheet, const SurfaceView& target, const SurfaceView& clip, int x, int y,
                        int frame, int dr, int dg, int db) {
    auto div = [](int d) { return static_cast<uint32_t>(std::max(d, 0)); };
    DrawRows(sheet, target, clip, x, y, frame, MultiplyKernel(div(dr), div(dg), div(db)));
}

void CV12::PrefetchFrameRowTable(int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || f->rowCount == 0) return;
    const auto* first = reinterpret_cast<const uint8_t*>(rowStarts.data() + f->firstRow);
    const auto* last = reinterpret_cast<const uint8_t*>(rowStarts.data() + f->firstRow + f->rowCount - 1);
    for (const uint8_t* p = first; p <= last; p += 64)
        __builtin_prefetch(p);
    __builtin_prefetch(last);
}

void CV12::PrefetchFrameRows(int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || f->rowCount == 0) return;
    // A frame's rows lie one after another; the last one's length is the field at its start.
    const uint8_t* first = image + rowStarts[f->firstRow];
    const uint8_t* last = image + rowStarts[f->firstRow + f->rowCount - 1];
    for (const uint8_t* p = first; p < last; p += 64)
        __builtin_prefetch(p);
    __builtin_prefetch(last);
    __builtin_prefetch(last + 2 + SheetU16(last) - 1);
}

void CV12::DrawIndices(uint8_t* map, int stride, const SurfaceView& clip, int x, int y, int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || map == nullptr) return;
    RunIndexCopy run{map, stride};
    WalkV12<false, false>(*this, *f, clip, x, y, run);
}

void CV12::DrawIndices(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    DrawIndices(reinterpret_cast<uint8_t*>(target.pixels), target.width, clip, x, y, frame);
}

void AccumulateDgIndices(const CV12& sheet, uint8_t* map, int stride, const SurfaceView& clip, int x, int y,
                         int frame) {
    const SheetFrame* f = sheet.Frame(frame);
    if (f == nullptr || map == nullptr) return;
    RunIndexAccumulate run{map, stride};
    WalkV12<false, false>(sheet, *f, clip, x, y, run);
}

// ---- ".vha" --------------------------------------------------------------------------

void CVHA::Draw(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || target.pixels == nullptr) return;
    FrameClip fc;
    if (!ClipFrame<false, false>(*f, clip, x, y, fc)) return;
    for (int r = fc.r0; r < fc.r1; ++r) {
        const uint8_t* row = image + rowStarts[f->firstRow + static_cast<uint32_t>(r)];
        if (SheetU16(row) == 0) continue;
        uint16_t* d = target.pixels + static_cast<ptrdiff_t>(y + f->top + r) * target.width + x;
        WalkRowClipped<2>(row + 2, fc.c0, fc.c1, [d](int col, const uint8_t* pixels, int n) {
            std::memcpy(d + col, pixels, static_cast<size_t>(n) * 2);
        });
    }
}

void CVHA::DrawFast(const SurfaceView& target, int x, int y, int frame) const {
    const SheetFrame* f = Frame(frame);
    if (f == nullptr || target.pixels == nullptr || f->rowCount == 0) return;
    // The frame's size comes from the data: one that does not fit after all is drawn
    // clipped to the target rather than written past it.
    if (x < 0 || y < 0 || x + f->width > target.width ||
        (target.height > 0 && y + f->height > target.height)) {
        Draw(target,
             SurfaceView{nullptr, 0, 0, target.width, target.height > 0 ? target.height : y + f->height, 0},
             x, y, frame);
        return;
    }
    const int w = f->width;
    uint16_t* d = target.pixels + static_cast<ptrdiff_t>(y + f->top) * target.width + x;
    for (uint32_t r = 0; r < f->rowCount; ++r, d += target.width) {
        const uint8_t* row = image + rowStarts[f->firstRow + r];
        if (SheetU16(row) == 0) continue;
        int col = 0;
        WalkRow<2>(row + 2, col, w, RowUnbounded{}, [d](int at, const uint8_t* pixels, int n) {
            std::memcpy(d + at, pixels, static_cast<size_t>(n) * 2);
        });
    }
}

// ---- Repeated blends -------------------------------------------------------------------

void CV12HF::DrawAlphaRepeated(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                               float opacity, int count, int dx) const {
    const SheetFrame* f = Frame(frame);
    const uint16_t* pal = PaletteOf(*this, frame);
    if (f == nullptr || pal == nullptr || target.pixels == nullptr || count <= 0) return;
    const int w = f->width;
    // Stamps that overlap blend some pixels twice, in stamp order: drawn one by one.
    if (count > 1 && std::abs(dx) < w) {
        for (int k = 0; k < count; ++k)
            DrawAlpha(target, clip, x + k * dx, y, frame, opacity);
        return;
    }
    if (f->rowCount == 0 || clip.width <= 0 || clip.height <= 0) return;
    const int kl = clip.x, kr = clip.x + clip.width;
    const int first = y + f->top;
    const int r0 = std::max(0, clip.y - first);
    const int r1 = std::min(static_cast<int>(f->rowCount), clip.y + clip.height - first);
    const uint32_t ws = OpacityWeight(opacity);
    const uint16_t* colours = CurrentRunColours(*this);
    // The stamps from the leftmost; their pixels never share a column, so the visible pieces of a
    // row join into spans of source colours, each span one blend.
    const int leftmost = dx < 0 ? x + (count - 1) * dx : x;
    const int step = std::abs(dx);
    constexpr int kSpan = 512;
    uint16_t span[kSpan];
    for (int r = r0; r < r1; ++r) {
        const uint8_t* row = image + rowStarts[f->firstRow + static_cast<uint32_t>(r)];
        if (SheetU16(row) == 0) continue;
        uint16_t* d = target.pixels + static_cast<ptrdiff_t>(first + r) * target.width;
        int start = 0, length = 0; // the span being gathered: target columns [start, start + length)
        auto flush = [&] {
            if (length > 0) BlendPixelsRow(d + start, span, length, ws);
            length = 0;
        };
        if (step == w && w <= kSpan && SheetU16(row + 2) == 0 && SheetU16(row + 4) == w) {
            // A row without holes on abutting stamps: one run whose colours repeat every w pixels.
            const uint8_t* indices = row + 6;
            uint16_t period[kSpan];
            for (int i = 0; i < w; ++i)
                period[i] = colours ? colours[indices + i - image] : pal[indices[i]];
            const int a = std::max(leftmost, kl), b = std::min(leftmost + count * w, kr);
            for (int at = a; at < b; at += kSpan) {
                const int n = std::min(b - at, kSpan);
                // One period from the span's phase, then the span doubled onto itself: every
                // copy starts a whole number of periods in.
                int col = (at - leftmost) % w;
                const int phase = std::min(n, w);
                for (int i = 0; i < phase; ++i) {
                    span[i] = period[col];
                    if (++col == w) col = 0;
                }
                for (int have = phase; have < n;) {
                    const int m = std::min(have, n - have);
                    std::memcpy(span + have, span, static_cast<size_t>(m) * 2);
                    have += m;
                }
                BlendPixelsRow(d + at, span, n, ws);
            }
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const int sx = leftmost + k * step;
            if (sx >= kr) break;
            if (sx + w <= kl) continue;
            int col = 0;
            WalkRow<1>(row + 2, col, w, RowUnbounded{}, [&](int at, const uint8_t* indices, int n) {
                int a = sx + at;
                const int skip = std::max(0, kl - a);
                a += skip;
                int rest = std::min(sx + at + n, kr) - a;
                if (rest <= 0) return;
                if (length > 0 && start + length != a) flush();
                const uint8_t* src = indices + skip;
                while (rest > 0) {
                    if (length == kSpan) flush();
                    if (length == 0) start = a;
                    const int m = std::min(rest, kSpan - length);
                    uint16_t* out = span + length;
                    if (colours) {
                        std::memcpy(out, colours + (src - image), static_cast<size_t>(m) * 2);
                    } else {
                        for (int i = 0; i < m; ++i)
                            out[i] = pal[src[i]];
                    }
                    length += m;
                    a += m;
                    src += m;
                    rest -= m;
                }
            });
        }
        flush();
    }
}
