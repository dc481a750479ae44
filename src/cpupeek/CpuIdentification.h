#pragma once

// The two routines that ask the processor who it is. They exist only where
// the processor has the identification instruction (x86 and x86-64); other
// builds leave them out and the window says so instead of reading.

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#define CPUPEEK_HAS_CPUID 1

// The registers of leaf 1, in the order the window lists them.
struct TCpuSignature {
    std::uint32_t EAX = 0;
    std::uint32_t EBX = 0;
    std::uint32_t ECX = 0;
    std::uint32_t EDX = 0;
};

// Runs the instruction with EAX = 1 and stores the four result registers.
void GetCpuSignature(TCpuSignature &sig);

// Runs the instruction with EAX = 0 and writes the 12 vendor characters
// (EBX, EDX, ECX, each lowest byte first) into buf. No terminator is written,
// so buf needs exactly 12 chars.
void GetCpuVendor(char *buf);

#endif
