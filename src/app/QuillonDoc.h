#pragma once
// The program's document. It holds nothing: every figure lives in the view's lists. Opening a
// file reads nothing from it, and there is nothing to save: File Save (Ctrl+S) has no handler
// anywhere on the route, so it is disabled and never writes over a file, the one the program was
// opened with included. The document is never marked modified, so closing never asks to save.

#include <string>

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

class CQuillonDoc : public CCmdTarget {
public:
    // File New on this document: there is nothing to clear.
    BOOL OnNewDocument();
    // File Open: TRUE when the file could be opened for reading; nothing is read.
    BOOL OnOpenDocument(const std::string& path);

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    // The file the document was opened from; empty for a new document.
    const std::string& GetPathName() const { return m_strPathName; }

private:
    BOOL m_bModified = FALSE;   // never set by the program itself
    std::string m_strPathName;  // empty until opened
};
