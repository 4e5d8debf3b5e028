// The long-range route search of the battle field: a scan-line flood over a copy of the field
// grid's open edges with a cost limit of 765, run on a worker thread, whose result is a
// waypoint within the reach of the short step search (at most 28 steps from the start).
//
// One request is served at a time. The requesting unit collects the result on the field tick
// after its request: collecting waits for the job to finish, so a battle never depends on how
// fast the worker ran.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"

// Open-edge bits of a passability cell.
enum : uint8_t {
    kPassLeft = 0x1,
    kPassDown = 0x2,
    kPassRight = 0x4,
    kPassUp = 0x8,
};

class CRouteSearch {
  public:
    static constexpr int kSize = 130;
    static constexpr int kCostLimit = 765;
    static constexpr uint16_t kUnvisited = 0xFFFF;
    // A waypoint lies on the walk back where the cost first drops below this.
    static constexpr int kWaypointCost = 29;

    // Flag bits.
    static constexpr uint32_t kResidentRuns = 0x1;
    static constexpr uint32_t kStopRequested = 0x2;
    static constexpr uint32_t kJobPending = 0x4;

    CBuffer costGrid;    // u16 per cell, kUnvisited before the flood reaches it
    CBuffer passability; // one byte of kPass* bits per cell
    CThreadSlot worker;
    int32_t width = 0;
    int32_t height = 0;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t bestX = 0;
    int32_t bestY = 0;
    int32_t bestDistance = 0x7FFFFFFF;
    int32_t costLimit = kCostLimit;
    int32_t requestingUnit = 0; // whose job is queued or running (0 none)
    int32_t resultX = -1;       // the waypoint found (-1 none)
    int32_t resultY = -1;
    int32_t job[5] = {}; // start x, start y, target x, target y, reach-only flag
    std::atomic<uint32_t> flags{0};
    // Cells waiting in the flood, made with the grids so a job allocates nothing.
    std::vector<int32_t> floodQueue;

    CRouteSearch() = default;
    CRouteSearch(const CRouteSearch&) = delete;
    CRouteSearch& operator=(const CRouteSearch&) = delete;
    ~CRouteSearch() { Stop(); }

    // Makes both grids for a 130 x 130 field (passability all closed). 0, or -1.
    int Init();
    // Stops the worker and frees both grids (width and height 0).
    void Stop();

    // Copies every field cell's open-edge bits into the passability grid (nothing without one).
    void FillPassability();

    uint8_t& PassAt(int x, int y) { return passability.data[y * width + x]; }
    uint16_t CostAt(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(costGrid.data)[y * width + x];
    }

    // Searches from the start cell to the target cell. 1 with a waypoint in out (the start
    // itself when start and target are equal; with reachOnly, 1 as soon as the target is
    // reachable), 0 when the target cannot be reached within the cost limit.
    int FindStep(int sx, int sy, int tx, int ty, int* outX, int* outY, int reachOnly);
    // The flood from (x, y) at cost d over the open edges up to the cost limit, labelling every
    // reached cell with its least cost and keeping the reached cell nearest the target.
    void Flood(int x, int y, int d);

    // Starts the resident worker that serves jobs until Stop. 0, or -1.
    int StartResidentWorker();
    // True while a job is queued or a one-shot worker runs.
    bool Busy() const;
    // Hands a job to the worker for `unit`, unless another request is held or a job is still
    // pending. 1 when the job was taken, 0 when it was refused.
    int Submit(int unit, int sx, int sy, int tx, int ty);
    // Waits until the job in hand (if any) has finished.
    void WaitForJob();
    // For the unit whose request is held: waits for its job, forgets the request and gives the
    // waypoint. 1 with a waypoint, 0 when there is none (or the unit holds no request).
    int Collect(int unit, int* x, int* y);
    // Drops the unit's request (it fell, was withdrawn or is steered by the player now): waits
    // for its job and forgets it, so the next request can be taken.
    void CancelRequest(int unit);
    // Forgets any request (a new area starts).
    void ClearRequest();

    // Runs the job in `job` and stores its result. Worker side.
    void RunJob();
};

// The one route search of the battle field.
extern CRouteSearch routeSearch;

// The resident and the one-shot worker procedures (they serve `routeSearch`).
void RouteWorkerProc(CThreadSlot* slot);
void RouteSearchOnceProc(CThreadSlot* slot);
