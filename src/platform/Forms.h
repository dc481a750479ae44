#pragma once
// Windows that other windows reach by component name ("form10") register
// here when they are made; a destroyed window drops out by itself. Looking a
// window up costs a hash look-up, not a walk over every widget.

#include <QString>

class QWidget;

// Registers a window under its objectName (compared without regard to case).
void RegisterForm(QWidget* window);
// The registered window of that name, or nullptr.
QWidget* FindForm(const QString& name);
