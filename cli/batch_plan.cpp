#include "batch_plan.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include "cli_util.h"
#include "commands.h"
#include "host_names.h"
#include "local_file.h"
#include "name_plan.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// A file or folder named on the command line, and what it holds ("" for the file
// itself), paths relative to the folder that holds it.
struct Found {
    std::string path;  // on this machine
    std::string rel;   // from the named file's or folder's parent, "/"-separated
    bool folder = false;
    size_t arg = 0;     // the argument it comes from
    std::string inner;  // from the named folder ("" for what was named)
};

// Every file and folder of the arguments, folders before what they hold, in name order.
int Walk(const char *command, const TransferOptions &o, std::vector<Found> *out,
         std::vector<BatchJob> *failed) {
    for (size_t index = 0; index < o.sources.size(); ++index) {
        const std::string &arg = o.sources[index];
        std::error_code ec;
        fs::path p(arg);
        fs::file_status st = fs::status(p, ec);
        std::string name = p.filename().string();
        if (name.empty() || name == "." || name == "..")
            name = fs::absolute(p, ec).lexically_normal().parent_path().filename().string();
        // A source that cannot be sent: reported now, and kept for the map's result.
        auto refuse = [&](const char *why, const char *shown) {
            BatchJob j;
            j.source = arg;
            j.hostRel = name;
            j.failure = why;
            HostError(command, Quoted(arg) + shown);
            failed->push_back(j);
        };
        if (ec || !fs::exists(st)) {
            refuse("not found", ": not found");
            continue;
        }
        if (!fs::is_directory(st)) {
            out->push_back({arg, name, false, index, ""});
            continue;
        }
        if (!o.recursive) {
            refuse("is a directory (use -r)", " is a directory (use -r)");
            continue;
        }
        out->push_back({arg, name, true, index, ""});
        std::vector<Found> inner;
        for (auto it = fs::recursive_directory_iterator(
                 p, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string leaf = it->path().filename().string();
            // Staged files of a run still going (or killed) are not part of the tree.
            if (leaf.rfind(".txfile-", 0) == 0) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            bool dir = it->is_directory(ec);
            if (!dir && !it->is_regular_file(ec)) continue;
            std::string below = it->path().lexically_relative(p).generic_string();
            inner.push_back({it->path().string(), name + "/" + below, dir, index, below});
        }
        if (ec) return HostError(command, Quoted(arg) + ": " + ec.message());
        std::sort(inner.begin(), inner.end(),
                  [](const Found &a, const Found &b) { return a.rel < b.rel; });
        out->insert(out->end(), std::make_move_iterator(inner.begin()),
                    std::make_move_iterator(inner.end()));
    }
    return EXIT_OK;
}

std::string Parent(const std::string &rel) {
    size_t cut = rel.rfind('/');
    return cut == std::string::npos ? std::string() : rel.substr(0, cut);
}

// The last part of a host name ("/"-separated), with any "\\" or ":" in it made "_":
// those are no path on this side.
std::string Leaf(const std::string &rel) {
    std::string leaf = rel.substr(rel.rfind('/') + 1);
    for (char &c : leaf)
        if (c == '\\' || c == ':') c = '_';
    return leaf;
}

// The parts of a "/"-separated name, without empty ones.
std::vector<std::string> Parts(const std::string &rel) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < rel.size();) {
        size_t end = rel.find('/', at);
        if (end == std::string::npos) end = rel.size();
        if (end > at) parts.push_back(rel.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::set<std::string> Entries(const fs::path &dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

char SpareDrive() {
    for (char l = 'Z'; l >= 'D'; --l) {
        char root[4] = {l, ':', '\\', '\0'};
        char host[4096];
        if (txfile_host_resolve(root, host, sizeof host) != 0) return l;
    }
    return '\0';
}

// The local name of each host folder and file: an 8.3 name made from its name, numbered
// when the name is taken (by an entry there, or by an earlier folder or file of this
// run). Folders are made first, then every file's name is chosen, all here and in one
// order, so the jobs only write files under names decided before any of them runs.
int PlanReceive(const TransferOptions &o, BatchPlan *plan) {
    std::error_code ec;
    // A folder that is new or empty holds only the names this run makes.
    const bool rootFresh = !fs::exists(o.outputDir, ec) || fs::is_empty(o.outputDir, ec);
    fs::create_directories(o.outputDir, ec);
    if (!fs::is_directory(o.outputDir, ec))
        return HostError("receive", "cannot make the folder " + Quoted(o.outputDir));
    plan->drive = SpareDrive();
    if (!plan->drive || txfile_host_mount(plan->drive, o.outputDir.c_str()) != 0)
        return HostError("receive", "no spare drive letter for " + Quoted(o.outputDir));
    const std::string root = std::string(1, plan->drive) + ":\\";
    std::vector<Found> found;
    if (int s = Walk("receive", o, &found, &plan->jobs)) return s;
    // Host folder (rel) -> local folder, as a DOS path from the root ("A\B\") and as
    // "/"-separated text for the map; "" failure text when the folder could be made.
    struct LocalDir {
        std::string dos, rel, failure;
        bool fresh = false;
    };
    std::map<std::string, LocalDir> dirs;
    dirs[""] = {"", "", "", rootFresh};
    std::set<std::string> holders;  // folders that hold something
    for (const Found &f : found) holders.insert(Parent(f.rel));
    LocalNamePlan names;
    plan->jobs.reserve(plan->jobs.size() + found.size());
    for (const Found &f : found) {
        if (!f.folder) continue;
        const LocalDir parent = dirs[Parent(f.rel)];
        LocalDir d;
        d.failure = parent.failure;
        if (d.failure.empty()) {
            char made[TXFILE_NAME_MAX] = "";
            std::string leaf = ToLibraryName(Leaf(f.rel));
            std::string host = root + parent.dos + leaf;
            TXFILEERRORCLEAR();
            int16_t numbered =
                host.size() < TXFILE_NAME_MAX ? TXFILEMAKENEWNAME(host.c_str(), made) : 0;
            if (!numbered && (made[0] == '\0' || TXFILEERRORVAL() == 2)) {
                d.failure = Quoted(f.rel) + ": " +
                            (made[0] == '\0' ? std::string("no 8.3 name can be made of it")
                                             : "no free 8.3 name is left for the folder");
            } else {
                // The folder's name as the library makes it on this machine: the entry
                // that the create adds to its parent.
                const fs::path where = fs::path(o.outputDir) / parent.rel;
                std::set<std::string> before = Entries(where);
                if (!TXFILECREATEDIR(made)) {
                    d.failure = "cannot make the folder " + Quoted(FromLibraryName(made)) + ": " +
                                ErrorMessage(TXFILEERRORVAL());
                } else {
                    std::string name;
                    for (const std::string &e : Entries(where))
                        if (!before.count(e)) name = e;
                    if (name.empty()) {
                        std::string dos = made;
                        name = FromLibraryName(dos.substr(dos.find_last_of("\\:") + 1));
                    }
                    d.dos = parent.dos + ToLibraryName(name) + "\\";
                    d.fresh = true;
                    d.rel = parent.rel + name + "/";
                    names.reserve(root + parent.dos, ToLibraryName(name));
                }
            }
            TXFILEERRORCLEAR();
            if (!d.failure.empty()) HostError("receive", d.failure);
        }
        dirs[f.rel] = d;
        if (!holders.count(f.rel)) {
            BatchJob e;
            e.hostRel = f.rel + "/";
            e.localRel = d.rel;
            e.failure = d.failure;
            plan->emptyFolders.push_back(e);
        }
    }
    for (const Found &f : found) {
        if (f.folder) continue;
        const LocalDir &parent = dirs[Parent(f.rel)];
        BatchJob j;
        j.source = f.path;
        j.hostRel = f.rel;
        j.localRel = parent.rel;
        j.dosDir = root + parent.dos;
        j.failure = parent.failure;
        j.freshDir = parent.fresh;
        if (j.failure.empty()) {
            std::string why;
            if (!names.claim(j.dosDir, j.freshDir, ToLibraryName(Leaf(f.rel)), &j.localName,
                             &why)) {
                j.failure = why;
                HostError("receive", Quoted(f.rel) + ": " + why);
            }
        }
        plan->jobs.push_back(std::move(j));
    }
    return EXIT_OK;
}

int PlanSend(const TransferOptions &o, BatchPlan *plan) {
    std::map<std::string, std::string> hostOf;  // local name (upper case) -> host name
    if (!o.mapFile.empty()) {
        std::string text;
        std::FILE *f = std::fopen(o.mapFile.c_str(), "rb");
        if (!f) return HostOpenFailure("send", o.mapFile, errno);
        bool read = ReadAll(&text, f);
        std::fclose(f);
        std::vector<MapRow> rows;
        std::string error;
        if (!read) return HostError("send", Quoted(o.mapFile) + ": cannot be read");
        if (!ParseMap(text, MapIsJson(o.mapFile), &rows, &error))
            return HostError("send", Quoted(o.mapFile) + ": " + error);
        for (const MapRow &r : rows) {
            if (r.result != "ok" || r.local.empty()) continue;
            std::string key = r.local;
            for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            hostOf[key] = r.host;
        }
    }
    std::error_code ec;
    // A folder that is new or empty holds only the streams this run makes.
    const bool rootFresh = !fs::exists(o.outputDir, ec) || fs::is_empty(o.outputDir, ec);
    fs::create_directories(o.outputDir, ec);
    if (!fs::is_directory(o.outputDir, ec))
        return HostError("send", "cannot make the folder " + Quoted(o.outputDir));
    std::vector<Found> found;
    if (int s = Walk("send", o, &found, &plan->jobs)) return s;
    // The map's local names start from the folder a receive wrote (-d DIR): that may be
    // the folder that holds what was named (DIR/IN named), what was named itself (DIR),
    // or a folder above it (DIR/IN/A.TXT named). For each argument, the start under
    // which the most of its files are in the map; its own folder when none are.
    std::vector<std::vector<std::string>> above(o.sources.size());  // the argument's path
    for (size_t a = 0; a < o.sources.size(); ++a) {
        fs::path p = fs::absolute(o.sources[a], ec).lexically_normal();
        if (p.filename().empty()) p = p.parent_path();
        for (const fs::path &part : p)
            if (part != p.root_path() && !part.empty()) above[a].push_back(part.string());
    }
    // The file's name from `depth` parts of its argument's path up (1: the argument's
    // own name, as f.rel), and in upper case, as the map is looked up.
    auto relFrom = [&](const Found &f, size_t depth) {
        const std::vector<std::string> &parts = above[f.arg];
        std::string rel;
        for (size_t i = parts.size() - std::min(depth, parts.size()); i < parts.size(); ++i)
            rel += (rel.empty() ? "" : "/") + parts[i];
        if (!f.inner.empty()) rel += (rel.empty() ? "" : "/") + f.inner;
        return rel;
    };
    auto keyOf = [&](const Found &f, size_t depth) {
        std::string key = relFrom(f, depth);
        for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return key;
    };
    std::vector<size_t> depthOf(o.sources.size(), 1);
    if (!hostOf.empty()) {
        for (size_t a = 0; a < o.sources.size(); ++a) {
            size_t best = 0;
            for (size_t depth = 0; depth <= above[a].size(); ++depth) {
                size_t hits = 0;
                for (const Found &f : found)
                    if (f.arg == a && hostOf.count(keyOf(f, depth) + (f.folder ? "/" : ""))) ++hits;
                if (hits > best || (hits == best && hits != 0 && depth == 1)) {
                    best = hits;
                    depthOf[a] = depth;
                }
            }
        }
    }
    // The host name of each local folder the map shows: a folder's own row ("A/B/"), or
    // the folders above a file, part for part.
    std::map<std::string, std::string> hostDir;  // local folder (upper case) -> host folder
    for (const auto &[local, host] : hostOf) {
        std::vector<std::string> l = Parts(local), h = Parts(host);
        if (l.size() != h.size()) continue;
        std::string lk, hk;
        const size_t folders = local.back() == '/' ? l.size() : l.size() - 1;
        for (size_t i = 0; i < folders; ++i) {
            lk += (i ? "/" : "") + l[i];
            hk += (i ? "/" : "") + h[i];
            hostDir.emplace(lk, hk);
        }
    }
    std::set<std::string> holders;  // folders that hold something
    for (const Found &f : found) holders.insert(Parent(f.rel));
    std::map<std::string, std::string> streams;  // stream path -> the file it comes from
    for (const Found &f : found) {
        if (f.folder && !holders.count(f.rel)) {
            // A folder that holds nothing is made as it is: under the host name of the
            // nearest folder above it that the map names, the rest as it is here.
            BatchJob e;
            e.source = f.path;
            const std::string local = relFrom(f, depthOf[f.arg]);
            if (local.empty()) continue;  // the output folder itself
            const std::vector<std::string> l = Parts(local);
            const std::string key = keyOf(f, depthOf[f.arg]);
            std::string host = local;
            for (size_t n = l.size(), cut = key.size(); n > 0; --n) {
                auto it = hostDir.find(key.substr(0, cut));
                if (it != hostDir.end()) {
                    host = it->second;
                    for (size_t i = n; i < l.size(); ++i) host += "/" + l[i];
                    break;
                }
                cut = key.rfind('/', cut - 1);
                if (cut == std::string::npos) break;
            }
            e.localRel = local + "/";
            e.hostRel = host + "/";
            fs::path rel = fs::path(host).lexically_normal();
            if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") {
                e.failure =
                    "the host name " + Quoted(host) + " leads out of " + Quoted(o.outputDir);
            } else {
                const fs::path made = fs::path(o.outputDir) / rel;
                fs::create_directories(made, ec);
                if (!fs::is_directory(made, ec))
                    e.failure = "cannot make the folder " + Quoted(made.string());
            }
            if (!e.failure.empty()) HostError("send", Quoted(f.path) + ": " + e.failure);
            plan->emptyFolders.push_back(e);
            continue;
        }
        if (f.folder) continue;
        BatchJob j;
        j.source = f.path;
        j.localRel = relFrom(f, depthOf[f.arg]);
        auto it = hostOf.find(keyOf(f, depthOf[f.arg]));
        j.hostRel = it != hostOf.end() ? it->second : j.localRel;
        // A host name from a map never leads out of the output folder.
        fs::path rel = fs::path(j.hostRel).lexically_normal();
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") {
            j.failure =
                "the host name " + Quoted(j.hostRel) + " leads out of " + Quoted(o.outputDir);
            HostError("send", j.failure);
        } else {
            j.outPath = (fs::path(o.outputDir) / rel).string();
            // Two files that would make one stream: the first is sent, the other not.
            auto [first, fresh] = streams.emplace(j.outPath, j.source);
            if (!fresh) {
                j.failure = "not sent: " + Quoted(first->second) + " makes the same stream " +
                            Quoted(j.outPath);
                HostError("send", Quoted(j.source) + ": " + j.failure);
            } else {
                fs::create_directories(fs::path(j.outPath).parent_path(), ec);
                j.freshDir = rootFresh;
            }
        }
        plan->jobs.push_back(std::move(j));
    }
    return EXIT_OK;
}

}  // namespace

int PlanBatch(const TransferOptions &options, BatchPlan *plan) {
    // A DOS name of a mounted drive stands for its file or folder on this machine.
    TransferOptions o = options;
    for (std::string &source : o.sources) {
        char host[4096];
        std::error_code ec;
        if (IsDosName(source) &&
            txfile_host_resolve(ToLibraryName(source).c_str(), host, sizeof host) == 0 &&
            fs::exists(host, ec))
            source = host;
    }
    return o.direction == Direction::Receive ? PlanReceive(o, plan) : PlanSend(o, plan);
}

}  // namespace cli
