#pragma once
// The dialogs' single-line input field: a length limit, an input kind
// (3 whole number, 4 money amount, 0 plain text), a place for the Up/Down
// moves, Esc closing the dialog, and the typed text read as a number.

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

    explicit EditX(QWidget* parent = nullptr, int place = 0, int kind = Text, int maxLength = 32767);

    int kind() const { return m_kind; }
    void setKind(int kind);
    int place() const { return m_place; }
    void setPlace(int place) { m_place = place; }

    // An empty field gives 0.
    NumberRecord ReadNumber() const;
    void SelectAll() { selectAll(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveFocus(int step);
    int m_place;
    int m_kind = Text;
};
