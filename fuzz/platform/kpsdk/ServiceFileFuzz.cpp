// Feeds any bytes to the service-file reader, as a whole file and as one event for the probe to
// play. Neither may crash, throw or recurse without bound; a refusal names the source, and every
// event of a file that is read holds up when played (checked as the probe checks a pushed one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/kpsdk/KPServiceEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    KPServiceLoad load = KPServiceConfig::parse(text, "fuzz");
    if (!load.config && load.error.rfind("fuzz: ", 0) != 0) std::abort();
    if (load.config) {
        for (const KPServiceMeeting& meeting : load.config->meetings)
            for (const KPServiceEvent& event : meeting.timeline) {
                std::string error;
                if (!kpevents::check(event, error)) std::abort();
            }
    }

    std::string error;
    auto event = KPServiceConfig::parseEvent(text, "event", error);
    if (!event && error.rfind("event: ", 0) != 0) std::abort();
    if (event && !kpevents::check(*event, error)) std::abort();
    return 0;
}
