#include "gpx/atomic_file.h"

#include "common/error.h"

#ifdef _WIN32
#include <algorithm>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <QDir>
#include <QRandomGenerator>
#include <windows.h>
#else
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace navrik {

namespace {

#ifdef _WIN32

// Wide-character calls only: a path never passes through the ANSI code page.
const wchar_t* wide(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

[[noreturn]] void throw_system_error(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed()
                        : QStringLiteral("Windows error %1").arg(code);
    if (text)
        ::LocalFree(text);
    throw Error(message);
}

[[noreturn]] void throw_last_error()
{
    throw_system_error(::GetLastError());
}

// The system reads some names as something other than a file in the folder asked for:
// device names (NUL.gpx is the null device), or a name it trims (trailing dots and
// spaces). Such a name is refused like one the file system rejects.
void check_plain_file_name(const QString& target)
{
    const QString native = QDir::toNativeSeparators(target);
    std::wstring full(32768, L'\0');
    const DWORD n = ::GetFullPathNameW(wide(native), DWORD(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size())
        throw_last_error();
    full.resize(n);
    const QString resolved = QString::fromStdWString(full);
    const QString name = native.mid(native.lastIndexOf(QLatin1Char('\\')) + 1);
    if (!resolved.endsWith(QLatin1Char('\\') + name, Qt::CaseInsensitive))
        throw_system_error(ERROR_INVALID_NAME);
}

// A temporary file beside the target, removed again unless it was moved into place.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString& target)
    {
        for (int attempt = 0;; ++attempt) {
            path_ = target + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16,
                                                       QLatin1Char('0'));
            handle_ = ::CreateFileW(wide(path_), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
            if (handle_ != INVALID_HANDLE_VALUE)
                return;
            const DWORD error = ::GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
                throw_system_error(error);
        }
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;
    ~TemporaryBeside()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        if (!moved_)
            ::DeleteFileW(wide(path_));
    }

    void write_all(const QByteArray& bytes)
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, p, chunk, &written, nullptr) || written == 0)
                throw_last_error();
            p += written;
            left -= written;
        }
    }

    // One rename that replaces the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING):
    // the name holds the earlier file or the whole new one, never a part. Not
    // ReplaceFileW: Wine's leaves its own temporary file behind on failure and replaces
    // even a folder. A target that another program holds open without sharing deletion
    // cannot be replaced: that is reported, and the earlier file stays.
    void move_to(const QString& target)
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle))
            throw_last_error();
        const DWORD attributes = ::GetFileAttributesW(wide(target));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw_system_error(ERROR_ACCESS_DENIED);  // what Windows answers for a folder
        if (!::MoveFileExW(wide(path_), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw_last_error();
        moved_ = true;
    }

private:
    QString path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool moved_ = false;
};

#else  // POSIX

// Read, not set-and-restored: umask(2) cannot be read without changing it for a
// moment for every thread.
mode_t process_umask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

[[noreturn]] void throw_system_error()
{
    throw Error(QString::fromLocal8Bit(std::strerror(errno)));
}

// A temporary file beside the target, removed again unless it was renamed into place.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString& target)
        : path_(QFile::encodeName(target) + QByteArrayLiteral(".XXXXXX"))
    {
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0)
            throw_system_error();
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;
    ~TemporaryBeside()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(path_.constData());
    }

    void write_all(const QByteArray& bytes)
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw_system_error();
            p += n;
            left -= n;
        }
    }

    // mkstemp makes the file private (0600); the new file gets the mode of the file it
    // replaces, or what a newly created file gets under the umask.
    void set_mode_for(const QByteArray& target)
    {
        struct stat earlier {};
        mode_t mode = 0;
        if (::stat(target.constData(), &earlier) == 0) {
            mode = earlier.st_mode & 07777;
        } else {
            mode = 0666 & ~process_umask();
        }
        if (::fchmod(fd_, mode) != 0)
            throw_system_error();
    }

    void rename_to(const QByteArray& target)
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw_system_error();
        if (::rename(path_.constData(), target.constData()) != 0)
            throw_system_error();
        renamed_ = true;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool renamed_ = false;
};

#endif

}  // namespace

void write_file_atomically(const QString& out_path, const QByteArray& bytes)
{
    // The bytes go to a temporary file beside the target, which is renamed over it
    // only once every byte is written: a failure leaves the earlier file untouched and
    // no partial one. No fsync per file: a per-parcel save of a thousand parcels
    // would otherwise spend seconds waiting for the disk.
#ifdef _WIN32
    const QString target = QDir::toNativeSeparators(out_path);
    check_plain_file_name(target);
    TemporaryBeside file(target);
    file.write_all(bytes);
    file.move_to(target);
#else
    const QByteArray target = QFile::encodeName(out_path);
    TemporaryBeside file(out_path);
    file.write_all(bytes);
    file.set_mode_for(target);
    file.rename_to(target);
#endif
}

}  // namespace navrik
