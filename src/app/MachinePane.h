#pragma once
// Pane 1 of the status bar: "Machine:  " with the machine's name and, in parentheses at the end,
// its host name or the reason it cannot be read. The pane grows with its text up to its maximum
// width; whatever width it gets, the last part in parentheses stays whole and the text before
// it is shortened in the middle. Its tip holds the whole text. User-interface thread only.

#include <QLabel>
#include <QString>

class CMachinePane : public QLabel {
    Q_OBJECT
public:
    explicit CMachinePane(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The whole text fitted to this many pixels.
    QString Fitted(int width) const;
    void Refit();

    QString m_wholeText;
};
