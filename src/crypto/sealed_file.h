// A fixed-size record kept in a file of its own: CRC-32 of the payload in the
// record's last 4 bytes, the whole RC4-encrypted under the file key.
#ifndef OSTREL_CRYPTO_SEALED_FILE_H_
#define OSTREL_CRYPTO_SEALED_FILE_H_

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace ostrel {

// `record` holds payload_size + 4 bytes; the checksum is stored into its last
// 4 bytes before writing. The file is replaced atomically.
platform::Status SaveSealedFile(const std::string& path, void* record, size_t payload_size);

// Reads exactly payload_size + 4 bytes (a file of any other length fails),
// decrypts and checks them. Only on success is `record` overwritten.
bool LoadSealedFile(const std::string& path, void* record, size_t payload_size);

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_SEALED_FILE_H_
