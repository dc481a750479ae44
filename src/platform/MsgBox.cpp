#include "MsgBox.h"

#include "EditX.h"
#include "FileDialogs.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
MessageBoxHandler g_message;
BeepHandler g_beep;
ShowModalHandler g_modal;
InputQueryHandler g_input;
SaveFileHandler g_save;
OpenFileHandler g_open;
PreviewHandler g_preview;
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler h) { g_message = std::move(h); }
void SetBeepHandler(BeepHandler h) { g_beep = std::move(h); }
void SetShowModalHandler(ShowModalHandler h) { g_modal = std::move(h); }
void SetInputQueryHandler(InputQueryHandler h) { g_input = std::move(h); }
void SetSaveFileHandler(SaveFileHandler h) { g_save = std::move(h); }
void SetOpenFileHandler(OpenFileHandler h) { g_open = std::move(h); }
void SetPreviewHandler(PreviewHandler h) { g_preview = std::move(h); }

int MessageBox(const QString& text, const QString& title, int flags)
{
    if (g_message)
        return g_message(text, title, flags);
    QWidget* parent = QApplication::activeWindow();
    if ((flags & MB_YESNO) == MB_YESNO) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    const auto icon = (flags & 0x70) == MB_ICONERROR ? QMessageBox::Critical
                      : (flags & 0x70) == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                                             : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
    return IDOK;
}

void Beep()
{
    if (g_beep)
        g_beep();
    else
        QApplication::beep();
}

int ShowModal(QDialog* dialog)
{
    if (g_modal)
        return g_modal(dialog);
    return dialog->exec();
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked)
{
    if (g_input)
        return g_input(caption, prompt, value, masked);
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    if (auto* edit = dlg.findChild<QLineEdit*>()) {
        edit->setAccessibleName(prompt);
        if (masked)
            MaskPassword(edit);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

QString SaveFileName(QWidget* parent, const QString& defaultName, const QString& filter, bool askOverwrite)
{
    if (g_save)
        return g_save(defaultName, filter);
    QFileDialog dialog(parent, QString(), defaultName, filter);
    MakeContentBlind(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askOverwrite);
    // A name typed without a suffix takes the one of the type chosen.
    const auto suffixOf = [](const QString& filter) {
        const qsizetype star = filter.indexOf(QStringLiteral("(*."));
        return star < 0 ? QString() : filter.mid(star + 3).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter)
{
    if (g_open)
        return g_open(folder, filter);
    QFileDialog dialog(parent, QString(), folder, filter);
    MakeContentBlind(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

int Preview(Report& report)
{
    if (g_preview)
        return g_preview(report);
    // Modal like every other dialog, so that a test can also drive the real preview.
    ReportPreview preview(report, QApplication::activeWindow());
    return ShowModal(&preview);
}
