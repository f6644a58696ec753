// Today's daily ID log holding any bytes, read and appended to through the
// store as the upload and the hardware-audit readers do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_site.h"
#include "ostrel/id_log.h"

namespace {

// More records than a reader could take from the largest input, so the loop
// ends by itself and never spins on a pointer that does not move.
constexpr int kMaxReads = 64;

void ReadAll(unsigned int mode) {
  CQelKavenorIDLog reader(mode);
  ID_LOG_RECORD record;
  for (int n = 0; n < kMaxReads; ++n) {
    if (reader.ReadNewGameLog(&record, sizeof(record), ostrel::kPlainDailyLog, nullptr, 0) != 1) {
      break;
    }
    reader.RefreshLogPointer(sizeof(record));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[1024];
  if (CQelKavenorIDLog::GetLogFileName(path, sizeof(path), 0, ostrel::kPlainDailyLog, nullptr, 0) !=
      1) {
    std::abort();
  }
  const std::string file(path);
  ostrel::fuzz::ClearFiles(file.substr(0, file.rfind('/')));
  ostrel::fuzz::ClearFiles(ostrel::fuzz::SiteRoot() + "/qelidlog.txt");
  ostrel::fuzz::WriteInputFile(file, data, size);

  CQelKavenorIDLog counter;
  const int records = counter.GetRecordCount(0);
  const int read = counter.GetReadCount(0);
  const int sent = counter.GetSendToHDCount(0);
  if (records < -1 || read < -1 || sent < -1) std::abort();

  ReadAll(ostrel::kUploadReader);
  ReadAll(ostrel::kAuditReader);

  // An append behind whatever the file holds (a torn or foreign tail), then
  // the readers again.
  ID_LOG_RECORD record;
  std::memset(&record, 0, sizeof(record));
  std::memcpy(record.card_number, "0000012345", 10);
  CQelKavenorIDLog writer;
  writer.WriteNewLogEx(path, &record, sizeof(record));
  ReadAll(ostrel::kUploadReader);
  ReadAll(ostrel::kAuditReader);
  return 0;
}
