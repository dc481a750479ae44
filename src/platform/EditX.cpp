#include "EditX.h"

#include "MsgBox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace {

bool pairAt(const QString& s, qsizetype i)
{
    return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate();
}

// Characters as SQLite's length() counts them: code points.
int codePoints(const QString& s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (pairAt(s, i))
            ++i;
    return n;
}

// A half of a surrogate pair is no character at all; it would reach the books
// as a replacement mark.
QString withoutLoneSurrogates(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (pairAt(s, i)) {
            out += s[i];
            out += s[++i];
        } else if (!s[i].isSurrogate()) {
            out += s[i];
        }
    }
    return out;
}

// The first n characters, never half of one.
QString leftCodePoints(const QString& s, int n)
{
    qsizetype i = 0;
    for (int taken = 0; taken < n && i < s.size(); ++taken)
        i += pairAt(s, i) ? 2 : 1;
    return s.left(i);
}

bool plainDigits(const QString& s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits with an optional point and at most two decimals: "12", "12.", "12.3", ".5".
bool plainAmount(const QString& s, int maxWholeDigits)
{
    const qsizetype point = s.indexOf(u'.');
    const QString whole = point < 0 ? s : s.left(point);
    const QString decimals = point < 0 ? QString() : s.mid(point + 1);
    return plainDigits(whole) && plainDigits(decimals) && whole.size() <= maxWholeDigits
           && decimals.size() <= EditX::kMoneyDecimals;
}

// What a person adds to a number field, as the field holds it: full-width
// digits and points (a Chinese input method in full-width mode) become plain
// ones, the spaces and line break around a spreadsheet cell go, and in a
// money field the thousands separators of a grouped amount ("1,234.50") are
// dropped. Anything else with a comma is refused: "1,00" may mean 1.00.
bool normaliseNumber(QString& chunk, bool money)
{
    QString s;
    s.reserve(chunk.size());
    for (QChar c : chunk) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            s += QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E || u == 0x3002)  // ．。
            s += u'.';
        else if (u == 0xFF0C)  // ，
            s += u',';
        else
            s += c;
    }
    s = s.trimmed();
    if (s.contains(u',')) {
        static const QRegularExpression grouped(QStringLiteral(R"(^[0-9]{1,3}(,[0-9]{3})+(\.[0-9]*)?$)"));
        if (!money || !grouped.match(s).hasMatch())
            return false;
        s.remove(u',');
    }
    chunk = s;
    return true;
}

}  // namespace

class EditX::InputFilter : public QValidator {
public:
    explicit InputFilter(EditX* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int& pos) const override { return State(m_edit->filter(input, pos)); }

private:
    EditX* m_edit;
};

EditX::EditX(QWidget* parent, int place, int kind, int maxLength) : QLineEdit(parent), m_place(place)
{
    setValidator(new InputFilter(this));
    setMaxLength(maxLength);
    setKind(kind);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_before = t; });
}

void EditX::setKind(int kind) { m_kind = kind; }

void EditX::setMaxLength(int length) { m_maxLength = std::max(0, length); }

bool EditX::acceptsNumber(const QString& text) const
{
    if (m_kind == WholeNumber)
        return plainDigits(text);
    return plainAmount(text, kMoneyWholeDigits);
}

template <class F>
void EditX::asPerson(F&& f)
{
    m_byPerson = true;
    const auto done = qScopeGuard([this] { m_byPerson = false; });
    f();
}

int EditX::filter(QString& input, int& pos)
{
    if (input == m_before)
        return QValidator::Acceptable;
    if (!m_byPerson) {
        // Set by the program: kept whole, only cleaned of half characters.
        const QString clean = withoutLoneSurrogates(input);
        if (clean != input) {
            pos = int(withoutLoneSurrogates(input.left(pos)).size());
            input = clean;
        }
        m_before = input;
        return QValidator::Acceptable;
    }
    m_byPerson = false;  // one change per keystroke, paste or drop

    // The change as the part of the old text that stays before and after it
    // and what came in between; the cursor stands after what came in.
    const QString& old = m_before;
    qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
    qsizetype tail = input.size() - end;
    if (tail > old.size() || !old.endsWith(QStringView(input).mid(end))) {
        tail = 0;
        while (tail < std::min(old.size(), input.size()) && old[old.size() - 1 - tail] == input[input.size() - 1 - tail])
            ++tail;
        end = input.size() - tail;
    }
    qsizetype start = 0;
    const qsizetype maxStart = std::min(end, old.size() - tail);
    while (start < maxStart && old[start] == input[start])
        ++start;
    // Whole characters on both sides.
    if (start > 0 && old[start - 1].isHighSurrogate())
        --start;
    if (tail > 0 && input[end].isLowSurrogate()) {
        ++end;
        --tail;
    }
    const QString head = input.left(start);
    const QString rest = input.mid(end);
    const QString typed = input.mid(start, end - start);
    QString added = withoutLoneSurrogates(typed);

    auto refuse = [this] {
        if (m_kind == WholeNumber || m_kind == Money)
            Beep();
        return QValidator::Invalid;
    };

    if (m_kind == WholeNumber || m_kind == Money) {
        if (!typed.isEmpty() && (!normaliseNumber(added, m_kind == Money) || added.isEmpty()))
            return refuse();
        const QString result = head + added + rest;
        const bool deletion = typed.isEmpty();
        // A deletion from a text the program set and the field does not take
        // (such as "inf") must stay possible.
        if (!acceptsNumber(result) && !(deletion && !acceptsNumber(old)))
            return refuse();
        if (!deletion && codePoints(result) > m_maxLength)
            return refuse();  // a cut number would be another number
        if (result != input) {
            input = result;
            pos = int(head.size() + added.size());
        }
        m_before = input;
        return QValidator::Acceptable;
    }

    // Text: keep what fits, in whole characters.
    const int room = m_maxLength - codePoints(head) - codePoints(rest);
    if (codePoints(added) > room)
        added = leftCodePoints(added, std::max(0, room));
    const QString result = head + added + rest;
    if (result == old)
        return refuse();
    if (result != input) {
        input = result;
        pos = int(head.size() + added.size());
    }
    m_before = input;
    return QValidator::Acceptable;
}

NumberRecord EditX::ReadNumber() const
{
    NumberRecord r;
    const QString t = text().trimmed();
    // A plain decimal only: QString::toDouble would also take "inf", "nan" and "1e5".
    const bool plain = m_kind == WholeNumber ? plainDigits(t) : plainAmount(t, int(t.size()));
    if (t.isEmpty() || !plain || t == QStringLiteral("."))
        return r;
    bool ok = false;
    const double amount = t.toDouble(&ok);
    if (!ok || !std::isfinite(amount))
        return r;
    r.amount = amount;
    const double whole = std::trunc(amount);
    r.whole = whole > 2147483647.0 ? 2147483647 : qint32(whole);
    r.whole2 = r.whole;
    return r;
}

void EditX::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (auto* dlg = qobject_cast<QDialog*>(window()))
            dlg->reject();
        else
            window()->close();
        return;
    case Qt::Key_Down:
        moveFocus(+1);
        return;
    case Qt::Key_Up:
        moveFocus(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // What Enter sets off may set this field's text: the program's.
        QLineEdit::keyPressEvent(event);
        return;
    default:
        // Undo and redo bring back texts the field has held already.
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            QLineEdit::keyPressEvent(event);
        else
            asPerson([&] { QLineEdit::keyPressEvent(event); });
    }
}

void EditX::inputMethodEvent(QInputMethodEvent* event)
{
    asPerson([&] { QLineEdit::inputMethodEvent(event); });
}

void EditX::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)  // pastes the selection on X11
        asPerson([&] { QLineEdit::mouseReleaseEvent(event); });
    else
        QLineEdit::mouseReleaseEvent(event);
}

void EditX::dropEvent(QDropEvent* event)
{
    // Moving text within the field adds nothing; cutting it there would lose
    // what was moved.
    if (event->source() == this && event->dropAction() == Qt::MoveAction)
        QLineEdit::dropEvent(event);
    else
        asPerson([&] { QLineEdit::dropEvent(event); });
}

void EditX::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Paste is the person's paste too. Qt wires it by name; the
    // pointer form is tried as well in case a later Qt changes that.
    for (QAction* action : menu->actions())
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            connect(action, &QAction::triggered, this, [this] { asPerson([this] { paste(); }); });
    menu->popup(event->globalPos());
}

// Down goes to the next place and from the last to the first; Up the other way.
void EditX::moveFocus(int step)
{
    QList<EditX*> fields;
    for (EditX* e : window()->findChildren<EditX*>())
        if (e->m_place > 0 && e->isEnabled() && e->isVisibleTo(window()))
            fields << e;
    if (fields.isEmpty() || m_place <= 0)
        return;
    std::sort(fields.begin(), fields.end(), [](EditX* a, EditX* b) { return a->m_place < b->m_place; });
    int at = int(fields.indexOf(this));
    if (at < 0)
        return;
    at = (at + step + int(fields.size())) % int(fields.size());
    fields[at]->setFocus(Qt::OtherFocusReason);
    fields[at]->selectAll();
}

void MaskPassword(QLineEdit* field)
{
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
}
