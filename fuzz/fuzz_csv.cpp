// Recorded play-by-play files read by the development feed.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "services/kiln-feed/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  kilnfeed::CsvReader reader(in);
  std::vector<std::string> fields;
  while (reader.Next(fields)) {
  }
  return 0;
}
