// libmerrow.so: the product's cafe configuration (the cafe's bar ID and name,
// the centre's host and port), one file "merrow.ini" at the system root
// shared by every object and process. Each write replaces the file
// atomically; each read looks at it afresh.
#ifndef OSTREL_STANDINS_MERROW_MERROW_H_
#define OSTREL_STANDINS_MERROW_MERROW_H_

#include <cstddef>
#include <string>

#define MERROW_EXPORT __attribute__((visibility("default")))

class MERROW_EXPORT CMerrowFile {
 public:
  CMerrowFile();
  ~CMerrowFile();
  CMerrowFile(const CMerrowFile&) = delete;
  CMerrowFile& operator=(const CMerrowFile&) = delete;

  // Finds the file. 1; 0 when the system root cannot be created.
  int Init();

  // The stored text, cut to size - 1 bytes and terminated; empty when none.
  void GetBarId(char* buffer, size_t size) const;
  void GetHostIp(char* buffer, size_t size) const;
  // The cafe's name.
  std::string GetNBName() const;

  // Store a value; 1, or 0 when the file cannot be written. A text keeps its
  // bytes up to its first line break.
  int SetBarId(const char* bar_id);
  int SetAppendParam(const char* cafe_name);
  int SetHostIp(const char* host);
  int SetHostPort(int port);

 private:
  char* path_;  // owned
};

#endif  // OSTREL_STANDINS_MERROW_MERROW_H_
