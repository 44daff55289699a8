// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The settings file on disk. Only a regular file is ever read or written,
// named directly or through symbolic links; a FIFO, device node, socket or
// directory is left alone and never opened in a way that could block.

// A file larger than this is not read (and so never written): the file a user
// keeps is a few kilobytes.
inline constexpr qint64 MaxRegularFileSize = 16 * 1024 * 1024;

struct RegularFileRead {
    // Something has the name, a dangling link included.
    bool exists = false;
    // It is a regular file no larger than MaxRegularFileSize and was read
    // whole into `bytes`.
    bool read = false;
    QByteArray bytes;
};

RegularFileRead readRegularFile(const QString& path);

// Stores `bytes` as the whole content of the regular file that `path` leads
// to, or creates a new file of that name. Returns false, leaving everything
// as it was, when that cannot be done: a name that leads to no regular file
// (a dangling link included), a file without any write permission bit (even
// for the superuser), no access, a failed write.
//
// The file is normally replaced: the bytes go to a temporary file of fixed
// name beside it, which is synced and renamed over it with the original's
// owner, group and mode, and the directory is synced after, so that the file
// is always either the old or the new one. A link keeps being a link; the
// file it leads to is replaced in that file's directory. A file with more
// than one hard link, or one that a replacement cannot give back its owner,
// or one in a directory that may not be written, is written in place
// instead, then synced: a crash in the middle may then leave it part old,
// part new.
bool writeRegularFile(const QString& path, const QByteArray& bytes);
