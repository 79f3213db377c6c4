#pragma once
// The machine-name box: an editable combo box that completes what is typed from the names in its
// list, and takes a typed name into its list when Enter is pressed.
//
// Contract:
// - Typing a character puts the first name that begins with the typed text (case ignored) into
//   the edit field, with the completed part selected so that further typing replaces it. When
//   the typing happened inside the text rather than at its end, the caret stays where it was.
// - Backspace and Delete never complete: the flag they clear is set again by the next other key.
// - Names join the list only through AddString (in sorted position, case ignored) or
//   InsertString (where it is told, so a stored order comes back as it was stored): the frame
//   adds a machine's name once it has connected, never what was merely typed. Enter adds
//   nothing; the frame makes it press "Connect".
// - Names are UTF-8. User-interface thread only.

#include <string>

#include <QComboBox>

#include "platform/WinTypes.h"

class QKeyEvent;

// What the list searches report when nothing matches.
constexpr int CB_ERR = -1;

class CAutoComplete : public QComboBox {
    Q_OBJECT
public:
    explicit CAutoComplete(QWidget* parent = nullptr);

    // The index of the first name after `startAfter` (-1: from the start) that begins with
    // `prefix`, case ignored; CB_ERR when none does.
    int FindString(int startAfter, const std::string& prefix) const;
    // The index of the name that is this one whole, case ignored; CB_ERR when none is.
    int FindStringExact(const std::string& name) const;
    // As FindString, and makes that name the box's text; CB_ERR (text untouched) when none.
    int SelectString(int startAfter, const std::string& prefix);
    // Adds the name in sorted position and returns its index.
    int AddString(const std::string& name);
    // Puts the name at the index (-1: the end) and returns where it went.
    int InsertString(int index, const std::string& name);
    std::string GetLBText(int index) const;
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);

    // Runs on every key press in the edit field before the field sees it; never consumes it.
    void PreTranslateMessage(const QKeyEvent* key);
    // Runs when the user has changed the edit field's text.
    void OnEditUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start and end of the edit field's selection; both the caret when nothing is selected.
    struct EditSel {
        int start = 0;
        int end = 0;
    };
    EditSel GetEditSel() const;
    void SetEditSel(int start, int end);

    BOOL m_bAutoComplete = TRUE;  // FALSE from a Backspace or Delete until the next other key
};
