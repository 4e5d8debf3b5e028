// The battle field's workers at a battle end: every one of them is stopped and joined, so no
// thread outlives the battle and the next battle starts its workers afresh.
#include <gtest/gtest.h>

#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_state.h"
#include "army/field/field_workers.h"
#include "army/field/route_search.h"
#include "army/terrain/terrain.h"

namespace field_workers_test {

void StartEveryFieldWorker() {
    ASSERT_EQ(terrain.StartWorkers(), 0);
    ASSERT_TRUE(terrain.WorkerRunning(0));
    ASSERT_TRUE(terrain.WorkerRunning(1));
    ASSERT_EQ(routeSearch.Init(), 0);
    ASSERT_EQ(routeSearch.StartResidentWorker(), 0);
    fieldState.ambientKind = 0;
    ASSERT_EQ(battleObject.fieldWorker.Start(EffectThreadProc), 0);
}

TEST(FieldWorkers, ABattleEndJoinsEveryWorkerAndTheNextBattleStartsThemAgain) {
    for (int battle = 0; battle < 2; ++battle) {
        SCOPED_TRACE(battle);
        StartEveryFieldWorker();
        StopFieldWorkers();
        const struct {
            const char* name;
            const CThreadSlot& slot;
        } slots[] = {
            {"terrain worker 0", terrain.workers[0]},
            {"terrain worker 1", terrain.workers[1]},
            {"route worker", routeSearch.worker},
            {"ambient thread", battleObject.fieldWorker},
        };
        for (const auto& s : slots) {
            EXPECT_FALSE(s.slot.Running()) << s.name;
            EXPECT_FALSE(s.slot.HasThread()) << s.name << " is joined";
        }
        EXPECT_EQ(routeSearch.flags.load() & CRouteSearch::kResidentRuns, 0u);
        EXPECT_EQ(fieldState.ambientKind, 255);
    }
    routeSearch.Stop();
}

} // namespace field_workers_test
