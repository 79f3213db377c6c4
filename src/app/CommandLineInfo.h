#pragma once
// What the command line asks of a start. Switches begin with '-', or with '/' when no other '/'
// follows (so an absolute path is a parameter), and are matched without regard to case: "Embedding" and "Automation" ask for a start that serves other programs,
// which this program does not do, so such a start creates nothing and ends at once. The first
// argument that is not a switch names a document to open. The printing, DDE and registration
// switches of other programs mean nothing here and, like any unknown switch, are ignored.

#include <string>

#include <QStringList>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen };

    // Takes one argument: a switch without its leading character, or a parameter.
    void ParseParam(const std::string& param, bool flag);

    bool m_bShowSplash = true;    // cleared by the embedded and automated switches
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;    // the document to open, for FileOpen
};

// Offers every argument after the program's name to info, in order.
void ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments);
