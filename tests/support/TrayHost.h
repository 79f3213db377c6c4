#pragma once
// An X server of the test's own with a notification area on it: Xvfb on a display number it
// picks itself, and trayer (an XEmbed tray panel) on that display. Both are ended by their ids
// when the fixture goes. The server is private, so the panel changes no other test's work area.

#include <string>

#include "support/PrivateXServer.h"

class TrayHost {
public:
    TrayHost()
    {
        if (server_.Started())
            panel_ = PrivateXServer::Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                            "--width", "200", "--height", "24"},
                                           server_.Environment());
    }

    ~TrayHost() { RemovePanel(); }

    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool Started() const { return server_.Started() && panel_ > 0; }
    const std::string& Display() const { return server_.Display(); }
    // Ends the panel, so the notification area goes away while the server stays.
    void RemovePanel() { PrivateXServer::End(panel_); }

private:
    PrivateXServer server_;
    pid_t panel_ = 0;  // trayer, 0 when it could not be started or has been removed
};
