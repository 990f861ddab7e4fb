// Loading modules with libopenmpt, keeping what it says while loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

// What libopenmpt makes of a module file.
struct ModuleLoadReport {
    bool loaded = false;
    std::string error;                 // why it did not load
    std::vector<std::string> log;      // lines given to the logging function
    std::string warnings;              // the "warnings" metadata, empty for a clean file
    int orders = 0, patterns = 0, channels = 0, instruments = 0, samples = 0;
    double duration_s = 0;
};

ModuleLoadReport module_load_report(const uint8_t* data, size_t size);

// A module handle for the audio tools, or null with *error set. The
// loader's log lines are appended to *log when it is not null. The caller
// frees it with openmpt_module_destroy.
openmpt_module* module_open(const uint8_t* data, size_t size, std::string* error, std::vector<std::string>* log);
