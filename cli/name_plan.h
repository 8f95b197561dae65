// The local 8.3 names of a many-file receive, chosen before any job runs: the same
// files give the same names, and the same map, however many jobs there are and
// whichever ends first. A name that is taken (in the folder, or by an earlier file of
// the run) gives way to its first free numbered form, in the library's order
// (REPORT00.TXT, REPORT01.TXT, ...).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "scratch_drive.h"

namespace cli {

class LocalNamePlan {
  public:
    // Chooses the name of a file whose host name is `leaf` (one component, in the
    // library's set) in the folder `dosDir` ("L:\A\B\"); `fresh`: the folder holds only
    // what this run makes. True with *local; false with *why when no 8.3 name can be
    // made of it or none is left free.
    bool claim(const std::string &dosDir, bool fresh, const std::string &leaf, std::string *local,
               std::string *why);
    // Marks `name` in `dosDir` as taken by this run (a folder it made).
    void reserve(const std::string &dosDir, const std::string &name);

  private:
    static int AnsiPage();
    // A name in the library's set as DOS compares it (letters in upper case).
    std::u32string CaseKey(const std::string &name) const;
    // The k-th numbered name (k from 0 to 999) of the local name `local` (upper case:
    // `family`); "" past the last.
    const std::string &numbered(const std::u32string &family, const std::string &local, size_t k);
    // Marks `name` in `dosDir` as taken by this run when it is free; false when taken.
    bool takeIfFree(const std::string &dosDir, bool fresh, const std::string &name);

    int page_ = AnsiPage();                       // the library's set (TXFILE_ANSI_CP)
    std::unordered_set<std::u32string> planned_;  // full DOS names, upper case
    // The numbered names of a local name as the library makes them, found in a folder
    // of their own on a scratch drive.
    struct Family {
        std::string folder;      // its DOS name on the scratch drive
        std::string hostFolder;  // and its path on this machine
        std::vector<std::string> names;
        bool predictionFailed = false;
    };
    bool startFamily(Family *f, const std::string &local);
    std::map<std::u32string, Family> families_;
    std::map<std::u32string, size_t> nextTry_;  // folder and family -> first number not tried
    std::unique_ptr<ScratchDrive> scratch_;
    size_t folders_ = 0;
};

}  // namespace cli
