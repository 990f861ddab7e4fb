// tarvok: the show. Parses the command line, then hands over to the show,
// which never returns.
#include <cstdio>
#include <string>

#include "driver/options.h"
#include "driver/startup.h"

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "tarvok: %s\n\n%s", error.c_str(), usage_text().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("tarvok 1.0");
        return 0;
    }
    run_show(options);
}
