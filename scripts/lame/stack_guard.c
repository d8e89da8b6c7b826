/* The stack protector's guard value for the Windows build of LAME.
 *
 * LAME is built with -fstack-protector-strong, as in Debian. mingw's libssp
 * would set the guard up with CryptAcquireContext and CryptGenRandom, which
 * load the cryptographic service provider at every start of the encoder:
 * about 80 ms per start under Wine, more than the encoding of a short file.
 * These two definitions take libssp's place. The guard is made as Microsoft's
 * compiler makes its /GS cookie: from the time, the process and thread ids,
 * the performance counter and the address of the stack. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

uintptr_t __stack_chk_guard = 0x2B992DDFA232u;

static void __attribute__((constructor)) stack_guard_setup(void)
{
    FILETIME now;
    LARGE_INTEGER counter;
    uintptr_t guard;

    GetSystemTimeAsFileTime(&now);
    QueryPerformanceCounter(&counter);
    guard = ((uintptr_t)now.dwHighDateTime << 32) ^ now.dwLowDateTime;
    guard ^= (uintptr_t)GetCurrentProcessId() << 16;
    guard ^= (uintptr_t)GetCurrentThreadId();
    guard ^= ((uintptr_t)counter.HighPart << 32) ^ (uintptr_t)counter.LowPart;
    guard ^= (uintptr_t)&guard;
    if (guard == 0)
        guard = 0x2B992DDFA232u;
    __stack_chk_guard = guard;
}

void __attribute__((noreturn)) __stack_chk_fail(void)
{
    static const char message[] = "*** stack smashing detected ***: terminated\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, NULL);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;)
        ;
}
