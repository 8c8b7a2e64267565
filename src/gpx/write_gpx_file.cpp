#include "gpx/write_gpx_file.h"

#include "common/error.h"
#include "gpx/lon_lat_range.h"
#include "gpx/serialize_gpx.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace navrik {

namespace {

// Projected metres fed in under a wrong input coordinate system end up here: such a
// file would be useless and invalid GPX, so it is refused as a whole.
void check_coordinates(const GpxDocument& document)
{
    for (const GpxWaypoint& wpt : document.waypoints) {
        if (!is_lon_lat(wpt.lat, wpt.lon))
            throw_out_of_lon_lat_range();
    }
    for (const GpxTrack& trk : document.tracks) {
        for (const GpxSegment& seg : trk.segments) {
            for (const GpxTrackPoint& pt : seg.points) {
                if (!is_lon_lat(pt.lat, pt.lon))
                    throw_out_of_lon_lat_range();
            }
        }
    }
}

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

    // mkstemp makes the file private (0600); the GPX gets the mode of the file it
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

}  // namespace

void write_gpx_file(const QString& out_path, const GpxDocument& document)
{
    check_coordinates(document);
    const QByteArray xml = serialize_gpx(document);

    // The text goes to a temporary file beside the target, which is renamed over it
    // only once every byte is written: a failure leaves the earlier file untouched and
    // no partial one. No fsync per file: a per-parcel save of a thousand parcels
    // would otherwise spend seconds waiting for the disk.
    const QByteArray target = QFile::encodeName(out_path);
    TemporaryBeside file(out_path);
    file.write_all(xml);
    file.set_mode_for(target);
    file.rename_to(target);
}

}  // namespace navrik
