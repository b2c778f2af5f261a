// The records reader on arbitrary bytes: never reads outside them, refuses with one line, and
// a file it takes is written back as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Records records;
    std::string why;
    if (ParseRecords(data, size, records, why) != RecordsReadResult::Ok) {
        if (why.empty() || why.find('\n') != std::string::npos || !records.villages.empty() ||
            !records.cups.empty())
            std::abort();
        return 0;
    }
    const std::string text = FormatRecords(records);
    Records again;
    if (ParseRecords(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again, why) !=
            RecordsReadResult::Ok ||
        FormatRecords(again) != text)
        std::abort();
    return 0;
}
