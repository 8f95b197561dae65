// Helpers of the translation tests.
#include "xlat_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "txfile.h"

namespace xlattest {

std::optional<std::string> Iconv(const std::string &from, const std::string &to,
                                 const std::string &bytes) {
    char inName[] = "/tmp/xlat_iconv_in_XXXXXX";
    int fd = mkstemp(inName);
    if (fd < 0) return std::nullopt;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        unlink(inName);
        return std::nullopt;
    }
    close(fd);
    std::string cmd = "iconv -f " + from + " -t " + to + " " + inName + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = p ? pclose(p) : -1;
    unlink(inName);
    if (status != 0) return std::nullopt;
    return out;
}

std::string ReadTranslated(const char *name, uint16_t source, uint16_t target, uint16_t flags,
                           uint16_t variant, uint16_t chunk) {
    std::string dos = name;
    uint16_t h = TXFILEOPEN(dos.data(), 0);
    EXPECT_NE(h, 0) << name;
    if (!h) return {};
    EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, variant), 0);
    std::string out;
    std::string buf(chunk, '\0');
    for (;;) {
        uint16_t got = 0;
        EXPECT_EQ(TXFILEREAD(h, buf.data(), chunk, &got), 1);
        if (got == 0) break;
        out.append(buf.data(), got);
    }
    EXPECT_EQ(TXFILECLOSE(h), 1);
    return out;
}

void WriteTranslated(const char *name, const std::string &bytes, uint16_t source, uint16_t target,
                     uint16_t flags, uint16_t variant) {
    std::string dos = name;
    uint16_t h = TXFILECREATE(dos.data(), 1);
    ASSERT_NE(h, 0) << name;
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, variant), 0);
    uint16_t put = 0;
    EXPECT_EQ(TXFILEWRITE(h, bytes.data(), static_cast<uint16_t>(bytes.size()), &put), 1);
    EXPECT_EQ(put, bytes.size());
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

}  // namespace xlattest
