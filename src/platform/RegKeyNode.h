#pragma once
// A registry key handle (platform/Registry.h), shared by the registry and the machines that
// hand out their root keys (platform/LocalMachine.h).

#include <memory>
#include <string>

class CLocalMachine;
class CPcpPerfSource;

struct RegKeyNode {
    bool performance;  // of the performance tree; otherwise of the configuration tree
    std::string path;  // lower case, components joined by one '\', "" for the root
    // The machine the key belongs to: this one's object, or another's source (one of the two is
    // set, for every key but the predefined ones, which belong to no machine).
    CLocalMachine* local = nullptr;
    std::shared_ptr<CPcpPerfSource> remote = nullptr;
    bool lasting = false;  // a predefined or machine root key: RegCloseKey leaves it
};
