#pragma once
// How a remote machine's performance data is doing, as the status bar tells it.

#include <string>

#include "platform/WinTypes.h"

enum class MachineState {
    kLocal,         // this machine: always answering
    kConnecting,    // no answer yet since the connection was asked for
    kAnswering,     // the newest block is from the latest answer
    kNotAnswering,  // the machine has kept a request waiting too long, or has timed out
    kFailed,        // the connection failed or was refused; it is tried again now and then
};

struct MachineStatus {
    MachineState state = MachineState::kLocal;
    std::string reason;          // a few words for the status bar ("not answering"); empty when answering
    LONG error = ERROR_SUCCESS;  // what a performance query answers meanwhile
    std::string hostName;        // the machine's own name (pmcd.hostname) once it has answered
};
