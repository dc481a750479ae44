#include "CpuIdentification.h"

#if defined(CPUPEEK_HAS_CPUID)

#include <cpuid.h>
#include <cstring>

void GetCpuSignature(TCpuSignature &sig)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // __cpuid rather than __get_cpuid: leaf 1 exists on every processor that
    // has the instruction at all, and the caller wants the raw registers even
    // if the processor reports a lower maximum leaf.
    __cpuid(1, a, b, c, d);
    sig.EAX = a;
    sig.EBX = b;
    sig.ECX = c;
    sig.EDX = d;
}

void GetCpuVendor(char *buf)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // x86 is little-endian, so copying each register's memory gives its
    // bytes lowest first, which is the order the vendor text is spelt in.
    std::memcpy(buf + 0, &b, 4);
    std::memcpy(buf + 4, &d, 4);
    std::memcpy(buf + 8, &c, 4);
}

#endif
