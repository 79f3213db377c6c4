#pragma once
// Ties the one document to the main frame and its view. The first File New (or File Open) makes
// the document and the frame, whose creation makes the view, then lets the view start; later
// ones re-initialise the same document, leaving frame and view as they are. When the frame is
// deleted (it deletes itself once closed), the document goes with it.

#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "platform/WinTypes.h"

class CLocalMachine;
class CMainFrame;
class CQuillonDoc;

class CSingleDocTemplate : public QObject {
public:
    // The frame's view reads this machine, which outlives the template.
    CSingleDocTemplate(UINT resourceId, CLocalMachine& machine);
    ~CSingleDocTemplate() override;

    // File New with an empty path, else File Open of that file. The document, or null when the
    // file cannot be opened or the frame cannot be made (nothing is left behind then).
    CQuillonDoc* OpenDocumentFile(const std::string& path);

    CQuillonDoc* GetDocument() const { return m_pOnlyDoc.get(); }
    CMainFrame* GetFrame() const { return m_pFrame; }
    UINT GetResourceId() const { return m_nIDResource; }

private:
    BOOL InitDocument(const std::string& path);
    CMainFrame* CreateNewFrame();

    const UINT m_nIDResource;                  // menu, toolbar, keys and icon of the frame
    CLocalMachine& m_machine;
    std::unique_ptr<CQuillonDoc> m_pOnlyDoc;   // exists exactly while the frame does
    QPointer<CMainFrame> m_pFrame;             // deletes itself when closed
};
