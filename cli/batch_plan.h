// The plan of a many-file transfer: which files go where, and under what names. Folders
// of the output are made here, before any job runs, so the jobs only write files.
#pragma once

#include <string>
#include <vector>

#include "name_map.h"
#include "transfer.h"

namespace cli {

struct BatchJob {
    std::string source;     // the file to read, on this machine
    std::string hostRel;    // its host name ("/"-separated, from the folder given)
    std::string localRel;   // receive: the local folder ("A/B/", may be ""); send: the file
    std::string dosDir;     // receive: the local folder as a DOS name ("L:\A\B\")
    std::string localName;  // receive: the file's name there, chosen by the plan
    std::string outPath;    // send: the stream's path on this machine
    std::string failure;    // set when planning already failed for this file
    bool freshDir = false;  // the file's folder was made by this run (or was empty)
};

struct BatchPlan {
    std::vector<BatchJob> jobs;
    // Folders that hold nothing, made by the plan: hostRel and localRel end in "/",
    // failure says why one could not be made. Their names reach the map through these
    // rows alone.
    std::vector<BatchJob> emptyFolders;
    char drive = 0;  // receive: the spare drive mounted on the output folder
};

// Plans the files of `o` (receive or send). EXIT_OK, EXIT_LIBRARY or EXIT_USAGE after
// reporting a failure that stops the whole command (no output folder, a bad map).
int PlanBatch(const TransferOptions &o, BatchPlan *plan);

}  // namespace cli
