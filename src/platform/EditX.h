#pragma once
// The dialogs' single-line input field: a length limit, an input kind
// (3 whole number, 4 money amount, 0 plain text), a place for the Up/Down
// moves, Esc closing the dialog, and the typed text read as a number.
//
// What the person adds (typing, pasting, an input method's commit, dropping,
// middle-click) is held to the field's rules; text the program sets stays
// whole, so that nothing read from the books is cut before it is saved again.

#include <QLineEdit>

struct NumberRecord {
    qint32 whole = 0;   // the typed text as a whole number
    qint32 whole2 = 0;  // the same whole number again
    double amount = 0;  // the typed text as an amount
};

class EditX : public QLineEdit {
    Q_OBJECT
public:
    enum Kind { Text = 0, WholeNumber = 3, Money = 4 };
    // A money field takes at most this many digits before the point and after.
    static constexpr int kMoneyWholeDigits = 13;
    static constexpr int kMoneyDecimals = 2;

    explicit EditX(QWidget* parent = nullptr, int place = 0, int kind = Text, int maxLength = 32767);

    int kind() const { return m_kind; }
    void setKind(int kind);
    int place() const { return m_place; }
    void setPlace(int place) { m_place = place; }

    // The most characters typing and pasting may bring the field to, counted
    // as SQLite's length() counts them (code points: 😀 is one). Text the
    // program sets with setText() is never cut. These hide QLineEdit's own
    // limit, which stays at its maximum because it would cut setText().
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    // Reads only a plain decimal text: digits for a whole-number field;
    // digits with an optional point and at most two decimals otherwise.
    // Anything else ("", "inf", "nan", "1e5", "0x10", "-5", "12.345") gives 0.
    NumberRecord ReadNumber() const;
    void SelectAll() { selectAll(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class InputFilter;
    friend class InputFilter;

    // Runs what the person does; the first change of the text it makes is
    // held to the field's rules.
    template <class F>
    void asPerson(F&& f);
    // Every new text of the field passes here (QValidator::validate).
    int filter(QString& input, int& pos);
    bool acceptsNumber(const QString& text) const;
    void moveFocus(int step);

    int m_place;
    int m_kind = Text;
    int m_maxLength = 32767;
    bool m_byPerson = false;
    QString m_before;  // the text before the change being checked
};

// Makes a field a password field that shows "*" for each character typed,
// whatever mask the platform's style would draw (often a bullet).
void MaskPassword(QLineEdit* field);
