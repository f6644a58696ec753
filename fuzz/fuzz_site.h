// A private system root and host directory for one fuzzing process, so that
// targets which go through files never touch a real installation.
#ifndef OSTREL_FUZZ_FUZZ_SITE_H_
#define OSTREL_FUZZ_FUZZ_SITE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::fuzz {

// Creates the site on first use and points $OSTREL_ROOT and $OSTREL_HOST_DIR
// at it; it is removed when the process exits normally.
void EnsureSite();
const std::string& SiteRoot();
const std::string& SiteHostDir();

// Replaces `path` with exactly these bytes; aborts when it cannot, since a
// target that silently reads an old file would fuzz nothing.
void WriteInputFile(const std::string& path, const uint8_t* data, size_t size);

// Removes every file (not folder) below `dir`, or `dir` itself when it is a
// file, so that files a run left
// behind (traces, set-aside frames) neither pile up nor steer the next run.
void ClearFiles(const std::string& dir);

}  // namespace ostrel::fuzz

#endif  // OSTREL_FUZZ_FUZZ_SITE_H_
