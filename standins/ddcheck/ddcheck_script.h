// The script of the device-dependent checks stand-in: what each check answers, and the arguments of
// its last call. The test takes the stand-in's record with DDCheckStandIn_Script.
#pragma once
#include "win/types.h"

struct DDCheckCall {
    LONG nCalls;
    LONG Args[8];
};

struct DDCheckScript {
    // DDProc_CheckStopEntryPaper: stops when stop is set, with message when it is > 0.
    LONG nEntryStop, nEntryMessage;
    // DDProc_CheckStopPBCoverTray: its result, its eight messages and its out value.
    LONG nCoverStop, CoverMessages[8], nCoverValue;
    LONG nMaxCheckValue;         // DDProc_lGetMaxCheckValue
    LONG nAvailableStaple, nAvailablePunch;
    LONG nAnnounceStaple, nAnnouncePunch;
    DDCheckCall EntryPaper, PostInserterTray, CoverTray, MaxCheck, Staple, Punch, StapleChange, PunchChange;
};

typedef DDCheckScript*(WINAPI* PFN_DDCheckStandIn_Script)();
