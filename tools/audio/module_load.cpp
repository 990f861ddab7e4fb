/*
 * Loads a module from memory through libopenmpt and turns what the C API hands back (log
 * callbacks, an error message, allocated strings) into std::string values. module_open does the
 * loading and gives the handle to its caller. module_load_report goes through it, copies out the
 * metadata and counts, and destroys the handle before returning.
 */
#include "audio/module_load.h"

#include <libopenmpt/libopenmpt.h>

namespace {

void keep_log_line(const char* message, void* user)
{
    if (user && message)
        static_cast<std::vector<std::string>*>(user)->push_back(message);
}

// Errors are stored for the caller, never printed.
int store_error(int, void*)
{
    return OPENMPT_ERROR_FUNC_RESULT_STORE;
}

std::string take_string(const char* s)
{
    // The copy has to be made before the library's string is freed; a null result becomes an empty
    // string.
    std::string out = s ? s : "";
    openmpt_free_string(s);
    return out;
}

}  // namespace

openmpt_module* module_open(const uint8_t* data, size_t size, std::string* error, std::vector<std::string>* log)
{
    int code = 0;
    const char* message = nullptr;
    std::vector<std::string> lines;
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, keep_log_line, &lines, store_error, nullptr,
                                                             &code, &message, nullptr);
    // Passed on whether or not the load succeeded, so a rejected file still shows its log.
    if (log)
        log->insert(log->end(), lines.begin(), lines.end());
    if (!mod && error) {
        *error = message ? message : "libopenmpt could not load the module";
        if (!lines.empty())
            *error += " (" + lines.back() + ")";
    }
    // Freed only now, because *error is copied from it above.
    if (message)
        openmpt_free_string(message);
    return mod;
}

ModuleLoadReport module_load_report(const uint8_t* data, size_t size)
{
    ModuleLoadReport r;
    openmpt_module* mod = module_open(data, size, &r.error, &r.log);
    if (!mod)
        return r;
    r.loaded = true;
    r.warnings = take_string(openmpt_module_get_metadata(mod, "warnings"));
    r.orders = openmpt_module_get_num_orders(mod);
    r.patterns = openmpt_module_get_num_patterns(mod);
    r.channels = openmpt_module_get_num_channels(mod);
    r.instruments = openmpt_module_get_num_instruments(mod);
    r.samples = openmpt_module_get_num_samples(mod);
    r.duration_s = openmpt_module_get_duration_seconds(mod);
    openmpt_module_destroy(mod);
    return r;
}
