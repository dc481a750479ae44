#pragma once
// Message boxes, beeps and modal dialogs go through these functions, so that
// tests can replace what a person would do.

#include <QString>
#include <functional>

class QDialog;
class QWidget;
class Report;

enum MsgFlags { MB_OK = 0, MB_YESNO = 4, MB_ICONERROR = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48, MB_ICONINFORMATION = 64 };
enum MsgAnswer { IDOK = 1, IDYES = 6, IDNO = 7 };

// flags 48: warning with OK; 16: error with OK; 36: question with Yes/No;
// 64: a notice that work is done, with OK.
// Returns IDOK, IDYES or IDNO.
int MessageBox(const QString& text, const QString& title, int flags);
void Beep();

// Shows a dialog modally; returns its result code.
int ShowModal(QDialog* dialog);

// A small modal prompt with one line; false when cancelled.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked = false);

// A save-file dialog; returns the chosen name or an empty text when cancelled.
// Without askOverwrite a name that exists is handed back without the
// dialog's question (the caller refuses it in its own words).
QString SaveFileName(QWidget* parent, const QString& defaultName, const QString& filter, bool askOverwrite = true);
// An open-file dialog on folder; returns the chosen file or an empty text when cancelled.
QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter);

// Shows a report in the preview, from which the person prints it or saves it
// as PDF; returns when the preview is closed.
int Preview(Report& report);

// Test seams: a handler replaces the person; an empty handler restores the real dialog.
using MessageBoxHandler = std::function<int(const QString& text, const QString& title, int flags)>;
using BeepHandler = std::function<void()>;
using ShowModalHandler = std::function<int(QDialog*)>;
using InputQueryHandler = std::function<bool(const QString& caption, const QString& prompt, QString& value, bool masked)>;
using SaveFileHandler = std::function<QString(const QString& defaultName, const QString& filter)>;
using OpenFileHandler = std::function<QString(const QString& folder, const QString& filter)>;
using PreviewHandler = std::function<int(Report& report)>;

void SetMessageBoxHandler(MessageBoxHandler h);
void SetBeepHandler(BeepHandler h);
void SetShowModalHandler(ShowModalHandler h);
void SetInputQueryHandler(InputQueryHandler h);
void SetSaveFileHandler(SaveFileHandler h);
void SetOpenFileHandler(OpenFileHandler h);
void SetPreviewHandler(PreviewHandler h);
