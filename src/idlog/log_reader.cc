#include "idlog/log_reader.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/trace.h"
#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/open_logs.h"
#include "platform/env.h"
#include "text/idlog_texts.h"

namespace ostrel::idlog {
namespace {

std::unique_ptr<char[]> CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (copy) std::memcpy(copy.get(), text, size);
  return copy;
}

bool SameText(const std::unique_ptr<char[]>& owned, const char* text) {
  return owned && std::strcmp(owned.get(), text) == 0;
}

enum class FrameStatus {
  kNone,     // no whole frame at that offset (yet)
  kError,    // the file could not be read
  kRecord,   // the record is in the buffer
  kDamaged,  // a whole frame that fails its check; buffer cleared
};

FrameStatus ReadFrame(const platform::File& file, uint32_t version, uint64_t at, void* record,
                      uint32_t length) {
  FrameBuffer frame(FrameSize(version, length));
  // A file that ends before the frame does (a frame still being appended)
  // reads short.
  const int64_t n = file.ReadAt(at, frame.data(), frame.size());
  if (n < 0) return FrameStatus::kError;
  if (n != static_cast<int64_t>(frame.size())) return FrameStatus::kNone;
  return DecodeFrame(version, frame.data(), length, record) ? FrameStatus::kRecord
                                                            : FrameStatus::kDamaged;
}

// Copies the frame at `at` to "<path>.bad", unless an earlier reader already
// did, so that it can be looked at later.
bool CopyFrameAside(const platform::File& file, const std::string& path, uint64_t at,
                    uint64_t frame_size) {
  std::string frame(frame_size, '\0');
  if (file.ReadAt(at, frame.data(), frame.size()) != static_cast<int64_t>(frame.size())) {
    return false;
  }
  const std::string side = path + text::kBadFrameSuffix;
  std::string earlier;
  if (platform::ReadFile(side, &earlier)) {
    // The other reader of the file meets the same frame.
    for (size_t n = 0; n + frame_size <= earlier.size(); n += frame_size) {
      if (std::string_view(earlier).substr(n, frame_size) == frame) return true;
    }
  }
  platform::File out;
  if (!out.Open(side, platform::File::Mode::kOpenAlways)) return false;
  const int64_t end = out.Size();
  // A copy cut short by a crash is overwritten, keeping the side file whole.
  return end >= 0 && out.WriteAt(end - end % frame_size, frame.data(), frame.size());
}

}  // namespace

Reader::Reader(unsigned int mode, Reporter* reporter)
    : state_{&own_current_, &own_head_, &own_finished_},
      mode_(mode),
      owner_(this),
      reporter_(reporter) {}

Reader::Reader(const State& state, unsigned int mode, const void* owner, Reporter* reporter)
    : state_(state), mode_(mode), owner_(owner), reporter_(reporter) {}

Reader::~Reader() {
  if (owner_ == this) NoteDelivery(this, nullptr);
}

void Reader::Report(const Damage& damage) {
  if (reporter_ != nullptr) reporter_->Corruption(damage);
}

bool Reader::Read(void* buffer, uint32_t length, int kind, const char* server_ip, int server_port) {
  std::unique_ptr<char[]>& current = *state_.current_file;
  std::unique_ptr<char[]>& finished = *state_.finished_file;
  failed_ = false;
  if (buffer == nullptr || !ValidRecordLength(length)) return false;
  if (DeliverAhead(buffer, length)) return true;
  current.reset();
  try {
    char yesterday[kLogNameSize];
    char today[kLogNameSize];
    if (!RecentLogNames(yesterday, today, kind, server_ip, server_port)) return false;
    // Yesterday's unread records go first. Once it has no whole frame left
    // to give, it is done for this reader: a frame cut short there would
    // never be completed, and must not hold back today's records.
    const char* name = nullptr;
    std::shared_ptr<OpenLog> log;
    if (yesterday[0] != '\0' && !SameText(finished, yesterday)) {
      log = ReadNext(yesterday, buffer, length);
      if (log) {
        name = yesterday;
      } else {
        finished = CopyText(yesterday);
      }
    }
    if (!log && today[0] != '\0') {
      log = ReadNext(today, buffer, length);
      name = today;
    }
    if (log) current = CopyText(name);
    NoteDelivery(owner_, current ? std::move(log) : nullptr);
    return current != nullptr;
  } catch (...) {
    current.reset();
    failed_ = true;
    return false;
  }
}

// The next unread record of one file: the handle it was read through, or
// null when none was delivered. The state's header receives the header as
// this read used it.
std::shared_ptr<OpenLog> Reader::ReadNext(const char* name, void* buffer, uint32_t length) {
  ID_HEAD_LOG* head = state_.head;
  auto log = OpenLogFile(name, LogAccess::kRead);
  if (!log) {
    // A log that is there but cannot be opened is not a log with nothing
    // left.
    if (platform::PathExists(name)) failed_ = true;
    return nullptr;
  }
  // A header not yet whole (a file being made) has nothing to read yet.
  const int64_t header_read = log->file.ReadAt(0, head, sizeof *head);
  if (header_read != static_cast<int64_t>(sizeof *head)) {
    if (header_read < 0) failed_ = true;
    return nullptr;
  }
  if (!KnownVersion(head->version)) {
    QelTrace(text::kTraceUnknownVersion, name, head->version);
    Report({Damage::Kind::kHeader, name, 0, head->version});
    return nullptr;
  }
  if (head->upload_pointer == 0) head->upload_pointer = kIdLogHeaderSize;
  if (head->audit_pointer == 0) head->audit_pointer = kIdLogHeaderSize;
  uint32_t* pointer = ReaderPointer(head, mode_);
  const uint32_t aligned = AlignedPointer(*pointer, FrameSize(head->version, length));
  if (aligned != *pointer) {
    QelTrace(text::kTraceMisalignedPointer, *pointer, name, aligned);
    *pointer = aligned;
  }
  int rereads = 0;
  for (;;) {
    switch (ReadFrame(log->file, head->version, *pointer, buffer, length)) {
      case FrameStatus::kRecord:
        log->NoteWholeEnd(*pointer + FrameSize(head->version, length));
        return log;
      case FrameStatus::kNone:
        return nullptr;
      case FrameStatus::kError:
        failed_ = true;
        return nullptr;
      case FrameStatus::kDamaged: {
        const uint32_t at = *pointer;
        if (!StepPastDamaged(log.get(), name, at, length, pointer)) {
          failed_ = true;
          return nullptr;
        }
        // A frame that read well under the lock is read again, once: whole
        // frames do not change, so a second miss is a failing file.
        if (*pointer == at && ++rereads > 1) {
          failed_ = true;
          return nullptr;
        }
        break;
      }
    }
  }
}

// A whole frame at `at` failed its check. Under the lock no append is in
// flight, so if it still fails there it is damaged for good: it is copied
// aside and the reader's pointer in the file moves past it. The log itself
// is left as it is. True with the offset to read next.
bool Reader::StepPastDamaged(OpenLog* log, const char* name, uint32_t at, uint32_t length,
                             uint32_t* next) {
  LogLock lock;
  ID_HEAD_LOG head;
  if (!lock.held() || !log->writable || !ReadHeader(log->file, &head) ||
      !KnownVersion(head.version)) {
    return false;
  }
  platform::File& file = log->file;
  const uint64_t frame_size = FrameSize(head.version, length);
  uint32_t* pointer = ReaderPointer(&head, mode_);
  const uint32_t current = AlignedPointer(*pointer, frame_size);
  if (current > at) {  // another reader of this pointer got past it first
    *next = current;
    return true;
  }
  std::vector<uint8_t> probe(length);
  if (ReadFrame(file, head.version, at, probe.data(), length) != FrameStatus::kDamaged) {
    *next = at;  // reads well now: a frame that was still being written
    return true;
  }
  const bool copied = CopyFrameAside(file, name, at, frame_size);
  *pointer = static_cast<uint32_t>(at + frame_size);
  if (!file.WriteAt(0, &head, sizeof head)) return false;
  QelTrace(text::kTraceBadFrame, name, at,
           copied ? (std::string(name) + text::kBadFrameSuffix).c_str() : "(none)", mode_);
  Report({Damage::Kind::kFrame, name, at, head.version});
  *next = *pointer;
  return true;
}

// The record read ahead, when it is the one at the pointer that this
// reader's Advance set: no other reader of the pointer moved it since, and
// whole frames do not change.
bool Reader::DeliverAhead(void* buffer, uint32_t length) {
  const bool ready = ahead_.ready && *state_.current_file && advanced_to_ == ahead_.offset &&
                     ahead_.record.size() == length;
  ahead_.ready = false;
  if (!ready) return false;
  auto log = DeliveredThrough(owner_);
  if (!log) return false;
  std::memcpy(buffer, ahead_.record.data(), length);
  *ReaderPointer(state_.head, mode_) = static_cast<uint32_t>(ahead_.offset);
  log->NoteWholeEnd(ahead_.offset + FrameSize(state_.head->version, length));
  return true;
}

void Reader::ReadAhead(uint32_t length) {
  ahead_.ready = false;
  if (!*state_.current_file || !ValidRecordLength(length)) return;
  try {
    auto log = DeliveredThrough(owner_);
    if (!log) return;
    const uint32_t version = state_.head->version;
    const uint64_t at = uint64_t{*ReaderPointer(state_.head, mode_)} + FrameSize(version, length);
    ahead_.record.resize(length);
    if (ReadFrame(log->file, version, at, ahead_.record.data(), length) != FrameStatus::kRecord) {
      return;  // none yet, or damaged: Read deals with it
    }
    ahead_.offset = at;
    ahead_.ready = true;
  } catch (...) {
  }
}

bool Reader::Advance(uint64_t length) {
  advanced_to_ = 0;
  if (!*state_.current_file || !ValidRecordLength(length)) return false;
  try {
    LogLock lock;
    if (!lock.held()) return false;
    // The file the record came from, even if its name now stands for
    // another.
    auto log = DeliveredThrough(owner_);
    if (!log || !log->writable) log = OpenLogFile(state_.current_file->get(), LogAccess::kWrite);
    ID_HEAD_LOG head;
    if (!log || !ReadHeader(log->file, &head) || !KnownVersion(head.version)) return false;
    platform::File& file = log->file;
    const uint64_t next =
        uint64_t{*ReaderPointer(state_.head, mode_)} + FrameSize(head.version, length);
    // Past the end, the record delivered was not `length` bytes long.
    if (next > log->whole_end.load(std::memory_order_relaxed)) {
      const int64_t size = file.Size();
      if (size < 0 || next > static_cast<uint64_t>(size)) return false;
    }
    uint32_t* pointer = ReaderPointer(&head, mode_);
    // Read pointers only grow: a parallel reader of the same pointer may
    // have got further already.
    if (*pointer >= next) return true;
    *pointer = static_cast<uint32_t>(next);
    if (!file.WriteAt(0, &head, sizeof head)) return false;
    advanced_to_ = next;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ostrel::idlog
