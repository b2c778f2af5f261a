// The records reader on arbitrary bytes: never reads outside them, names the first line it
// sets aside in one line, and the records it takes (from a whole file or beside lines set
// aside) are written back as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Records records;
    std::string why;
    const RecordsReadResult result = ParseRecords(data, size, records, why);
    if (result != RecordsReadResult::Ok) {
        if (why.empty() || why.find('\n') != std::string::npos)
            std::abort();
        if (result == RecordsReadResult::Damaged
                ? records.setAside.empty()
                : !records.villages.empty() || !records.cups.empty())
            std::abort();
    } else if (!records.setAside.empty()) {
        std::abort();
    }
    const std::string text = FormatRecords(records);
    Records again;
    if (ParseRecords(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again, why) !=
            RecordsReadResult::Ok ||
        FormatRecords(again) != text)
        std::abort();
    return 0;
}
