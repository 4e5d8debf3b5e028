// The story and tutorial events that run at fixed points of other scenes. Each fires once: its
// progress lives in the game state (flag bits, the story step, sealCount) and is changed before
// the message that goes with it shows.
#pragma once
#include <cstdint>

// One-time bits of gameState.flags.
constexpr uint32_t kFlagHintPage0 = 1u << 12;
constexpr uint32_t kFlagAreaStartHint = 1u << 14;
constexpr uint32_t kFlagTutorialStarted = 1u << 16;
constexpr uint32_t kFlagSpeedHint = 1u << 19;
constexpr uint32_t kFlagFirstClearHint = 1u << 26;
constexpr uint32_t kFlagSixthSealReward = 1u << 27;
constexpr uint32_t kFlagAreaEndSeen = 1u << 11; // set by the area end

// sessionFlags bit 3: set while the area-start events and the story pages run.
constexpr uint32_t kSessionStoryEvent = 1u << 3;
// gameState.campaignBits (the link flags): bit 0 the ending was seen, bit 1 a LinkID was entered.
constexpr uint32_t kLinkEndingSeen = 1u << 0;
constexpr uint32_t kLinkIdEntered = 1u << 1;

constexpr int kStoryTitleCount = 12;
// The title lines of story pages 220..231 (display data in the letter code of the title font).
extern const char* const storyTitleTable[kStoryTitleCount];

// The base phase's events after its turn line: the tutorial's start, seal announcements, the
// sixth seal's lesson and reward, story steps 0..3. 0 / -1.
int RunStoryEvents();
// The soldier status page's tutorial steps 3..7. 0 / -1.
int RunTutorialStep();
// Every area start on the battle field (nothing in a versus battle): hints and boss talks. 0 / -1.
int RunAreaStartEvents();
// A seal placed after a stage's boss fell (the final ending once all six are placed). 0 / -1.
int RunSealEvent();
// Story page 220..231 with its title and voice, and the two ending sequences. 0 / -1.
int RunEndingMessage(int id);

// The number of items of slots 1..700 in use without an owner.
int CountSpareItems();
// The voice of story page id (0 none).
int StoryPageVoice(int id);
