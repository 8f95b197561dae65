// txfile.hpp: a thin C++20 face over the txfile library's C exports (txfile.h).
//
// Files are RAII objects that close themselves, buffers are std::span, and failures are
// std::error_code values in txfile::category(), whose message() is the library's own
// text for the code. Every call here is one (or, for a long write, a few) of the C
// exports; nothing converts, buffers or retries on its own. Each operation comes in two
// forms, as in std::filesystem: one that stores the outcome in a std::error_code& and
// one that throws std::system_error.
//
// The library records a code when a call fails and keeps it through later successes,
// so each operation here clears the thread's code (TXFILEERRORCLEAR) before its call:
// the code it reports is the one that call recorded. A failure that records none is
// reported as errc::misc.
//
//     std::error_code ec;
//     txfile::File f = txfile::File::create("C:\\OUT.TXT", true, ec);
//     if (!ec) f.set_translation(TM_CR_BEFORE_LF, 8, ec);
//     if (!ec) f.write(std::string_view("one\ntwo\n"), ec);
//     if (!ec) f.close(ec);
//     if (ec) std::cerr << ec.message() << " (error " << ec.value() << ")\n";
#ifndef TXFILE_HPP
#define TXFILE_HPP

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "txfile.h"
#include "txfile_ext.h"

namespace txfile {

// ---- Errors ---------------------------------------------------------------------------

// The library's error codes (TXFILEERRORVAL); message() gives the library's text.
enum class errc : int {
    none = 0,
    access_denied = 1,
    file_exists = 2,
    invalid_drive = 3,
    invalid_dos_handle = 4,
    invalid_name = 5,
    invalid_path = 6,
    sharing_violation = 7,
    too_many_files = 8,
    misc = 9,
    out_of_memory = 10,
    invalid_handle = 11,
    disk_full = 12,
    conflicting_compression = 13,
    cannot_insert = 14,
    insert_too_large = 15,
    internal = 16,
    record_too_long = 17,
    name_too_long = 18,
    extension_too_long = 19,
    removing_current_directory = 20,
};

namespace detail {

class Category final : public std::error_category {
  public:
    const char *name() const noexcept override { return "txfile"; }
    std::string message(int code) const override {
        char text[256];
        int16_t n = TXFILEERRORSTRING(static_cast<int16_t>(code), text, sizeof text);
        if (n <= 0) return "txfile error " + std::to_string(code);
        return std::string(text, static_cast<std::size_t>(n));
    }
};

}  // namespace detail

inline const std::error_category &category() noexcept {
    static const detail::Category instance;
    return instance;
}

inline std::error_code make_error_code(errc e) noexcept {
    return {static_cast<int>(e), category()};
}

// The calling thread's last recorded error (TXFILEERRORVAL); clear_error() resets it.
inline std::error_code last_error() noexcept {
    return {static_cast<int>(TXFILEERRORVAL()), category()};
}
inline void clear_error() noexcept { TXFILEERRORCLEAR(); }

namespace detail {

// A failed export has recorded its code, or none (0, which would read as success: it
// stands in as "misc" then).
inline void fail(std::error_code &ec) noexcept {
    ec = last_error();
    if (!ec) ec = make_error_code(errc::misc);
}

// Exports that give 0 or the error code itself (-2: the code is already recorded).
inline void from_result(int16_t rc, std::error_code &ec) noexcept {
    if (rc == 0)
        ec.clear();
    else if (rc > 0)
        ec = {rc, category()};
    else
        fail(ec);
}

inline void throw_if(const std::error_code &ec, const char *what) {
    if (ec) throw std::system_error(ec, what);
}

// The library takes names as writable NUL-terminated strings (a long base name is
// shortened in place), so each call works on its own copy.
inline std::string c_name(std::string_view name) { return std::string(name); }

}  // namespace detail

// ---- Files ----------------------------------------------------------------------------

// TXFILESETPOS methods.
enum class seek_from : uint16_t { begin = 0, current = 1, end = 2 };

// One open file of the library. Move-only; the destructor closes it (ignoring a failure:
// call close() to see one).
class File {
  public:
    static constexpr uint16_t kDefaultMode = 2;  // read and write, compatibility sharing

    File() noexcept = default;
    // Takes over a handle that a C call gave out.
    explicit File(uint16_t handle) noexcept : handle_(handle) {}
    ~File() {
        if (handle_) TXFILECLOSE(handle_);
    }
    File(File &&other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    File &operator=(File &&other) noexcept {
        if (this != &other) {
            if (handle_) TXFILECLOSE(handle_);
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // TXFILEOPEN: `mode`'s low byte is the DOS access-and-sharing byte (0 read, 1 write,
    // 2 read and write).
    static File open(std::string_view name, uint16_t mode, std::error_code &ec) {
        std::string n = detail::c_name(name);
        TXFILEERRORCLEAR();
        return adopt(TXFILEOPEN(n.data(), mode), ec);
    }
    // TXFILECREATE2: a new file; an existing one is replaced only with `replace`.
    static File create(std::string_view name, bool replace, std::error_code &ec,
                       uint16_t mode = kDefaultMode) {
        std::string n = detail::c_name(name);
        TXFILEERRORCLEAR();
        return adopt(TXFILECREATE2(n.data(), replace ? 1 : 0, mode), ec);
    }
    // TXFILEAPPEND2: positioned at the end; a final Ctrl-Z is taken back on request.
    static File append(std::string_view name, bool take_back_ctrl_z, bool create_when_missing,
                       std::error_code &ec, uint16_t mode = kDefaultMode) {
        std::string n = detail::c_name(name);
        TXFILEERRORCLEAR();
        return adopt(
            TXFILEAPPEND2(n.c_str(), take_back_ctrl_z ? 1 : 0, create_when_missing ? 1 : 0, mode),
            ec);
    }
    static File open(std::string_view name, uint16_t mode = 0) {
        std::error_code ec;
        File f = open(name, mode, ec);
        detail::throw_if(ec, "TXFILEOPEN");
        return f;
    }
    static File create(std::string_view name, bool replace, uint16_t mode = kDefaultMode) {
        std::error_code ec;
        File f = create(name, replace, ec, mode);
        detail::throw_if(ec, "TXFILECREATE2");
        return f;
    }
    static File append(std::string_view name, bool take_back_ctrl_z, bool create_when_missing,
                       uint16_t mode = kDefaultMode) {
        std::error_code ec;
        File f = append(name, take_back_ctrl_z, create_when_missing, ec, mode);
        detail::throw_if(ec, "TXFILEAPPEND2");
        return f;
    }

    bool is_open() const noexcept { return handle_ != 0; }
    explicit operator bool() const noexcept { return is_open(); }
    uint16_t handle() const noexcept { return handle_; }
    // Gives up ownership: the caller closes the handle.
    uint16_t release() noexcept { return std::exchange(handle_, 0); }

    // TXFILECLOSE. The file is closed (and this object empty) even when it fails.
    void close(std::error_code &ec) noexcept {
        uint16_t h = std::exchange(handle_, 0);
        TXFILEERRORCLEAR();
        if (TXFILECLOSE(h))
            ec.clear();
        else
            detail::fail(ec);
    }
    void close() {
        std::error_code ec;
        close(ec);
        detail::throw_if(ec, "TXFILECLOSE");
    }

    // TXFILEREAD: one call of at most 65535 bytes; gives the bytes stored, 0 at the end.
    std::size_t read(std::span<std::byte> buffer, std::error_code &ec) noexcept {
        uint16_t got = 0;
        auto count = static_cast<uint16_t>(buffer.size() < 65535 ? buffer.size() : 65535);
        TXFILEERRORCLEAR();
        if (TXFILEREAD(handle_, buffer.data(), count, &got))
            ec.clear();
        else
            detail::fail(ec);
        return got;
    }
    std::size_t read(std::span<uint8_t> buffer, std::error_code &ec) noexcept {
        return read(std::as_writable_bytes(buffer), ec);
    }
    std::size_t read(std::span<std::byte> buffer) {
        std::error_code ec;
        std::size_t n = read(buffer, ec);
        detail::throw_if(ec, "TXFILEREAD");
        return n;
    }
    std::size_t read(std::span<uint8_t> buffer) { return read(std::as_writable_bytes(buffer)); }

    // TXFILEWRITE: all of `data`, in calls of at most 65535 bytes; gives the sum of the
    // counts the calls report (the bytes taken, or on a compressed or framed file the
    // library's own count). A framed file's write must not end inside a length word, so
    // give such a file at most 65535 bytes at a time, cut between records.
    std::size_t write(std::span<const std::byte> data, std::error_code &ec) noexcept {
        std::size_t at = 0, reported = 0;
        ec.clear();
        TXFILEERRORCLEAR();
        do {
            std::size_t left = data.size() - at;
            auto count = static_cast<uint16_t>(left < 65535 ? left : 65535);
            uint16_t put = 0;
            if (!TXFILEWRITE(handle_, data.data() + at, count, &put)) {
                detail::fail(ec);
                return reported + put;
            }
            reported += put;
            at += count;
        } while (at < data.size());
        return reported;
    }
    std::size_t write(std::span<const uint8_t> data, std::error_code &ec) noexcept {
        return write(std::as_bytes(data), ec);
    }
    std::size_t write(std::string_view text, std::error_code &ec) noexcept {
        return write(std::as_bytes(std::span(text.data(), text.size())), ec);
    }
    std::size_t write(std::span<const std::byte> data) {
        std::error_code ec;
        std::size_t n = write(data, ec);
        detail::throw_if(ec, "TXFILEWRITE");
        return n;
    }
    std::size_t write(std::span<const uint8_t> data) { return write(std::as_bytes(data)); }
    std::size_t write(std::string_view text) {
        return write(std::as_bytes(std::span(text.data(), text.size())));
    }

    // Counters (TXFILEGETBYTESREAD / TXFILEGETBYTESWRITTEN).
    uint32_t bytes_read() const noexcept { return TXFILEGETBYTESREAD(handle_, 1); }
    uint32_t file_bytes_read() const noexcept { return TXFILEGETBYTESREAD(handle_, 0); }
    uint32_t bytes_written() const noexcept { return TXFILEGETBYTESWRITTEN(handle_, 2); }
    uint32_t file_bytes_written() const noexcept { return TXFILEGETBYTESWRITTEN(handle_, 1); }
    uint32_t lines_written() const noexcept { return TXFILEGETBYTESWRITTEN(handle_, 3); }

    // TXFILESETPOS: gives the new absolute position.
    int32_t seek(int32_t offset, seek_from from, std::error_code &ec) noexcept {
        int32_t position = offset;
        TXFILEERRORCLEAR();
        detail::from_result(TXFILESETPOS(handle_, static_cast<uint16_t>(from), &position), ec);
        if (!ec) return position;
        if (handle_ == 0) ec = make_error_code(errc::invalid_handle);  // the export gives -1
        return -1;
    }
    int32_t seek(int32_t offset, seek_from from = seek_from::begin) {
        std::error_code ec;
        int32_t p = seek(offset, from, ec);
        detail::throw_if(ec, "TXFILESETPOS");
        return p;
    }

    // TXFILEGETSIZE. Its failure value 0 is also a size: the thread's code tells.
    uint32_t size(std::error_code &ec) const noexcept {
        TXFILEERRORCLEAR();
        uint32_t n = TXFILEGETSIZE(handle_);
        ec = n == 0 ? last_error() : std::error_code();
        if (n == 0 && !ec && handle_ == 0) ec = make_error_code(errc::invalid_handle);
        return n;
    }
    uint32_t size() const {
        std::error_code ec;
        uint32_t n = size(ec);
        detail::throw_if(ec, "TXFILEGETSIZE");
        return n;
    }

    // TXFILEFLUSH, TXFILETRUNCATE, TXFILEINSERTDATA.
    void flush(std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        one_or_fail(TXFILEFLUSH(handle_), ec);
    }
    void truncate(std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        one_or_fail(TXFILETRUNCATE(handle_), ec);
    }
    void insert(std::span<const std::byte> data, std::error_code &ec) noexcept {
        auto count = static_cast<uint16_t>(data.size() < 65535 ? data.size() : 65535);
        if (count != data.size()) {
            ec = make_error_code(errc::insert_too_large);
            return;
        }
        TXFILEERRORCLEAR();
        one_or_fail(TXFILEINSERTDATA(handle_, data.data(), count), ec);
    }
    void insert(std::span<const uint8_t> data, std::error_code &ec) noexcept {
        insert(std::as_bytes(data), ec);
    }
    void flush() { checked(&File::flush, "TXFILEFLUSH"); }
    void truncate() { checked(&File::truncate, "TXFILETRUNCATE"); }
    void insert(std::span<const std::byte> data) {
        std::error_code ec;
        insert(data, ec);
        detail::throw_if(ec, "TXFILEINSERTDATA");
    }
    void insert(std::span<const uint8_t> data) { insert(std::as_bytes(data)); }

    // TXFILESETTRANSLATION: the text mode (TM_* flags; 0 switches it off).
    void set_translation(uint16_t flags, uint16_t tab_width, std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        detail::from_result(TXFILESETTRANSLATION(handle_, flags, tab_width), ec);
    }
    void set_translation(uint16_t flags, uint16_t tab_width = 8) {
        std::error_code ec;
        set_translation(flags, tab_width, ec);
        detail::throw_if(ec, "TXFILESETTRANSLATION");
    }

    // TXFILESETCHARSETFLAGS: translation from the character set `source` to `target`
    // (set numbers) with XF_* flags and a national variant; TXFILESETCHARSETSTATE
    // switches a translation that XF_ENABLE allows on and off.
    void set_charset(uint16_t source, uint16_t target, uint16_t flags, uint16_t variant,
                     std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        detail::from_result(TXFILESETCHARSETFLAGS(handle_, source, target, flags, variant), ec);
    }
    void set_charset(uint16_t source, uint16_t target, uint16_t flags = XF_ENABLE,
                     uint16_t variant = 0) {
        std::error_code ec;
        set_charset(source, target, flags, variant, ec);
        detail::throw_if(ec, "TXFILESETCHARSETFLAGS");
    }
    void set_charset_state(bool on, std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        detail::from_result(TXFILESETCHARSETSTATE(handle_, on ? 1 : 0), ec);
    }
    void set_charset_state(bool on) {
        std::error_code ec;
        set_charset_state(on, ec);
        detail::throw_if(ec, "TXFILESETCHARSETSTATE");
    }

    // Extension (txfile_ext.h): the options of the translation set last, TXFILE_XLAT_*
    // (strict checking, a byte-order mark, counting), and what the translation has met
    // so far (fallbacks, malformed input, where a strict failure happened). A Unicode set
    // (utf8, utf16le) on either side of set_charset converts through Unicode.
    static constexpr uint16_t utf8 = TXFILE_CHARSET_UTF8;
    static constexpr uint16_t utf16le = 47;
    void set_xlat_options(uint16_t options, std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        detail::from_result(txfile_set_xlat_options(handle_, options), ec);
    }
    void set_xlat_options(uint16_t options) {
        std::error_code ec;
        set_xlat_options(options, ec);
        detail::throw_if(ec, "txfile_set_xlat_options");
    }
    // Empty when the file has no translation.
    std::optional<txfile_xlat_report> xlat_report() const noexcept {
        txfile_xlat_report r;
        if (!txfile_get_xlat_report(handle_, &r)) return std::nullopt;
        return r;
    }

    // TXFILESETCOMPRESSION: a COMPRESS_* method or COMPRESS_RECORDS.
    void set_compression(uint16_t method, std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        detail::from_result(TXFILESETCOMPRESSION(handle_, method), ec);
    }
    void set_compression(uint16_t method) {
        std::error_code ec;
        set_compression(method, ec);
        detail::throw_if(ec, "TXFILESETCOMPRESSION");
    }

    // TXFILEGETDATE / TXFILESETDATE: the file's date and time.
    FileDateTime date(std::error_code &ec) const noexcept {
        FileDateTime d{};
        TXFILEERRORCLEAR();
        one_or_fail(TXFILEGETDATE(handle_, &d), ec);
        return d;
    }
    FileDateTime date() const {
        std::error_code ec;
        FileDateTime d = date(ec);
        detail::throw_if(ec, "TXFILEGETDATE");
        return d;
    }
    void set_date(const FileDateTime &d, std::error_code &ec) noexcept {
        TXFILEERRORCLEAR();
        one_or_fail(TXFILESETDATE(handle_, &d), ec);
    }
    void set_date(const FileDateTime &d) {
        std::error_code ec;
        set_date(d, ec);
        detail::throw_if(ec, "TXFILESETDATE");
    }

    // TXFILEGETFILENAME: the full name kept for the file ("" when there is none).
    std::string name() const {
        char buffer[TXFILE_NAME_MAX] = {};
        if (!TXFILEGETFILENAME(handle_, buffer)) return {};
        return buffer;
    }

  private:
    static File adopt(uint16_t handle, std::error_code &ec) noexcept {
        if (handle)
            ec.clear();
        else
            detail::fail(ec);
        return File(handle);
    }
    static void one_or_fail(int16_t rc, std::error_code &ec) noexcept {
        if (rc)
            ec.clear();
        else
            detail::fail(ec);
    }
    void checked(void (File::*op)(std::error_code &) noexcept, const char *what) {
        std::error_code ec;
        (this->*op)(ec);
        detail::throw_if(ec, what);
    }

    uint16_t handle_ = 0;
};

// ---- Directory matching -----------------------------------------------------------------

// What a matching run looks for besides its pattern (TXFILEINITMATCH's other arguments).
struct MatchFilter {
    uint16_t flags = 0;                    // MF_* kinds of entry; 0: ordinary files
    std::optional<FileDateTime> latest;    // entries dated after it are left out
    std::optional<FileDateTime> earliest;  // entries dated before it are left out
    std::string exclusions;                // names left out, as the library takes them
};

// One entry of a run: its name with the run's directory in front, and its details.
struct Match {
    std::string name;
    MatchInfo info{};
};

// One matching run (TXFILEINITMATCH ... TXFILEDONEMATCH). Move-only; the destructor ends
// the run. A step that gives no entry tells by error() whether it met a failure or the
// end of the run (the library records error 9 for a directory search that ends while
// it skips entries).
class MatchRun {
  public:
    MatchRun() noexcept = default;
    ~MatchRun() {
        if (handle_) TXFILEDONEMATCH(handle_);
    }
    MatchRun(MatchRun &&other) noexcept
        : handle_(std::exchange(other.handle_, 0)), error_(other.error_) {}
    MatchRun &operator=(MatchRun &&other) noexcept {
        if (this != &other) {
            if (handle_) TXFILEDONEMATCH(handle_);
            handle_ = std::exchange(other.handle_, 0);
            error_ = other.error_;
        }
        return *this;
    }
    MatchRun(const MatchRun &) = delete;
    MatchRun &operator=(const MatchRun &) = delete;

    static MatchRun start(std::string_view pattern, const MatchFilter &filter,
                          std::error_code &ec) {
        std::string p(pattern);
        MatchRun run;
        TXFILEERRORCLEAR();
        run.handle_ =
            TXFILEINITMATCH(p.c_str(), filter.flags, filter.latest ? &*filter.latest : nullptr,
                            filter.earliest ? &*filter.earliest : nullptr,
                            filter.exclusions.empty() ? nullptr : filter.exclusions.c_str());
        if (run.handle_)
            ec.clear();
        else
            detail::fail(ec);
        return run;
    }
    static MatchRun start(std::string_view pattern, const MatchFilter &filter = {}) {
        std::error_code ec;
        MatchRun run = start(pattern, filter, ec);
        detail::throw_if(ec, "TXFILEINITMATCH");
        return run;
    }

    bool is_open() const noexcept { return handle_ != 0; }
    explicit operator bool() const noexcept { return is_open(); }
    uint16_t handle() const noexcept { return handle_; }

    // TXFILEGETMATCHEXTENDED: true with the next entry in `m`; false when there is none
    // (error() then tells why).
    bool next(Match &m) {
        char name[TXFILE_NAME_MAX] = {};
        m.info = MatchInfo{};
        TXFILEERRORCLEAR();
        if (!TXFILEGETMATCHEXTENDED(handle_, name, &m.info)) {
            error_ = last_error();
            return false;
        }
        m.name = name;
        return true;
    }
    // What the last step that gave no entry recorded (none: the run simply ended).
    std::error_code error() const noexcept { return error_; }

    // TXFILEGETMATCHINFO.
    bool had_wildcards() const noexcept { return info_word(0) != 0; }
    uint16_t count() const noexcept { return info_word(1); }

    // Input iteration over the entries left: for (const txfile::Match &m : run) ...
    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Match;
        using difference_type = std::ptrdiff_t;
        using pointer = const Match *;
        using reference = const Match &;

        iterator() noexcept = default;
        explicit iterator(MatchRun *run) : run_(run) { ++*this; }
        reference operator*() const noexcept { return current_; }
        pointer operator->() const noexcept { return &current_; }
        iterator &operator++() {
            if (run_ && !run_->next(current_)) run_ = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator &other) const noexcept { return run_ == other.run_; }

      private:
        MatchRun *run_ = nullptr;
        Match current_;
    };
    iterator begin() { return iterator(handle_ ? this : nullptr); }
    iterator end() noexcept { return iterator(); }

  private:
    uint16_t info_word(int i) const noexcept {
        uint16_t words[2] = {0, 0};
        TXFILEGETMATCHINFO(handle_, words);
        return words[i];
    }

    uint16_t handle_ = 0;
    std::error_code error_;
};

}  // namespace txfile

template <>
struct std::is_error_code_enum<txfile::errc> : std::true_type {};

#endif  // TXFILE_HPP
