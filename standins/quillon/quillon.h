// libquillon.so: the product's status log. Each status written becomes one
// dated line "YYYY-MM-DD hh:mm:ss <status>" (CRLF) at the end of the named
// file in the host directory.
#ifndef OSTREL_STANDINS_QUILLON_QUILLON_H_
#define OSTREL_STANDINS_QUILLON_QUILLON_H_

#define QUILLON_EXPORT __attribute__((visibility("default")))

class QUILLON_EXPORT CQuillon {
 public:
  // `file_name` within the host directory, e.g. "voktcity.hds".
  explicit CQuillon(const char* file_name);
  virtual ~CQuillon();
  CQuillon(const CQuillon&) = delete;
  CQuillon& operator=(const CQuillon&) = delete;

  // Appends the status; false when the file cannot be written.
  bool Write(unsigned char status);

 private:
  char* path_;  // owned; null when no file name was given
};

#endif  // OSTREL_STANDINS_QUILLON_QUILLON_H_
