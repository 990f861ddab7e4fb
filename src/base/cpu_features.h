// What the processor offers beyond the baseline the program is built for,
// asked at run time so that one build runs everywhere, and the choice of a
// kernel's form by it.
#pragma once

#include <span>

#if defined(__x86_64__) || defined(__i386__)
inline bool has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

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
inline bool has_avx2() { return false; }
inline bool has_fast_bit_extract() { return false; }
#endif

// The first of a kernel's forms (the preferred first, each with a usable
// test, null when any processor runs it) that this processor can run. The
// last form is the portable one, which always can.
template <class Form>
const Form& first_usable_form(std::span<const Form> forms)
{
    for (const Form& form : forms)
        if (!form.usable || form.usable())
            return form;
    return forms.back();
}
