#pragma once
// Runs event handlers that may meet a database error. Qt does not allow an
// exception to leave a slot or an event handler, so every handler that
// touches the books is connected through Guard(): an error is shown once
// (through the reporter the data module installs) and goes no further, and
// the handler's own recovery step, if it has one, puts the window back into
// a known state.

#include <functional>
#include <stdexcept>

class DbError;

using ErrorReporter = std::function<void(const std::exception&)>;
// The data module installs the reporter that shows database errors; without
// one, errors go to a plain error box.
void SetErrorReporter(ErrorReporter reporter);
// Shows an error unless it has been shown already (a refused post).
void ReportError(const std::exception& error);

// Runs handler; an error is reported and then recover (if any) runs, itself
// guarded. Returns false when an error was met.
bool Guarded(const std::function<void()>& handler, const std::function<void()>& recover = {});

// A slot that runs handler through Guarded(); connect it in place of the handler.
template <class Handler>
auto Guard(Handler handler, std::function<void()> recover = {})
{
    return [handler = std::move(handler), recover = std::move(recover)] { Guarded(handler, recover); };
}
