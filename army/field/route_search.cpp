/*
 * Finds the next step of a route on the field's cell grid and runs those searches off the main
 * thread. FindStep floods breadth-first from the start over each cell's open edges, then walks
 * back from the target to a waypoint. Units hand a job to Submit and take the answer with Collect;
 * only one unit's request is held at a time. A resident worker (RouteWorkerProc) picks up jobs
 * through the atomic kJobPending flag. Without it, each job gets a one-shot thread, or runs inline
 * when no thread starts. Init must run before any search, and FillPassability copies the grid's
 * open edges into the passability bytes.
 */
#include "army/field/route_search.h"

#include <chrono>
#include <thread>

#include "army/terrain/field_grid.h"

CRouteSearch routeSearch;

int CRouteSearch::Init() {
    // Stopping first means a second Init releases the old buffers, and no worker runs while they
    // are replaced.
    Stop();
    // 130 x 130 words and some spare, as the field has always reserved.
    if (costGrid.Reserve(33930, false) != 0 || passability.Reserve(kSize * kSize, true) != 0) {
        // Either failure releases both buffers. width stays 0, so the search refuses jobs.
        costGrid.Release();
        passability.Release();
        return -1;
    }
    width = kSize;
    height = kSize;
    floodQueue.assign(static_cast<size_t>(kSize * kSize), 0);
    requestingUnit = 0;
    // -1 marks no answer.
    resultX = resultY = -1;
    return 0;
}

void CRouteSearch::Stop() {
    // Stop is asked only when there is a thread. Clearing flags afterwards also drops the resident
    // mark and any pending job, and width 0 makes Submit and FindStep refuse until the next Init.
    if (worker.HasThread() || worker.Running()) {
        flags.fetch_or(kStopRequested, std::memory_order_release);
        worker.Stop();
    }
    flags.store(0, std::memory_order_release);
    costGrid.Release();
    passability.Release();
    width = 0;
    height = 0;
    requestingUnit = 0;
}

void CRouteSearch::Flood(int x, int y, int d) {
    // Breadth first over the open edges: every cell is labelled once with its least cost, the
    // same labels a depth-first flood reaches after all its corrections, in time linear in the
    // cells reached.
    if (x < 0 || y < 0 || x >= width || y >= height || d > costLimit) return;
    // visit only ever lowers a cost, so kUnvisited must exceed any cost reached. With every step
    // costing 1, a cell's first label is already its least, so each cell enters the queue at most
    // once and width * height entries suffice.
    uint16_t* cost = reinterpret_cast<uint16_t*>(costGrid.data);
    const int cells = width * height;
    if (static_cast<int>(floodQueue.size()) < cells) floodQueue.resize(static_cast<size_t>(cells));
    int32_t* queue = floodQueue.data();
    int head = 0;
    int tail = 0;
    auto visit = [&](int cx, int cy, int cd) {
        const int at = cy * width + cx;
        if (cd >= cost[at]) return;
        cost[at] = static_cast<uint16_t>(cd);
        const int dx = cx - targetX;
        const int dy = cy - targetY;
        const int distance = dx * dx + dy * dy;
        // Tracks the reached cell closest to the target by squared distance; 0 means the target
        // itself was reached.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestX = cx;
            bestY = cy;
        }
        queue[tail++] = at;
    };
    visit(x, y, d);
    while (head < tail) {
        const int at = queue[head++];
        const int cx = at % width;
        const int cy = at / width;
        const int cd = cost[at];
        // Cells already at costLimit spread no further.
        if (cd + 1 > costLimit) continue;
        // Only the current cell's open bits are checked, not the neighbour's.
        const uint8_t open = passability.data[at];
        if ((open & kPassUp) && cy > 0) visit(cx, cy - 1, cd + 1);
        if ((open & kPassDown) && cy + 1 < height) visit(cx, cy + 1, cd + 1);
        if ((open & kPassLeft) && cx > 0) visit(cx - 1, cy, cd + 1);
        if ((open & kPassRight) && cx + 1 < width) visit(cx + 1, cy, cd + 1);
    }
}

int CRouteSearch::FindStep(int sx, int sy, int tx, int ty, int* outX, int* outY, int reachOnly) {
    *outX = sx;
    *outY = sy;
    // Out is set to the start first, so every failing return leaves the start there.
    if (sx == tx && sy == ty) return 1;
    if (width <= 0 || sx < 0 || sy < 0 || sx >= width || sy >= height || tx < 0 || ty < 0 || tx >= width ||
        ty >= height)
        return 0;
    uint16_t* cost = reinterpret_cast<uint16_t*>(costGrid.data);
    // Every cell is reset on every call, so each search costs time in proportion to the whole
    // grid.
    for (int i = 0; i < width * height; ++i)
        cost[i] = kUnvisited;
    targetX = tx;
    targetY = ty;
    bestDistance = 0x7FFFFFFF;
    costLimit = kCostLimit;
    Flood(sx, sy, 0);
    // 0 when the target was not reached within kCostLimit. reachOnly callers stop here with 1.
    if (bestDistance != 0) return 0;
    if (reachOnly) return 1;
    // Walk back from the target along falling costs: left, right, up, else down.
    int x = tx;
    int y = ty;
    int k = cost[y * width + x];
    // The walk ends on the path cell kWaypointCost - 1 steps from the start, or on the target
    // itself when it lies nearer than kWaypointCost. The caller gets that one waypoint, not the
    // whole route.
    while (k >= kWaypointCost) {
        const int want = k - 1;
        auto costIs = [&](int cx, int cy) {
            return cx >= 0 && cy >= 0 && cx < width && cy < height && cost[cy * width + cx] == want;
        };
        if (costIs(x - 1, y))
            --x;
        else if (costIs(x + 1, y))
            ++x;
        else if (costIs(x, y - 1))
            --y;
        else if (costIs(x, y + 1))
            ++y;
        else
            return 0; // a broken trail (cannot happen after a whole flood)
        k = want;
    }
    *outX = x;
    *outY = y;
    return 1;
}

void CRouteSearch::RunJob() {
    int x = -1;
    int y = -1;
    const int found = FindStep(job[0], job[1], job[2], job[3], &x, &y, job[4]);
    // Both results are -1 on failure, and the slot's status repeats whether a step was found.
    resultX = found ? x : -1;
    resultY = found ? y : -1;
    worker.SetStatus(found);
}

bool CRouteSearch::Busy() const {
    // With a resident worker, the search is busy while a job is pending; otherwise it is busy
    // while the one-shot thread runs.
    if (flags.load(std::memory_order_acquire) & kResidentRuns)
        return (flags.load(std::memory_order_acquire) & kJobPending) != 0;
    return worker.Running();
}

int CRouteSearch::Submit(int unit, int sx, int sy, int tx, int ty) {
    // One request at a time: refused while any unit holds one or a job is running. 0 tells the
    // caller to try again later.
    if (width <= 0 || Busy() || requestingUnit != 0) return 0;
    if (flags.load(std::memory_order_acquire) & kJobPending) return 0;
    requestingUnit = unit;
    job[0] = sx;
    job[1] = sy;
    job[2] = tx;
    job[3] = ty;
    // job[4] 0 asks for a full step, not just reachability.
    job[4] = 0;
    resultX = resultY = -1;
    if (flags.load(std::memory_order_acquire) & kResidentRuns) {
        flags.fetch_or(kJobPending, std::memory_order_release);
        return 1;
    }
    if (worker.Start(&RouteSearchOnceProc) != 0) {
        // No thread to be had: serve the job here, so the unit still gets its answer.
        RunJob();
    }
    return 1;
}

void CRouteSearch::WaitForJob() {
    for (;;) {
        const uint32_t f = flags.load(std::memory_order_acquire);
        const bool pending = (f & kResidentRuns) ? (f & kJobPending) != 0 : worker.Running();
        if (!pending) return;
        std::this_thread::yield();
    }
}

int CRouteSearch::Collect(int unit, int* x, int* y) {
    // Only the unit that submitted may collect. The call blocks until the job is done, and the
    // request is freed even when no step was found.
    if (unit == 0 || requestingUnit != unit) return 0;
    WaitForJob();
    requestingUnit = 0;
    if (resultX < 0) return 0;
    *x = resultX;
    *y = resultY;
    return 1;
}

void CRouteSearch::CancelRequest(int unit) {
    // Another unit's request is left untouched.
    if (unit != 0 && requestingUnit == unit) ClearRequest();
}

void CRouteSearch::ClearRequest() {
    // Waiting first keeps a running job from writing a result after the request was cleared.
    WaitForJob();
    requestingUnit = 0;
    resultX = resultY = -1;
}

int CRouteSearch::StartResidentWorker() {
    // Needs Init first; stale stop and pending flags from an earlier run are cleared.
    if (width <= 0) return -1;
    flags.fetch_and(~(kStopRequested | kJobPending), std::memory_order_release);
    // Marked here, before the thread runs, so a request made at once already queues for it.
    flags.fetch_or(kResidentRuns, std::memory_order_release);
    if (worker.Start(&RouteWorkerProc) == 0) return 0;
    // The thread did not start, so the mark is removed and Submit falls back on one-shot threads.
    flags.fetch_and(~kResidentRuns, std::memory_order_release);
    return -1;
}

void RouteWorkerProc(CThreadSlot* slot) {
    CRouteSearch& search = routeSearch;
    constexpr auto kHotWindow = std::chrono::milliseconds(2);
    // Starts 2 ms in the past, so an idle worker sleeps from the first pass.
    auto lastJob = std::chrono::steady_clock::now() - kHotWindow;
    while (!(search.flags.load(std::memory_order_acquire) & CRouteSearch::kStopRequested) &&
           !slot->StopRequested()) {
        if (search.flags.load(std::memory_order_acquire) & CRouteSearch::kJobPending) {
            search.RunJob();
            // Pending is cleared only after RunJob has written the result, with release order, so
            // WaitForJob's acquire load sees that result.
            search.flags.fetch_and(~CRouteSearch::kJobPending, std::memory_order_release);
            lastJob = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastJob < kHotWindow) {
            // Jobs come in runs while the field ticks back to back (fast forward, benchmarks):
            // stay quick to answer for a moment after each one.
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // On exit all three flags are cleared, so Busy falls back on worker.Running and Submit on
    // one-shot threads.
    search.flags.fetch_and(
        ~(CRouteSearch::kResidentRuns | CRouteSearch::kStopRequested | CRouteSearch::kJobPending),
        std::memory_order_release);
    slot->Finish();
}

void RouteSearchOnceProc(CThreadSlot* slot) {
    routeSearch.RunJob();
    slot->Finish();
}

void CRouteSearch::FillPassability() {
    // Runs only when Init sized the grid to the field's cells and the passability buffer exists.
    if (!passability.data || width != kFieldCells || height != kFieldCells) return;
    // The shift by 5 moves the grid's open-edge bits onto the kPass bits; the assertion keeps the
    // two sets lined up.
    static_assert(kCellOpenLeft >> 5 == kPassLeft && kCellOpenDown >> 5 == kPassDown &&
                  kCellOpenRight >> 5 == kPassRight && kCellOpenUp >> 5 == kPassUp);
    for (int i = 0; i < kFieldCells * kFieldCells; ++i)
        passability.data[i] = static_cast<uint8_t>((fieldGrid[i].flags & kCellOpenEdges) >> 5);
}
