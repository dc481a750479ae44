/*
 * Lets Qt's widget file dialogs describe entries without reading them, and turns free text into a
 * usable file name. One shared icon provider answers from directory status and suffix;
 * MakeContentBlind installs it in a dialog, and an application-wide event filter does so for each
 * QFileDialog being polished. A dialog polished before GuardFileDialogs runs is not caught by the
 * filter.
 */
#include "FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// Icons and type names from what stat() and the file's name tell.
class NameOnlyIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        QStyle* style = QApplication::style();
        if (!style)
            return {};
        if (info.isRoot())
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        return style->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QAbstractFileIconProvider::type(info);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // A suffix the MIME database does not know yields its default type, which gets a generic
        // label instead.
        return mime.isDefault() ? QStringLiteral("文件") : mime.comment();
    }
};

NameOnlyIcons& icons()
{
    // QFileDialog does not own its provider, so this one must outlive the dialogs; its fixed
    // address also lets MakeContentBlind recognise a dialog already set up.
    static NameOnlyIcons provider;
    return provider;
}

// Catches every file dialog as it is polished, which comes before its view
// asks for the first icon.
class FileDialogGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                MakeContentBlind(*dialog);
        // The event goes on to the dialog, which still needs it for its own polishing.
        return false;
    }
};

}  // namespace

QString FileNameFrom(const QString& name, const QString& fallback)
{
    QString file;
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && !QStringLiteral("/\\:*?\"<>|").contains(c))
            file += c;
    // Trimming follows the filtering, so dots laid bare by a removed character go too: "/..a. "
    // becomes "..a. " and then "a".
    while (!file.isEmpty() && (file.front() == u'.' || file.front().isSpace()))
        file.remove(0, 1);
    while (!file.isEmpty() && (file.back() == u'.' || file.back().isSpace()))
        file.chop(1);
    return file.isEmpty() ? fallback : file;
}

void MakeContentBlind(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.iconProvider() != &icons())
        dialog.setIconProvider(&icons());
}

void GuardFileDialogs(QApplication& app)
{
    // A native dialog (a desktop's platform theme) sniffs file contents out of our reach.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    app.installEventFilter(new FileDialogGuard(&app));
}
