#pragma once
// What a cashier is told when the database refuses something: a short Chinese
// explanation first, then the database's own words for whoever supports them.

#include <QString>

// The explanation of a database refusal, followed by a blank line and the
// database's text. A text with no known cause comes back unchanged.
QString ExplainDatabaseError(const QString& dbText);

// The notice shown once at start when the books can only be read.
QString ReadOnlyBooksNotice();
