// The sixteen treasure missions: each is completed only once Steam has stored its achievement,
// then gives its reward once and shows it. Their bits live in gameState.missionBits: set 0 the
// missions whose achievement was sent, set 1 the missions done; mission i is bit 7 - (i % 8) of
// byte i / 8 of each set.
#pragma once
#include <cstdint>

constexpr int kMissionCount = 16;
constexpr int kAchievementNameCount = 29;

// The achievement API names, "ACH01".."ACH29"; mission i uses entry i.
extern const char* const achievementNames[kAchievementNameCount];
// The reward item kind of each mission (0 none, shown as "--").
extern const uint16_t missionRewardKinds[kMissionCount];

constexpr int kMissionSetSent = 0;
constexpr int kMissionSetDone = 1;
bool MissionBit(int set, int mission);
void SetMissionBit(int set, int mission);
inline bool MissionDone(int mission) {
    return MissionBit(kMissionSetDone, mission);
}

// Completes mission i: 1 completed (the popup was shown), 0 not completed (bad index, already
// done with onlyIfNew, Steam not ready, the store failed, or the reward could not be made),
// -1 the window is closing.
int UnlockTreasureMission(int mission, int onlyIfNew);
// The list of the sixteen missions over the darkened scene, until a click. 0 / -1.
int RunTreasureMissionScreen();
