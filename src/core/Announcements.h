#pragma once
// What changed in the work as a whole, announced to whichever windows are
// open. The module that makes a change says so here; the windows that show
// what changed listen. No module has to know which windows there are, and a
// window that is not open hears nothing.

#include <QObject>
#include <QString>

class Announcements : public QObject {
    Q_OBJECT
signals:
    // The current unit is another one, or it has a new name (St.UnitName).
    void unitSwitched();
    // Another operator signed in to the same unit (St.Operator).
    void operatorSwitched();
    // The operation date changed (St.OperationDate and its parts).
    void operationDateChanged();
    // A write of this account's journal committed: an entry added, changed,
    // deleted or inserted, a cash receipt, a cheque posted, a statement
    // matched, the account renamed (its old and new name) or deleted. Each
    // writer says so once, after its commit.
    void journalWritten(const QString& unit, const QString& account);
    // Month closing marked a month's entries closed, or open again.
    void monthClosingMarked();
};

// The one announcer of the program.
Announcements& Announce();
