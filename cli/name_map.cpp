/*
 * Turns the rows of a map into TSV or JSON text and back. FormatMap and ParseMap both branch on
 * the same flag, which MapIsJson can work out from a file name. In TSV, TsvField and TsvUnescape
 * undo each other, so a name with a tab or a line break in it still fills one field of one line.
 * In JSON, JsonString escapes on the way out, and JsonReader goes through the text once, its
 * methods sharing one position that only moves forward.
 */
#include "name_map.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

// FormatMap writes this line whole, but ParseMap asks only for its first two columns, so the two
// must change together.
constexpr char kHeader[] = "host\tlocal\tbytes\tresult";

std::string TsvField(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Undoes TsvField. A backslash before t, n or r gives the control character; before anything else
// it just drops out, which turns a doubled backslash into one. A single backslash at the very end
// is kept.
std::string TsvUnescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string JsonString(const std::string &s) {
    std::string out = "\"";
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and land
    // in the control character branch below.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Appends one code point as one to four UTF-8 bytes, the lead byte holding the top bits and each
// further byte six more: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void PutUtf8(uint32_t cp, std::string *out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | cp >> 6);
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | cp >> 12);
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | cp >> 18);
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A reader of the JSON a map holds: an array of objects whose values are strings or
// numbers.
class JsonReader {
  public:
    explicit JsonReader(const std::string &t) : t_(t) {}
    // After a comma another object must follow, so a trailing comma fails, as does anything but
    // white space after the closing bracket.
    bool rows(std::vector<MapRow> *rows) {
        if (!take('[')) return false;
        if (take(']')) return end();
        do {
            MapRow row;
            if (!object(&row)) return false;
            rows->push_back(std::move(row));
        } while (take(','));
        return take(']') && end();
    }

  private:
    void space() {
        while (at_ < t_.size() &&
               (t_[at_] == ' ' || t_[at_] == '\n' || t_[at_] == '\t' || t_[at_] == '\r'))
            ++at_;
    }
    // Skips white space, then consumes c only if it comes next. On false the token is still there,
    // so callers can try one character after another.
    bool take(char c) {
        space();
        if (at_ < t_.size() && t_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool end() {
        space();
        return at_ == t_.size();
    }
    // strtoul stops at the first character it cannot use, so all four were read only if stop is at
    // the end of h. The position moves on success alone.
    bool hex4(uint32_t *v) {
        if (at_ + 4 > t_.size()) return false;
        char *stop = nullptr;
        std::string h = t_.substr(at_, 4);
        *v = static_cast<uint32_t>(std::strtoul(h.c_str(), &stop, 16));
        if (stop != h.c_str() + 4) return false;
        at_ += 4;
        return true;
    }
    bool string(std::string *out) {
        if (!take('"')) return false;
        while (at_ < t_.size()) {
            char c = t_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (at_ >= t_.size()) return false;
            char e = t_[at_++];
            uint32_t cp = 0, low = 0;
            switch (e) {
                case 'n':
                    *out += '\n';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 'b':
                    *out += '\b';
                    break;
                case 'f':
                    *out += '\f';
                    break;
                case 'u':
                    if (!hex4(&cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && t_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(cp, out);
                    break;
                // Covers the quote, the backslash and the slash, which stand for themselves.
                default:
                    *out += e;
            }
        }
        return false;
    }
    // Keys may come in any order. Unknown ones are read and dropped, a repeated one keeps its last
    // value, and a missing one leaves the default of MapRow.
    bool object(MapRow *row) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string key, value;
            if (!string(&key) || !take(':')) return false;
            space();
            if (at_ < t_.size() && t_[at_] == '"') {
                if (!string(&value)) return false;
            } else {
                size_t from = at_;
                while (at_ < t_.size() &&
                       (std::isdigit(static_cast<unsigned char>(t_[at_])) || t_[at_] == '-'))
                    ++at_;
                if (at_ == from) return false;
                value = t_.substr(from, at_ - from);
            }
            if (key == "host")
                row->host = value;
            else if (key == "local")
                row->local = value;
            else if (key == "bytes")
                row->bytes = std::strtoull(value.c_str(), nullptr, 10);
            else if (key == "result")
                row->result = value;
        } while (take(','));
        return take('}');
    }
    // A reference, not a copy: the text must outlive the reader.
    const std::string &t_;
    size_t at_ = 0;
};

}  // namespace

bool MapIsJson(const std::string &file) {
    // The size test comes first because size() - 5 would wrap around on a shorter name.
    return file.size() >= 5 && file.compare(file.size() - 5, 5, ".json") == 0;
}

std::string FormatMap(const std::vector<MapRow> &rows, bool json) {
    std::string out;
    if (json) {
        out = "[";
        for (size_t i = 0; i < rows.size(); ++i) {
            const MapRow &r = rows[i];
            // The separator goes before each row, so no comma follows the last one.
            out += i ? ",\n  " : "\n  ";
            out += "{\"host\": " + JsonString(r.host) + ", \"local\": " + JsonString(r.local) +
                   ", \"bytes\": " + std::to_string(r.bytes) +
                   ", \"result\": " + JsonString(r.result) + "}";
        }
        return out + (rows.empty() ? "]\n" : "\n]\n");
    }
    out = std::string(kHeader) + "\n";
    for (const MapRow &r : rows)
        out += TsvField(r.host) + "\t" + TsvField(r.local) + "\t" + std::to_string(r.bytes) + "\t" +
               TsvField(r.result) + "\n";
    return out;
}

// Clears rows first. After a failure they may still hold what was read before the bad spot, so use
// them only on true. Empty TSV text is a map without rows.
bool ParseMap(const std::string &text, bool json, std::vector<MapRow> *rows, std::string *error) {
    rows->clear();
    if (json) {
        if (JsonReader(text).rows(rows)) return true;
        *error = "not a JSON name map (an array of objects with host and local)";
        return false;
    }
    size_t at = 0, line = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string l = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        ++line;
        // Accepts CRLF line ends. A carriage return that belongs to a field was written as \r, so
        // nothing of it is lost here.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (line == 1) {
            if (l.rfind("host\tlocal", 0) != 0) {
                *error =
                    "not a name map: the first line is not \"host<TAB>local<TAB>bytes<TAB>result\"";
                return false;
            }
            continue;
        }
        if (l.empty()) continue;
        std::vector<std::string> f;
        // Splits at the tabs before unescaping: an escaped tab is still a backslash and a t at
        // this point and cannot split its field.
        for (size_t from = 0;;) {
            size_t tab = l.find('\t', from);
            f.push_back(TsvUnescape(
                l.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (f.size() < 2) {
            *error = "line " + std::to_string(line) + " of the name map has no local name";
            return false;
        }
        MapRow r;
        r.host = f[0];
        r.local = f[1];
        // Only host and local are required; without the later columns bytes stays 0 and result
        // empty.
        if (f.size() > 2) r.bytes = std::strtoull(f[2].c_str(), nullptr, 10);
        if (f.size() > 3) r.result = f[3];
        rows->push_back(std::move(r));
    }
    return true;
}

}  // namespace cli
