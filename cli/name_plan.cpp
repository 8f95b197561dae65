#include "name_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cli_util.h"
#include "host_names.h"
#include "txfile.h"

namespace cli {

namespace {

constexpr size_t kNumbers = 1000;  // REPORT00.TXT to REPOR999.TXT
constexpr size_t kAsked = 16;      // numbered names asked of the library one by one

std::string Leaf(const std::string &dos) {
    size_t cut = dos.find_last_of("\\:");
    return cut == std::string::npos ? dos : dos.substr(cut + 1);
}

// One letter of a name in upper case, as DOS compares names: Latin, Greek and Cyrillic.
uint32_t UpperLetter(uint32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs its letters, capital first (odd after 0x138 and 0x149).
        const bool shifted = (c > 0x138 && c < 0x149) || c > 0x178;
        return (c & 1) != (shifted ? 0u : 1u) ? c : c - 1;
    }
    return c;
}

}  // namespace

int LocalNamePlan::AnsiPage() {
    const char *cp = std::getenv("TXFILE_ANSI_CP");
    return cp ? std::atoi(cp) : 1252;
}

// A name in the library's set as DOS compares it: its characters, every letter upper
// case. Double-byte sets keep their two-byte characters as they are.
std::u32string LocalNamePlan::CaseKey(const std::string &name) const {
    const int page = page_;
    const bool doubleByte = page == 932 || page == 936 || page == 949 || page == 950;
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    std::u32string key;
    if (ascii || doubleByte) {
        for (size_t i = 0; i < name.size(); ++i) {
            uint32_t c = static_cast<unsigned char>(name[i]);
            if (c >= 0x81 && i + 1 < name.size())
                key += static_cast<char32_t>(c << 8 | static_cast<unsigned char>(name[++i]));
            else
                key += static_cast<char32_t>(c < 0x80 ? UpperLetter(c) : c);
        }
        return key;
    }
    const std::string utf8 = FromLibraryName(name);
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + n > utf8.size()) n = utf8.size() - i;
        uint32_t u = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            u = u << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        key += static_cast<char32_t>(UpperLetter(u));
    }
    return key;
}

namespace {

bool Touch(std::string dos) {
    uint16_t h = TXFILECREATE(dos.data(), CREATE_REPLACE);
    return h != 0 && TXFILECLOSE(h) != 0;
}

}  // namespace

namespace {

// The numbered names of an ASCII local name by the rule the library numbers them with:
// the number after the base, zero-filled while base and number fit eight bytes, the
// base cut when they do not (REPORT00.TXT ... REPORT99.TXT, REPOR100.TXT ...). Used only
// once the library has confirmed the whole list (see numbered).
std::vector<std::string> Predicted(const std::string &local) {
    std::vector<std::string> out;
    for (unsigned char c : local)
        if (c >= 0x80) return out;
    size_t start = local.find_first_not_of('.');
    size_t dot = start == std::string::npos ? std::string::npos : local.find('.', start);
    const std::string base = local.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : local.substr(dot);
    for (size_t n = 0; n < kNumbers; ++n) {
        char three[8];
        std::snprintf(three, sizeof three, "%03zu", n);
        const std::string plain = std::to_string(n);
        if (base.size() + 3 <= 8)
            out.push_back(base + three + ext);
        else if (base.size() + plain.size() <= 8)
            out.push_back(base + std::string(three + 3 - (8 - base.size())) + ext);
        else
            out.push_back(base.substr(0, 8 - plain.size()) + plain + ext);
    }
    return out;
}

std::string AsciiUpper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

bool LocalNamePlan::startFamily(Family *f, const std::string &local) {
    if (!scratch_) scratch_ = std::make_unique<ScratchDrive>();
    if (!scratch_->ok()) return false;
    const std::string leaf = "F" + std::to_string(++folders_);
    f->folder = scratch_->dos(leaf.c_str());
    f->hostFolder = scratch_->host(leaf.c_str());
    f->names.clear();
    TXFILEERRORCLEAR();
    const bool ok = TXFILECREATEDIR(f->folder.c_str()) && Touch(f->folder + "\\" + local);
    TXFILEERRORCLEAR();
    f->folder += "\\";
    return ok;
}

const std::string &LocalNamePlan::numbered(const std::u32string &family, const std::string &local,
                                           size_t k) {
    static const std::string kNone;
    Family &f = families_[family];
    if (f.folder.empty() && !startFamily(&f, local)) return kNone;
    // The library gives the first numbered name not taken in the family's folder: each
    // name it gives is made there, so that the next call gives the next one. Each call
    // tries every name before it, so a long run is predicted instead, and the library
    // confirms it: with every predicted name there, it must find none left.
    if (k >= kAsked && f.names.size() < kNumbers && !f.predictionFailed) {
        std::vector<std::string> all = Predicted(local);
        bool ok = !all.empty() && std::equal(f.names.begin(), f.names.end(), all.begin());
        for (size_t i = f.names.size(); ok && i < all.size(); ++i) {
            std::ofstream made(f.hostFolder + "/" + AsciiUpper(all[i]));
            ok = made.good();
        }
        char next[TXFILE_NAME_MAX] = "";
        const std::string from = f.folder + local;
        TXFILEERRORCLEAR();
        ok = ok && TXFILEMAKENEWNAME(from.c_str(), next) == 0 && TXFILEERRORVAL() == 2;
        TXFILEERRORCLEAR();
        if (ok) {
            f.names = std::move(all);
        } else {
            // Not as predicted: asked one by one again, in a folder of its own.
            f.predictionFailed = true;
            if (!startFamily(&f, local)) return kNone;
        }
    }
    while (f.names.size() <= k && f.names.size() < kNumbers) {
        char next[TXFILE_NAME_MAX] = "";
        const std::string from = f.folder + local;
        TXFILEERRORCLEAR();
        if (TXFILEMAKENEWNAME(from.c_str(), next) != 1 || !Touch(next)) break;
        f.names.push_back(Leaf(next));
    }
    TXFILEERRORCLEAR();
    return k < f.names.size() ? f.names[k] : kNone;
}

bool LocalNamePlan::takeIfFree(const std::string &dosDir, bool fresh, const std::string &name) {
    std::u32string key = CaseKey(dosDir + name);
    if (planned_.count(key)) return false;
    if (!fresh) {
        const std::string dos = dosDir + name;
        TXFILEERRORCLEAR();
        bool there = TXFILEEXISTS(dos.c_str()) != 0;
        TXFILEERRORCLEAR();
        if (there) return false;
    }
    planned_.insert(std::move(key));
    return true;
}

void LocalNamePlan::reserve(const std::string &dosDir, const std::string &name) {
    planned_.insert(CaseKey(dosDir + name));
}

bool LocalNamePlan::claim(const std::string &dosDir, bool fresh, const std::string &leaf,
                          std::string *local, std::string *why) {
    // An 8.3 name needs only the first letters of a name and of its extension: a name
    // too long for the library keeps its start and its extension.
    std::string name = leaf;
    if (name.size() >= TXFILE_NAME_MAX) {
        size_t dot = name.rfind('.');
        std::string ext =
            dot != std::string::npos && name.size() - dot < 16 ? name.substr(dot) : "";
        name = name.substr(0, TXFILE_NAME_MAX - 1 - ext.size()) + ext;
    }
    char made[TXFILE_NAME_MAX] = "";
    TXFILEERRORCLEAR();
    const bool ok = TXFILEMAKELOCALNAME(name.c_str(), made) != 0;
    TXFILEERRORCLEAR();
    if (!ok) {
        *why = kNoLocalName;
        return false;
    }
    *local = made;
    if (takeIfFree(dosDir, fresh, *local)) return true;
    // The numbered names depend on the name alone, whatever its folder.
    const std::u32string family = CaseKey(made);
    // Names once taken stay taken while the run plans: the next search in the folder
    // starts where this one ends.
    size_t &from = nextTry_[CaseKey(dosDir) + U'\n' + family];
    for (; from < kNumbers; ++from) {
        const std::string &candidate = numbered(family, made, from);
        if (candidate.empty()) break;
        if (takeIfFree(dosDir, fresh, candidate)) {
            *local = candidate;
            return true;
        }
    }
    const std::string base = numbered(family, made, 0), last = numbered(family, made, kNumbers - 1);
    *why = "no free 8.3 name is left (" + FromLibraryName(made) + " and its numbered names" +
           (base.empty() ? std::string()
                         : " " + FromLibraryName(base) + " to " + FromLibraryName(last)) +
           " are all taken)";
    return false;
}

}  // namespace cli
