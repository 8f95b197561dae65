// The system's iconv as an independent reference in tests: one converter, reset before
// each whole conversion.
#pragma once

#include <iconv.h>

#include <string>

namespace txftest {

class IconvConverter {
  public:
    IconvConverter(const char *from, const char *to) : cd_(iconv_open(to, from)) {}
    ~IconvConverter() {
        if (ok()) iconv_close(cd_);
    }
    IconvConverter(const IconvConverter &) = delete;
    IconvConverter &operator=(const IconvConverter &) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole of `in` converted, with the closing shift; "" when iconv refuses it.
    std::string operator()(const std::string &in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char *src = const_cast<char *>(in.data());
        size_t srcLeft = in.size();
        char *dst = out.data();
        size_t dstLeft = out.size();
        size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) r = iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        if (r == static_cast<size_t>(-1)) return "";
        out.resize(out.size() - dstLeft);
        return out;
    }

  private:
    iconv_t cd_;
};

}  // namespace txftest
