// Steam start-up as the program entry sees it. The full layer (achievements,
// callbacks, crash dumps) lives beside this.
#pragma once

// 1 when Steam is up, 0 after the failure box has been shown.
int SetUpSteam(const char* commandLine);
