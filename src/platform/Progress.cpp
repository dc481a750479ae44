#include "Progress.h"

#include <algorithm>

namespace {
ProgressHandler g_handler;
constexpr qint64 kIntervalMs = 40;
}  // namespace

void SetProgressHandler(ProgressHandler handler) { g_handler = std::move(handler); }

void ShowProgress(int percent)
{
    if (g_handler)
        g_handler(std::clamp(percent, 0, 100));
}

ProgressSteps::ProgressSteps(qint64 total) : m_total(std::max<qint64>(total, 1))
{
    m_clock.start();
    m_shown = 0;
    ShowProgress(0);
    m_next = (m_total + 99) / 100;  // the first step that makes 1 %
}

void ProgressSteps::update()
{
    const int percent = int(std::min<qint64>(100, m_done * 100 / m_total));
    // The next step at which the percentage is one higher.
    m_next = ((percent + 1) * m_total + 99) / 100;
    if (percent == m_shown)
        return;
    if (percent < 100 && m_clock.elapsed() < kIntervalMs)
        return;
    m_clock.restart();
    m_shown = percent;
    ShowProgress(percent);
}
