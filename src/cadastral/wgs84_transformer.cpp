#include "cadastral/wgs84_transformer.h"

#include "cadastral/spatial_ref.h"
#include "common/error.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

// Below this many points a call is not worth handing half of to the helper.
constexpr std::size_t kMinPointsToShare = 2048;

CoordTransformPtr make_transformation(const OGRSpatialReference& source)
{
    SpatialRefPtr wgs84;
    try {
        wgs84 = spatial_ref_from_epsg(4326);
    } catch (const Error& e) {
        throw Error(wgs84_failure(e.message()));
    }
    QuietGdalErrors quiet;
    CoordTransformPtr ct(OGRCreateCoordinateTransformation(&source, wgs84.get()));
    if (!ct)
        throw Error(wgs84_failure(last_gdal_error(QStringLiteral("좌표 변환을 만들 수 없습니다."))));
    return ct;
}

void run(OGRCoordinateTransformation& ct, std::size_t n, double* x, double* y, int* ok)
{
    for (std::size_t i = 0; i < n; ++i)
        ok[i] = 0;
    ct.Transform(int(n), x, y, nullptr, nullptr, ok);
    for (std::size_t i = 0; i < n; ++i)
        if (ok[i] && !(std::isfinite(x[i]) && std::isfinite(y[i])))
            ok[i] = 0;
}

}  // namespace

QString wgs84_failure(const QString& detail)
{
    return QStringLiteral("WGS84 변환 실패: %1").arg(detail);
}

// A thread with its own transformation (GDAL transformations are not shared between
// threads) that takes one job at a time.
class Wgs84Transformer::Helper {
public:
    explicit Helper(const OGRSpatialReference& source) : source_(clone_spatial_ref(source))
    {
        thread_ = std::thread([this] { loop(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
        if (error_) {
            lock.unlock();
            stop();
            std::rethrow_exception(error_);
        }
    }

    ~Helper() { stop(); }

    void start(std::size_t n, double* x, double* y, int* ok)
    {
        std::lock_guard lock(mutex_);
        job_ = Job{n, x, y, ok};
        has_job_ = true;
        changed_.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !has_job_; });
    }

private:
    struct Job {
        std::size_t n = 0;
        double* x = nullptr;
        double* y = nullptr;
        int* ok = nullptr;
    };

    void loop()
    {
        {
            std::lock_guard lock(mutex_);
            try {
                ct_ = make_transformation(*source_);
            } catch (...) {
                error_ = std::current_exception();
            }
            ready_ = true;
            changed_.notify_all();
        }
        if (error_)
            return;
        QuietGdalErrors quiet;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return has_job_ || quit_; });
            if (quit_)
                return;
            const Job job = job_;
            lock.unlock();
            run(*ct_, job.n, job.x, job.y, job.ok);
            lock.lock();
            has_job_ = false;
            changed_.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

    SpatialRefPtr source_;
    CoordTransformPtr ct_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    bool has_job_ = false;
    bool ready_ = false;
    bool quit_ = false;
    std::exception_ptr error_;
};

Wgs84Transformer::Wgs84Transformer(const OGRSpatialReference& source, bool use_helper_thread)
    : ct_(make_transformation(source))
{
    if (use_helper_thread)
        helper_ = std::make_unique<Helper>(source);
}

Wgs84Transformer::~Wgs84Transformer() = default;

void Wgs84Transformer::transform(std::size_t n, double* x, double* y, int* ok)
{
    if (!helper_ || n < kMinPointsToShare) {
        run(*ct_, n, x, y, ok);
        return;
    }
    const std::size_t half = n / 2;
    helper_->start(n - half, x + half, y + half, ok + half);
    run(*ct_, half, x, y, ok);
    helper_->wait();
}

}  // namespace navrik
