#pragma once
// The program's document. It holds nothing: every figure lives in the view's lists. Opening a
// file reads nothing from it and saving writes an empty file; the document is never marked
// modified, so closing never asks to save.
//
// It takes part in the command route after the view: it carries out File Save (Ctrl+S), which
// asks for a file name the first time and writes the empty file there.

#include <string>

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

class QWidget;

class CQuillonDoc : public CCmdTarget {
public:
    CQuillonDoc();

    // File New on this document: there is nothing to clear.
    BOOL OnNewDocument();
    // File Open: TRUE when the file could be opened for reading; nothing is read.
    BOOL OnOpenDocument(const std::string& path);
    // Writes the document, which is empty, to the file; FALSE when it cannot be written.
    BOOL OnSaveDocument(const std::string& path);

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    // The file the document was opened from or last saved to; empty for a new document.
    const std::string& GetPathName() const { return m_strPathName; }

    // Where the file dialog of File Save opens over.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }

private:
    void OnFileSave();

    BOOL m_bModified = FALSE;            // never set by the program itself
    std::string m_strPathName;           // empty until opened or saved
    QWidget* m_dialogParent = nullptr;   // not owned; the main frame, which outlives the document's commands
};
