// Short aliases that name no file: a host folder may hold two long names that show the
// same alias (LON~88B7.TXT), and the drive then opens neither. The command says so, and
// which names they are, where the library can only report the name as not there.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The host names (UTF-8) that share the alias in the last part of the DOS name `dos`
// (in the library's set), or in the nearest folder part of it that is one; empty when
// no part of `dos` is an alias shown by two or more entries. *alias gets that part.
std::vector<std::string> SharedAliasNames(const std::string &dos, std::string *alias);

// When `dos` is (or lies under) a shared alias: "txfile: COMMAND: 'SHOWN': ..." on
// stderr, naming the long names, and true. False, with nothing said, otherwise.
bool ReportSharedAlias(const char *command, const std::string &shown, const std::string &dos);

}  // namespace cli
