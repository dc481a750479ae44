#pragma once
// The few places where the two engines of the books spell a statement
// differently. Everything else the program says is accepted by both.

#include <QString>

// Whether the data module's books are on a PostgreSQL server.
bool BooksOnServer();

// An amount column in whole cents, spelled as the engine's indexes spell it
// (SQLite's integers are 64-bit; the server's integer is not).
QString CentsOf(const QString& column);

// After a table's name in a select: that the book file reads it through the
// index named, one that its planner, without statistics, would pass over for
// a wider one (SQLite refuses the statement if the index cannot serve it).
// The server's planner weighs its statistics and needs no word.
QString ThroughIndex(const QString& index);
