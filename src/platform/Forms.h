#pragma once
#include <QString>

class QWidget;

// Finds an open window by its component name ("form10"), without regard to case.
QWidget* FindForm(const QString& name);
