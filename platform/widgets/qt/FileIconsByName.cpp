#include "FileIconsByName.h"

#include <QFileInfo>
#include <QMimeType>

// The icon of the name's type in the desktop's icon theme where it has one,
// else the style's icon of a file, a folder or a drive.
QIcon FileIconsByName::icon(const QFileInfo& Info) const {
    if (Info.isRoot())
        return icon(Drive);
    if (Info.isDir())
        return icon(Folder);
    if (!Info.isFile())
        return icon(File);
    const QMimeType Type = types_.mimeTypeForFile(Info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(Type.iconName(), QIcon::fromTheme(Type.genericIconName(), icon(File)));
}

QString FileIconsByName::type(const QFileInfo& Info) const {
    if (Info.isRoot())
        return QStringLiteral("Drive");
    if (Info.isDir())
        return QStringLiteral("Folder");
    if (!Info.isFile())
        return QStringLiteral("Not a regular file");
    const QMimeType Type = types_.mimeTypeForFile(Info.fileName(), QMimeDatabase::MatchExtension);
    if (!Type.isDefault())
        return Type.comment();
    if (const QString Suffix = Info.suffix(); !Suffix.isEmpty())
        return QStringLiteral("%1 File").arg(Suffix.toUpper());
    return QStringLiteral("File");
}
