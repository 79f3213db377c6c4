#pragma once
// Takes the shell's compiled-in pictures away for the lifetime of the guard, so a test can show
// what happens when a picture is missing.

#include <QtGlobal>

// Outside any namespace, as the resource macros require.
inline void UnregisterShellResources() { Q_CLEANUP_RESOURCE(shell); }
inline void RegisterShellResources() { Q_INIT_RESOURCE(shell); }

class WithoutShellResources {
public:
    WithoutShellResources() { UnregisterShellResources(); }
    ~WithoutShellResources() { RegisterShellResources(); }
    WithoutShellResources(const WithoutShellResources&) = delete;
    WithoutShellResources& operator=(const WithoutShellResources&) = delete;
};
