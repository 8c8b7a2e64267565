#include "cp949_text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace navrik::gen {

namespace {

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

std::string utf8_to_cp949(const std::string& utf8)
{
    IconvHandle cd("CP949", "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd.get(), &src, &src_left, &dst, &dst_left) == std::size_t(-1))
        throw std::runtime_error("text not representable in CP949: " + utf8);
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace navrik::gen
