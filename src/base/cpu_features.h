// What the processor offers beyond the baseline the program is built for,
// asked at run time so that one build runs everywhere.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
// Whether bit extraction (pext) is worth using: BMI2, on any processor but
// AMD's families 15h and 17h (up to the second Zen generation), which
// microcode it at hundreds of cycles an instruction, far slower than the
// shifts and masks it replaces.
inline bool has_fast_bit_extract()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
}
#else
inline bool has_fast_bit_extract() { return false; }
#endif
