// What the wait tests' OperateWaitDialog records (fake_wait_dialog.cpp).
#pragma once
#include "win/types.h"

struct WaitProbe {
    LONG cancelAfterPolls = -1;  // -1: never
    LONG polls = 0;
    LONG count = 0;
    LONG ops[64][2] = {};
};
