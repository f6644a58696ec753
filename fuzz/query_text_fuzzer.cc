// The connection strings and query texts of the local databases.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "localdb/connection_string.h"
#include "localdb/mdb_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ostrel::ConnectionString cs;
  ostrel::ParseConnectionString(text, &cs);
  ostrel::MdbQuery query;
  ostrel::ParseMdbQuery(text, &query);
  return 0;
}
