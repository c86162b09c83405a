// Preloaded into a test program, this makes every execveat fail with EACCES, as where a seccomp
// profile, an allow-list of programs or a security module refuses to run a program from an
// in-memory file. execve is left alone.

#include <cerrno>

extern "C" int execveat(int, const char*, char* const[], char* const[], int) {
    errno = EACCES;
    return -1;
}
