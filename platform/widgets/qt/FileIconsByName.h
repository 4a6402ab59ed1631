#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// The icons and type names that the file dialog shows for the entries of a
// folder, learnt from their names and from what listing the folder has
// already read of them (kind, size, times), never from their content. No
// entry is opened: an open blocks on a FIFO, on a file that another program
// holds under a lease and on a file of a slow file system, and it would block
// the window's thread, where Qt's dialog asks for icons and types.
//
// A folder is a "Folder"; a regular file takes the type that the shared MIME
// database gives its name, or, for a name that the database does not know,
// the name's suffix in capitals and "File", as Windows names it ("CNC File");
// any other entry (a FIFO, a device, a socket, a dangling link) is "Not a
// regular file", as the load says when it is chosen.
class FileIconsByName : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& Info) const override;
    QIcon icon(IconType Type) const override { return QFileIconProvider::icon(Type); }
    QString type(const QFileInfo& Info) const override;

private:
    QMimeDatabase types_;
};
