// A stand-in of the device-dependent library's paper and finishing checks that the constraint
// engine binds: answers come from the script, every call is recorded.
#include <cstring>
#include <initializer_list>

#include "ddcheck_script.h"

// Each exported check notes its integer inputs in its own slot of one shared script, then answers,
// in all but one case with a value taken from that script. A test gets the script by pointer, sets
// the answers before the calls and reads counts and arguments afterwards. Nothing here locks or
// resets the script, so call counts add up until the test clears them.
#define DD_API extern "C" __attribute__((visibility("default")))

namespace {

DDCheckScript g_script = {};

void Record(DDCheckCall& call, std::initializer_list<LONG> args) {
    ++call.nCalls;
    // Clears the previous call's arguments, so slots past the end of a shorter list read 0.
    std::memset(call.Args, 0, sizeof call.Args);
    LONG i = 0;
    for (LONG a : args)
        if (i < 8) call.Args[i++] = a;
}

}  // namespace

DD_API DDCheckScript* WINAPI DDCheckStandIn_Script() { return &g_script; }

DD_API LONG WINAPI DDProc_CheckStopEntryPaper(LONG weight, LONG source, LONG controlId, LONG mode, LONG* message,
                                              LONG perfectBinding, LONG weightUnit) {
    // The message pointer is not recorded, so perfectBinding lands in Args[4] and weightUnit in
    // Args[5].
    Record(g_script.EntryPaper, {weight, source, controlId, mode, perfectBinding, weightUnit});
    // With a scripted message of 0 or less, the caller's variable keeps its old value.
    if (message && g_script.nEntryMessage > 0) *message = g_script.nEntryMessage;
    return g_script.nEntryStop;
}

DD_API LONG WINAPI DDProc_CheckPPSSettingChangeCBTray(LONG tray) {
    Record(g_script.PostInserterTray, {tray});
    // Fixed rule, not scripted: 1001 and 1005 give 1, 1000 and 1006 give 0.
    return tray >= 1001 && tray <= 1005 ? 1 : 0;
}

DD_API LONG WINAPI DDProc_CheckStopPBCoverTray(const void*, const void*, LONG coverTray, LONG mode, LONG controlId,
                                               LONG* m1, LONG* m2, LONG* m3, LONG* m4, LONG* m5, LONG* m6, LONG* m7,
                                               LONG* m8, LONG maximum, LONG* value) {
    Record(g_script.CoverTray, {coverTray, mode, controlId, maximum});
    LONG* out[] = {m1, m2, m3, m4, m5, m6, m7, m8};
    // Unlike the entry check, a scripted 0 is written too; null pointers are skipped.
    for (int i = 0; i < 8; ++i)
        if (out[i]) *out[i] = g_script.CoverMessages[i];
    if (value) *value = g_script.nCoverValue;
    return g_script.nCoverStop;
}

DD_API LONG WINAPI DDProc_lGetMaxCheckValue(const void*, const void*) {
    // No integer inputs, so just the count changes.
    Record(g_script.MaxCheck, {});
    return g_script.nMaxCheckValue;
}

DD_API LONG WINAPI DDProc_Chk_AvailableStaple(const void*, LONG controlId, LONG, LONG workValue) {
    Record(g_script.Staple, {controlId, workValue});
    return g_script.nAvailableStaple;
}

DD_API LONG WINAPI DDProc_Chk_AvailablePunch(const void*, LONG, LONG, LONG, LONG controlId, const void*) {
    Record(g_script.Punch, {controlId});
    return g_script.nAvailablePunch;
}

DD_API LONG WINAPI DDProc_Chk_ChangeMessage_Staple(const void*, LONG controlId, LONG first, LONG second, LONG row) {
    Record(g_script.StapleChange, {controlId, first, second, row});
    return g_script.nAnnounceStaple;
}

DD_API LONG WINAPI DDProc_Chk_ChangeMessage_Punch(const void*, LONG controlId, LONG first, LONG second) {
    Record(g_script.PunchChange, {controlId, first, second});
    return g_script.nAnnouncePunch;
}
