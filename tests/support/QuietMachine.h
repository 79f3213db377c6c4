#pragma once
// This machine as it is, but with a bell that is only counted: the alarm tests ring it on every
// refresh, and a test run has no one to hear it.

#include "platform/LocalMachine.h"

class QuietMachine : public CLocalMachine {
public:
    BOOL Beep(DWORD /*frequency*/, DWORD /*duration*/) const override
    {
        ++rings;
        return TRUE;
    }

    mutable int rings = 0;
};
