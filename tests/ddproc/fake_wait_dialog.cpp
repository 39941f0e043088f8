// A user-interface procedure library for the wait tests: only OperateWaitDialog. The wait record's
// dialog pointer is the test's own WaitProbe, which logs each operation and says when to cancel.
#include "ui_proc_exports.h"
#include "wait_probe.h"

extern "C" __attribute__((visibility("default"))) LONG OperateWaitDialog(WaitDialog* dialog, LONG operation,
                                                                         LONG argument) {
    auto* probe = reinterpret_cast<WaitProbe*>(dialog);
    if (!probe || probe->count >= 64) return 0;
    probe->ops[probe->count][0] = operation;
    probe->ops[probe->count][1] = argument;
    ++probe->count;
    if (operation == 5) return ++probe->polls > probe->cancelAfterPolls && probe->cancelAfterPolls >= 0 ? 1 : 0;
    return 1;
}
