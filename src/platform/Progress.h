#pragma once
// The main window's gauge, reached from below the shell: long work reports
// how far it has come, the main window installs the handler that shows it.

#include <QElapsedTimer>
#include <functional>

// Percent 0..100; 0 empties the gauge.
using ProgressHandler = std::function<void(int percent)>;
void SetProgressHandler(ProgressHandler handler);
// Hands the percentage to the installed handler, if any.
void ShowProgress(int percent);

// Counts the steps of a piece of work and moves the gauge with them. A step
// costs an increment and a comparison; the gauge itself is redrawn only when
// its percentage changes and at most every 40 ms (25 times a second), so that
// showing progress costs the work next to nothing.
class ProgressSteps {
public:
    explicit ProgressSteps(qint64 total);
    void advance()
    {
        if (++m_done >= m_next)
            update();
    }
    qint64 done() const { return m_done; }

private:
    void update();

    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_next = 0;  // the step at which the percentage next changes
    int m_shown = -1;
    QElapsedTimer m_clock;
};
