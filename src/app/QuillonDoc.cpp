#include "app/QuillonDoc.h"

#include <QFile>
#include <QFileDialog>

#include "res/Resource.h"

namespace {
// The document string's name for a new file.
constexpr char kNewFileName[] = "Process";
}  // namespace

CQuillonDoc::CQuillonDoc()
{
    MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
}

BOOL CQuillonDoc::OnNewDocument()
{
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CQuillonDoc::OnOpenDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    m_strPathName = path;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CQuillonDoc::OnSaveDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FALSE;
    m_strPathName = path;
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A refused or cancelled save leaves everything as it was; nothing is shown.
void CQuillonDoc::OnFileSave()
{
    std::string path = m_strPathName;
    if (path.empty())
        path = QFileDialog::getSaveFileName(m_dialogParent, QString(), QString::fromLatin1(kNewFileName)).toStdString();
    if (!path.empty())
        OnSaveDocument(path);
}
