#include "app/AutoComplete.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>


namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CAutoComplete::CAutoComplete(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The box keeps its own list: Qt's completer and its insertion on Enter would compete with it.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Keys arrive at the box, which has the keyboard and hands them to its edit field.
    installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnEditUpdate(); });
}

int CAutoComplete::FindString(int startAfter, const std::string& prefix) const
{
    const QString wanted = FromUtf8(prefix);
    for (int i = startAfter + 1; i < count(); ++i)
        if (itemText(i).startsWith(wanted, Qt::CaseInsensitive))
            return i;
    return CB_ERR;
}

int CAutoComplete::FindStringExact(const std::string& name) const
{
    const QString wanted = FromUtf8(name);
    for (int i = 0; i < count(); ++i)
        if (QString::compare(itemText(i), wanted, Qt::CaseInsensitive) == 0)
            return i;
    return CB_ERR;
}

int CAutoComplete::SelectString(int startAfter, const std::string& prefix)
{
    const int found = FindString(startAfter, prefix);
    if (found == CB_ERR)
        return CB_ERR;
    setCurrentIndex(found);
    // The current item may already be this one while the field holds other text.
    setEditText(itemText(found));
    return found;
}

int CAutoComplete::AddString(const std::string& name)
{
    const QString text = FromUtf8(name);
    int at = 0;
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    return InsertString(at, name);
}

int CAutoComplete::InsertString(int index, const std::string& name)
{
    const int at = index < 0 || index > count() ? count() : index;
    // Inserting into an empty list makes the new item current and puts it into the field; the
    // field keeps what it showed.
    const QString shown = currentText();
    insertItem(at, FromUtf8(name));
    if (lineEdit()->text() != shown) {
        setCurrentIndex(-1);
        setEditText(shown);
    }
    return at;
}

std::string CAutoComplete::GetLBText(int index) const
{
    return itemText(index).toStdString();
}

std::string CAutoComplete::GetWindowText() const
{
    return currentText().toStdString();
}

void CAutoComplete::SetWindowText(const std::string& text)
{
    setEditText(FromUtf8(text));
}

void CAutoComplete::PreTranslateMessage(const QKeyEvent* key)
{
    m_bAutoComplete = key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace;
}

void CAutoComplete::OnEditUpdate()
{
    if (!m_bAutoComplete)
        return;
    const QString typed = lineEdit()->text();
    const int length = static_cast<int>(typed.size());
    const EditSel sel = GetEditSel();
    if (SelectString(-1, typed.toStdString()) == CB_ERR) {
        setEditText(typed);
        SetEditSel(sel.start, sel.end);
    }
    if (sel.end < length)
        SetEditSel(sel.start, sel.end);
    else
        SetEditSel(length, -1);
}

CAutoComplete::EditSel CAutoComplete::GetEditSel() const
{
    const QLineEdit* edit = lineEdit();
    if (!edit->hasSelectedText())
        return {edit->cursorPosition(), edit->cursorPosition()};
    const int start = edit->selectionStart();
    return {start, start + static_cast<int>(edit->selectedText().size())};
}

// An end of -1 selects to the end of the text.
void CAutoComplete::SetEditSel(int start, int end)
{
    QLineEdit* edit = lineEdit();
    const int last = end < 0 ? static_cast<int>(edit->text().size()) : end;
    edit->setSelection(start, last - start);
}

bool CAutoComplete::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress)
        PreTranslateMessage(static_cast<QKeyEvent*>(event));
    return QComboBox::eventFilter(watched, event);
}
