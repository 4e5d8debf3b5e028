// The battle field's terrain: a height field of 2080 by 2080 pixels with its colour and kind
// maps, the generator that fills it from a seed, and the band drawing of the field window that
// two worker threads share with the main thread.
//
// Land is where the height is 0 or more; a negative height is a hole the units cannot enter.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "army/terrain/light_map.h"
#include "engine/app/random.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/render/ellipse.h"
#include "engine/render/pixel.h"
#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

// The random source of the generator. Every stamp draws through one of these, so a thread that
// generates a map can own its generator, and tests can script the words a stamp sees.
class TerrainRng {
  public:
    explicit TerrainRng(RandState& state) : state_(&state) {}
    // The words of the script in turn, starting over at its end (tests).
    TerrainRng(const uint32_t* script, size_t count) : script_(script), scriptSize_(count) {}

    uint32_t Next() {
        ++draws;
        if (script_ != nullptr) {
            const uint32_t r = scriptSize_ ? script_[scriptPos_] : 0;
            if (++scriptPos_ >= scriptSize_) scriptPos_ = 0;
            return r;
        }
        return RandNext(*state_);
    }
    // A uniform integer between the smaller and the larger bound, both included.
    int32_t Range(int32_t a, int32_t b);
    // [0, n); 0 without drawing when n is 0.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
    // One draw's value modulo n, taken unsigned, then converted.
    int Mod(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
    // A jitter centred on 0: (r % n) - n / 2.
    int Jit(int n) { return Mod(n) - n / 2; }
    // A size of b .. b + a - 1: b + r % a.
    int Sz(int a, int b) { return b + Mod(a); }

    uint64_t draws = 0; // words taken so far

  private:
    RandState* state_ = nullptr;
    const uint32_t* script_ = nullptr;
    size_t scriptSize_ = 0;
    size_t scriptPos_ = 0;
};

struct TerrainRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct GridPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// A cell of the coarse grid; only the land flag is read.
struct TerrainGridCell {
    uint8_t land;
    uint8_t unused[11];
};
static_assert(sizeof(TerrainGridCell) == 12);

constexpr int kSpreadPoints = 5;
constexpr int kGridCellPixels = 48;

// The coarse grid of 48-pixel cells on which the generator lays out the land. The points have
// fixed roles: 0 the player's start, 1 the far goal (the second side's start in versus battles),
// 2 the goal box and the boss, 3 the first treasure and enemy squad, 4 a free extra point.
class CTerrainGrid {
  public:
    CTerrainGrid() = default;
    ~CTerrainGrid() { Release(); }
    CTerrainGrid(const CTerrainGrid&) = delete;
    CTerrainGrid& operator=(const CTerrainGrid&) = delete;

    // Frees the old cells and allocates width x height zeroed ones; points zeroed, clip rectangle
    // the whole grid, stampValue 1. 0, or -1 when the cells cannot be allocated.
    int Allocate(int width, int height);
    void Release();

    bool IsLand(int x, int y) const;
    void SetLand(int x, int y); // inside the clip rectangle only

    // A rectangle of land with its four corner cells left as they were.
    void StampRect(int x, int y, int w, int h);
    void RandomWalkStamp(TerrainRng& rng, int x, int y, int w, int h, int count);
    void DrawPath(TerrainRng& rng, int x0, int y0, int x1, int y1, int meander);
    // Fills points 0..4 in order; returns how many were found (5 when all).
    int PickSpreadPoints(TerrainRng& rng, int minDistance, int margin);

    int32_t width = 0;
    int32_t height = 0;
    int32_t cellCount = 0;
    uint8_t stampValue = 0;
    TerrainRect clipRect;
    TerrainGridCell* cells = nullptr;
    GridPoint points[kSpreadPoints];

  private:
    void ClampIntoClip(int& x, int& y) const;
};

// How the bands are coloured this frame. Without light tables the terrain colours are drawn as
// they are; without cliff colours the cliff faces are left out.
struct TerrainPalette {
    const uint16_t* cliffColours = nullptr;                    // 512: even, then odd parity
    const uint16_t (*lightTables)[kColourTableSize] = nullptr; // 7 tables, light levels 0..6
    int divisor = 6;                                           // height to screen rows
    // Moves on whenever the light tables are rewritten in place: the kept terrain picture
    // (CTerrainPicture) tells new tables from old ones at the same address by it. 0 says that
    // nobody counts their changes, and the picture is not used with them.
    uint32_t lightTablesGeneration = 0;
};

constexpr int kLightLevels = 7;
// The field window on the screen.
constexpr int kFieldViewX = 194;
constexpr int kFieldViewY = 99;
constexpr int kFieldViewWidth = 572;
constexpr int kFieldViewHeight = 392;
constexpr int kSplitLimit = 200;

// The parameters of one ellipse walk over the heights or colours (SpanState::user points here).
struct TerrainSpanJob {
    class CTerrain* stampTerrain = nullptr;
    int8_t stampStep = 0;
    int8_t stampPeriod = 0;
    int16_t stampCeiling = 0;
};

class CTerrain;

// The field window's terrain as last drawn over its background, kept with everything it was
// drawn from: the camera, the palette, the light map, the background and the heights and colours
// the window reads. A frame copies it onto the target and redraws only the columns whose inputs
// changed, so a still camera over a still field draws no terrain at all. Every frame is the same
// as one drawn without it. A frame whose camera moved since the frame before is drawn as it is.
//
// BeginFrame runs on the main thread before the band jobs start; each band job then refreshes and
// copies only its own columns, so the jobs share nothing they write.
class CTerrainPicture {
  public:
    static constexpr int kColumns = kFieldViewWidth;
    static constexpr int kRows = kFieldViewHeight;

    // Off: every band is drawn straight onto its target, and what was kept is forgotten.
    bool enabled = true;

    // Whether this frame uses the picture, and whether all of it must be drawn again. The
    // background under the window is read from `background` (a target-like view: pixels and
    // width), which may be the target itself.
    void BeginFrame(const CTerrain& t, const SurfaceView& target, const SurfaceView& background, int cameraX,
                    int cameraY, const TerrainPalette& palette);
    // Brings the band's columns up to date and copies them onto the target; false when the
    // picture is not in use this frame, and the band must be drawn as it is.
    bool DrawBand(const CTerrain& t, const SurfaceView& target, const SurfaceView& background,
                  const SurfaceView& band);
    // Columns drawn again since the last BeginFrame (all of them on a frame without the picture).
    int RedrawnColumns() const { return redrawn_.load(std::memory_order_relaxed); }
    // Readies the lit rows of the bands drawn straight onto the target this frame (the frame's
    // camera; the light map is the terrain's as it is now). Called after BeginFrame.
    void BeginStraightRows(const CTerrain& t, int cameraX, int cameraY);
    // Where a band drawn straight onto the target this frame keeps the lit colours of its rows
    // (band row r at the result + r * kColumns), or null when it covers other rows than the
    // window's. StraightBandDrawn counts its columns once it is drawn.
    uint16_t* StraightLitRows(const SurfaceView& band);
    void StraightBandDrawn(int columns) { straightDone_.fetch_add(columns, std::memory_order_relaxed); }
    // The lit colour of every ground pixel of the window's rows, kColumns a row, when the frame
    // just drawn was seen from this camera and every band of it kept its rows: from the picture,
    // or drawn straight with the light map still the one of the frame's start; else null. It
    // holds only until the terrain, its light map or the palette change.
    const uint16_t* LitRows(int cameraX, int cameraY) const;
    // Frames begun so far: tells this frame from the one before.
    uint32_t Frame() const { return frames_; }
    // Whether everything the window's columns c0 .. c1 - 1 read in terrain rows row0 .. row1 - 1
    // (heights, ground colours, light levels) is as it was the frame before (Frame() - 1): both
    // frames were drawn from the picture in all their bands from this camera, the rows are among
    // those it compares, and none of those columns changed.
    bool Unchanged(int cameraX, int cameraY, int c0, int c1, int row0, int row1) const;

  private:
    // What the whole window is drawn from, apart from the per-column inputs compared below.
    struct Inputs {
        int cameraX = 0, cameraY = 0, divisor = 0, minHeight = 0;
        int width = 0, height = 0, lightWidth = 0, lightHeight = 0;
        const int16_t* heights = nullptr;
        const uint16_t* colourMap = nullptr;
        const uint16_t* cliffColours = nullptr;
        const uint16_t (*lightTables)[kColourTableSize] = nullptr;
        uint32_t lightTablesGeneration = 0;
        bool operator==(const Inputs&) const = default;
    };
    // The per-column inputs of window columns c0 .. c1 - 1 (background, light map, heights and
    // colours), as far as the bands read them: with take all kept and marked changed, else those
    // that changed marked and kept.
    void CompareColumns(const CTerrain& t, const SurfaceView& background, int c0, int c1, bool take);

    bool valid_ = false;
    bool active_ = false; // this frame uses the picture
    bool full_ = false;   // this frame draws every column again
    Inputs inputs_;
    TerrainPalette palette_;
    uint16_t cliffCopy_[512] = {};
    int rowLo_ = 0, rowCount_ = 0; // the terrain rows the window reads
    int groundRow_ = 0;            // the first of them whose colours are read (above: faces only)
    int lightRows_ = 0;            // the light-map rows the bands read
    uint64_t lightVersion_ = 0;    // of the light map as last kept (CLightMap::Version)
    bool lightUnchanged_ = false;  // this frame's light map is the one kept: nothing to compare
    uint64_t heightsVersion_ = 0, coloursVersion_ = 0;         // of the maps as last kept, 0 unknown
    bool heightsUnchanged_ = false, coloursUnchanged_ = false; // as lightUnchanged_
    int lastCameraX_ = INT32_MIN, lastCameraY_ = INT32_MIN;    // of the frame before
    std::vector<uint16_t> picture_, background_, lit_;
    std::vector<uint8_t> light_;      // kColumns by lightHeight
    std::vector<int16_t> heights_;    // kColumns by rowCount_
    std::vector<uint16_t> colours_;   // kColumns by rowCount_
    std::vector<uint8_t> dirty_;      // per column, this frame
    std::atomic<int> columnsDone_{0}; // of the frame begun last
    std::atomic<int> redrawn_{0};
    uint32_t frames_ = 0;
    // The lit rows of the bands drawn straight: of frame straightFrame_, seen from the camera
    // below, over the light map at the version it had when the frame began.
    bool PictureCurrent(int cameraX, int cameraY) const;
    std::vector<uint16_t> straightLit_;
    std::atomic<int> straightDone_{0}; // columns drawn straight with their rows kept
    uint32_t straightFrame_ = 0;
    int straightCameraX_ = 0, straightCameraY_ = 0;
    const CLightMap* straightLight_ = nullptr;
    uint64_t straightLightVersion_ = 0;
};

class CTerrain {
  public:
    static constexpr uint8_t kBorrowedMaps = 1;
    static constexpr int kWorkers = 2;
    static constexpr int kJobDrawBand = 1;
    static constexpr int kJobCopyHud = 2;

    CTerrain() = default;
    ~CTerrain();
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    // Owned maps of the given size (heights 0, colours 0, kinds 0). 0, or -1 when out of memory.
    int Create(int width, int height);
    // The battle field's own maps, 2080 by 2080, kept for the whole run and reachable through
    // this terrain alone: their contents stay as the last area left them; Release never frees them.
    void AttachFieldMaps();
    // Frees owned maps; pointers, width, height and cellCount cleared.
    void Release();

    // Read access to the maps (null when there are none), width points a row.
    const int16_t* Heights() const { return heights_; }
    const uint16_t* ColourMap() const { return colourMap_; }
    const uint8_t* KindMap() const { return kindMap_; }
    int16_t HeightAt(int x, int y) const { return heights_[static_cast<ptrdiff_t>(y) * width + x]; }

    // Write access to the maps, for as long as the handle lives: a local of the writer, which
    // can be neither copied nor moved. While any handle lives the maps count as being written
    // (MapsBeingWritten): whoever keeps copies of them compares them then instead of trusting
    // their versions; when it ends, the version of each map it handed out moves on. A pointer
    // taken from a handle is not to be used after the handle ends.
    class MapWrite {
      public:
        MapWrite(const MapWrite&) = delete;
        MapWrite& operator=(const MapWrite&) = delete;
        ~MapWrite();
        int16_t* Heights();
        uint16_t* Colours();
        uint8_t* Kinds();
        // The colour map as a target view (pixels and width) for sheets drawn into it.
        SurfaceView ColourView();

      private:
        friend class CTerrain;
        explicit MapWrite(CTerrain& t);
        CTerrain& t_;
        bool heights_ = false, colours_ = false;
    };
    MapWrite WriteMaps() { return MapWrite(*this); }
    // Move on with every end of a handle that handed the map out, and when the maps are
    // created, attached or released; never 0, never the same for two changes of any two
    // terrains. Equal versions read equal maps while no handle lives.
    uint64_t HeightsVersion() const { return heightsVersion_.load(std::memory_order_acquire); }
    uint64_t ColoursVersion() const { return coloursVersion_.load(std::memory_order_acquire); }
    bool MapsBeingWritten() const { return openWrites_.load(std::memory_order_acquire) != 0; }
    int ScaleBy16(int value) const { return value * scale / 16; }

    // Generation. Fills heights and grid for terrain kind 0..5. 0, or -1 when the grid cells
    // cannot be allocated (the heights are then noised and nothing else is done).
    int Generate(int kind, bool versus, TerrainRng& rng);
    // The game's form: randState2 and the versus flag of the battle.
    int Generate(int kind);

    // Height stamps, clipped to clipRect, results held within [minHeight, maxHeight].
    void RoughenRect(TerrainRng& rng, int cx, int cy, int w, int h);
    void RaiseHill(TerrainRng& rng, int cx, int cy, int w, int h, int step, int shrink);
    void AddRidgeRow(int x0, int y, int x1, int step, int period);
    void RaiseMound(TerrainRng& rng, int cx, int cy, int size, int step, int period);
    void RaiseMountain(TerrainRng& rng, int cx, int cy, int size, int step, int period);
    void SinkEdges(TerrainRng& rng);
    // Every height within [lo, hi] moves by a draw in [-amount, amount]; not held in range.
    void JitterHeights(TerrainRng& rng, int lo, int hi, int amount);

    // Colour and kind maps.
    void ShadeTerrainRelief();
    void BlendTextureBand(const CSurface& texture, int lo, int hi, float strength);
    void ScatterTerrainPatches(TerrainRng& rng, int count);
    void StampTerrainPatch(TerrainRng& rng, int cx, int cy, int size, int step, int period);
    // colourTable[kind][h + 256 * parity] for the pixel (x, y) of height h >= 0.
    uint16_t GroundColour(int x, int y, int h) const;

    // Drawing. One band of the field window into target: band is the band's rectangle on the
    // target, terrainX and terrainY the terrain point under its top-left corner, and
    // lightColumnOffset the light-map column of its left edge.
    // With litRows the lit colours of the band's rows are kept there too, kLitStride a row (the
    // kept picture's rows, which hand out these rows).
    static constexpr int kLitStride = CTerrainPicture::kColumns;
    void DrawBand(int lightColumnOffset, const SurfaceView& target, const SurfaceView& band, int terrainX,
                  int terrainY, const TerrainPalette& palette, uint16_t* litRows = nullptr) const;
    // The same into a bare block of pixels: pixels is the band's top-left pixel, stride the
    // pixels per row, and screenTop the screen row of its first row (the cliff faces' dither
    // follows the screen rows). With litRows the lit colour of every ground pixel of the band's
    // rows is kept too, band row r at litRows + r * litStride.
    void DrawBandPixels(int lightColumnOffset, uint16_t* pixels, int stride, int screenTop, int columns,
                        int rows, int terrainX, int terrainY, const TerrainPalette& palette,
                        uint16_t* litRows = nullptr, int litStride = 0) const;
    // The light level 0..6 around a field pixel, from the light map of the field window.
    int SampleLight(int x, int y) const;

    // Band workers. StartWorkers starts both unless they run; StopWorkers stops and joins them.
    int StartWorkers();
    void StopWorkers();
    bool WorkerRunning(int i) const;
    // The three bands of the field window for split s: the main thread's, then the workers'.
    static void SplitFieldBands(int split, SurfaceView* mainBand, SurfaceView* band0, SurfaceView* band1);
    // Hands the workers their bands of this frame (split = splitLine); a band whose worker does
    // not run is kept for FinishBandJobs to draw on the calling thread. With a background (a
    // target-like view holding the window's background) each band takes its background from
    // there, and the target's window need not hold it; without one the target holds it.
    void StartBandJobs(const SurfaceView& target, int cameraX, int cameraY, const TerrainPalette& palette,
                       const SurfaceView& background = SurfaceView{});
    // The main thread's own band of the frame that StartBandJobs began.
    void DrawMainBand();
    // Waits for both workers (counting the yields) and draws the bands no worker took.
    int FinishBandJobs();
    // Moves the split one column toward the point where the main thread does not wait.
    void MoveSplit(int waits);
    // Gives worker i the copy of the HUD work surface into target; -1 when it does not run.
    int StartHudCopyJob(int i, const SurfaceView& target);
    void WaitForWorker(int i, int* waits = nullptr) const;
    // One band of the frame that StartBandJobs began, on whichever thread takes it: its terrain
    // (from the kept picture when it is in use), then the overlay.
    void DrawBandJob(const SurfaceView& target, const SurfaceView& band);
    // The whole frame: StartBandJobs, DrawMainBand and FinishBandJobs.
    int DrawFieldBands(const SurfaceView& target, int cameraX, int cameraY, const TerrainPalette& palette);

    int32_t width = 0;
    int32_t height = 0;
    int32_t cellCount = 0;
    int16_t maxHeight = 255;
    int16_t minHeight = -255;
    TerrainRect clipRect;
    uint8_t flags = 0;

    // Band jobs. Written by the main thread only while the worker's job bit is clear.
    CThreadSlot workers[kWorkers];
    SurfaceView jobTarget;     // the frame's target; the workers' own targets below
    SurfaceView jobBackground; // where the bands' background comes from; no pixels: the target
    SurfaceView workerTargets[kWorkers];
    SurfaceView bandViews[kWorkers];
    int32_t jobKind[kWorkers] = {0, 0};
    int32_t splitLine = 0;
    int32_t jobCameraX = 0;
    int32_t jobCameraY = 0;
    TerrainPalette jobPalette; // this frame's colours; DrawTerrainInFront uses them too
    bool bandOwnedByMain[kWorkers] = {false, false};
    SurfaceView mainBand;
    CTerrainPicture picture; // the window's terrain kept between frames

    CSurface colourTable;
    uint8_t kindCount = 30;
    CTerrainGrid grid;
    int16_t scale = 32;
    CLightMap lightMap;

  private:
    void MapsReplaced();

    int16_t* heights_ = nullptr;
    uint16_t* colourMap_ = nullptr;
    uint8_t* kindMap_ = nullptr;
    std::atomic<uint64_t> heightsVersion_{0}, coloursVersion_{0};
    std::atomic<int> openWrites_{0}; // handles alive
};

// The battle field's terrain.
extern CTerrain terrain;

// Drawn over each band once the terrain is in (the ambient layer), and after the HUD copy (the
// side bars). Both are set by the field at start-up; null draws nothing.
extern void (*terrainBandOverlayHook)(const SurfaceView& target, const SurfaceView& band);
extern void (*terrainSideBarsHook)(const SurfaceView& target);

// Span callbacks for FillEllipseSpans; state.user points to a TerrainSpanJob.
void AddHeightSpan(const TerrainSpanJob& job, int x0, int y, int x1);
void CapHeightSpan(const TerrainSpanJob& job, int x0, int y, int x1);
void ColourTerrainSpan(const TerrainSpanJob& job, int x0, int y, int x1);
void AddHeightSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
void CapHeightSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
void ColourTerrainSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
// Walks an ellipse over the terrain's clip rectangle with one of the callbacks above.
void WalkTerrainEllipse(TerrainSpanJob& job, int cx, int cy, int rx, int ry, SpanCallback callback);

// The colours of colour set `set` of the height colour picture (1024 entries: 0-255 and
// 256-511 the even and odd gradients of heights 0..255), or null when the picture lacks it.
const uint16_t* TerrainColourSet(int set);

// The thread procedure of both band workers.
void TerrainWorkerProc(CThreadSlot* slot);

// After a sprite is drawn: redraws the terrain in front of its feet. box is the sprite box on the
// target; the terrain block starts at (terrainX, terrainY), columns by rows.
// litRows, when given, are the lit colours of the ground under the field window of this frame
// (CTerrainPicture::LitRows), read instead of looked up again.
void DrawTerrainInFront(const SurfaceView& target, const SurfaceView& box, const SurfaceView& clip,
                        int terrainX, int terrainY, int columns, int rows, int threshold, int divisor,
                        const uint16_t* litRows = nullptr);
