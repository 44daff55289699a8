// SPDX-License-Identifier: MIT
#include "settings/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Every open: never waits for the other end of a FIFO, never takes a terminal
// as the controlling one.
constexpr int OpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// One fixed name beside the file, so that a save that is killed leaves at
// most this one file behind, which the next save removes.
QByteArray temporaryName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + '.' + path.mid(slash + 1) + ".vantrel-tmp";
}

// Creates the temporary file exclusively and holds a lock on it for as long
// as it is open. A regular file already under its name is the leftover of a
// killed save and is removed first, unless another save still holds it
// locked. On failure errno tells why.
int createTemporary(const QByteArray& name, mode_t mode)
{
    struct stat named;
    if (::lstat(name.constData(), &named) == 0) {
        if (!S_ISREG(named.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        const Fd leftover(::open(name.constData(), O_RDONLY | O_NOFOLLOW | OpenFlags));
        struct stat held;
        // One we may not even open was left by a save as another user.
        const bool removable = leftover.valid()
            ? ::flock(leftover.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(leftover.get(), &held) == 0
                && ::lstat(name.constData(), &named) == 0 && sameFile(held, named)
            : errno == EACCES;
        if (!removable) {
            errno = EEXIST;
            return -1;
        }
        if (::unlink(name.constData()) != 0)
            return -1;
    } else if (errno != ENOENT) {
        return -1;
    }

    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat held;
    // Another save may have taken the new file for a leftover before it was
    // locked; then it is no longer under the name.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(name.constData(), &named) != 0
        || !sameFile(held, named)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// A renamed file survives a power loss only once its directory is synced. The
// new file is in place by then, so a directory that cannot be synced does not
// fail the save.
void syncDirectory(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const Fd fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

enum class Replaced { Yes, Failed, Impossible };

// Replaces the file `path` through the temporary file, or creates it when
// `original` (the file's status) is null. Impossible when the directory may
// not be written or the new file cannot be given the original's owner and
// group; nothing is changed then.
Replaced replace(const QByteArray& path, const QByteArray& bytes, const struct stat* original)
{
    const QByteArray temporary = temporaryName(path);
    // Private until it has the original's owner and mode.
    const Fd fd(createTemporary(temporary, original ? 0600 : 0666));
    if (!fd.valid())
        return original && (errno == EACCES || errno == EPERM) ? Replaced::Impossible : Replaced::Failed;
    const auto giveUp = [&](Replaced result) {
        ::unlink(temporary.constData());
        return result;
    };
    if (original) {
        struct stat created;
        if (::fstat(fd.get(), &created) != 0)
            return giveUp(Replaced::Failed);
        // Changing the owner drops the set-user-ID and set-group-ID bits, so
        // the mode follows it.
        if ((created.st_uid != original->st_uid || created.st_gid != original->st_gid)
            && ::fchown(fd.get(), original->st_uid, original->st_gid) != 0)
            return giveUp(errno == EPERM ? Replaced::Impossible : Replaced::Failed);
    }
    if (!writeAll(fd.get(), bytes) || (original && ::fchmod(fd.get(), original->st_mode & 07777) != 0)
        || ::fsync(fd.get()) != 0 || ::rename(temporary.constData(), path.constData()) != 0)
        return giveUp(Replaced::Failed);
    syncDirectory(path);
    return Replaced::Yes;
}

// The space is reserved first, where the file system can, so that a full disk
// fails the save before anything is changed.
bool writeInPlace(int fd, const QByteArray& bytes)
{
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP)
        return false;
    return writeAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

} // namespace

RegularFileRead readRegularFile(const QString& path)
{
    RegularFileRead result;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        result.exists = errno != ENOENT;
        return result;
    }
    result.exists = true;
    // Type and size are known before the file is opened ...
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxRegularFileSize)
        return result;
    const Fd fd(::open(name.constData(), O_RDONLY | OpenFlags));
    struct stat opened;
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameFile(info, opened))
        return result;
    // ... and the reading stops at the limit for a file that grows meanwhile.
    QByteArray bytes(qsizetype(std::min<qint64>(opened.st_size, MaxRegularFileSize)) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > MaxRegularFileSize)
                return result;
            bytes.resize(std::min<qsizetype>(2 * size, MaxRegularFileSize + 1));
        }
        const ssize_t count = ::read(fd.get(), bytes.data() + size, size_t(bytes.size() - size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return result;
        if (count == 0)
            break;
        size += count;
    }
    bytes.resize(size);
    result.read = true;
    result.bytes = std::move(bytes);
    return result;
}

bool writeRegularFile(const QString& path, const QByteArray& bytes)
{
    QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT && replace(name, bytes, nullptr) == Replaced::Yes;
    if (S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.constData(), nullptr), &std::free);
        if (!target)
            return false;
        name = target.get();
    }
    // Type and write permission bits are known before the file is opened;
    // opening it for writing checks the user's access and changes nothing.
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & 0222))
        return false;
    const Fd fd(::open(name.constData(), O_WRONLY | O_NOFOLLOW | OpenFlags));
    struct stat opened;
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameFile(info, opened))
        return false;
    // A replacement would split hard links.
    if (opened.st_nlink == 1) {
        const Replaced replaced = replace(name, bytes, &opened);
        if (replaced != Replaced::Impossible)
            return replaced == Replaced::Yes;
    }
    return writeInPlace(fd.get(), bytes);
}
