/* Feeds jobs to "lame.exe --serve" as a program does, each job's input
 * through a pipe whose read end it puts into the serve process:
 *
 *   serve_pipe_jobs.exe LAME_EXE JOBS_FILE
 *
 * Each line of JOBS_FILE is a job line, sent as it is, or SOURCE<tab>LINE:
 * then "*H" in LINE becomes the handle of a new pipe, and the bytes of the
 * file SOURCE are written into it after the line (all of them, or the first
 * N with SOURCE written as N:PATH). The serve process answers on this
 * program's standard output; the exit code is the serve process's. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int send_all(HANDLE to, const char *bytes, DWORD size)
{
    DWORD written;
    while (size > 0) {
        if (!WriteFile(to, bytes, size, &written, NULL))
            return 0; /* the reader closed its end */
        bytes += written;
        size -= written;
    }
    return 1;
}

static void feed(HANDLE pipe_in, const char *source)
{
    const char *colon = strchr(source, ':');
    long limit = -1;
    char buffer[65536];
    size_t got;
    FILE *file;
    if (colon != NULL && colon - source < 10 && colon[1] != '\\') {
        limit = atol(source);
        source = colon + 1;
    }
    file = fopen(source, "rb");
    if (file == NULL) {
        fprintf(stderr, "serve_pipe_jobs: no %s\n", source);
        return;
    }
    while (limit != 0 && (got = fread(buffer, 1, limit > 0 && limit < (long) sizeof(buffer) ? (size_t) limit : sizeof(buffer), file)) > 0) {
        if (!send_all(pipe_in, buffer, (DWORD) got))
            break;
        if (limit > 0)
            limit -= (long) got;
    }
    fclose(file);
}

int main(int argc, char **argv)
{
    SECURITY_ATTRIBUTES inheritable = { sizeof(inheritable), NULL, TRUE };
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    HANDLE jobs_out, jobs_in;
    char command[1024], line[8192];
    DWORD code = 1;
    FILE *jobs;
    if (argc != 3 || (jobs = fopen(argv[2], "r")) == NULL) {
        fprintf(stderr, "usage: serve_pipe_jobs LAME_EXE JOBS_FILE\n");
        return 2;
    }
    if (!CreatePipe(&jobs_out, &jobs_in, &inheritable, 0))
        return 1;
    SetHandleInformation(jobs_in, HANDLE_FLAG_INHERIT, 0);
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = jobs_out;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    snprintf(command, sizeof(command), "\"%s\" --serve", argv[1]);
    if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "serve_pipe_jobs: can't start %s\n", argv[1]);
        return 1;
    }
    CloseHandle(jobs_out);
    while (fgets(line, sizeof(line), jobs) != NULL) {
        char *tab = strchr(line, '\t');
        if (tab == NULL) {
            send_all(jobs_in, line, (DWORD) strlen(line));
        }
        else {
            /* A new pipe for the job; its read end goes to the serve process. */
            HANDLE data_out, data_in, remote;
            char job[8300], *mark = strstr(tab + 1, "*H");
            *tab = '\0';
            if (mark == NULL || !CreatePipe(&data_out, &data_in, NULL, 0) ||
                !DuplicateHandle(GetCurrentProcess(), data_out, process.hProcess, &remote, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE)) {
                fprintf(stderr, "serve_pipe_jobs: can't make a pipe for %s\n", line);
                break;
            }
            snprintf(job, sizeof(job), "%.*s*%llu%s", (int) (mark - (tab + 1)), tab + 1,
                     (unsigned long long) (ULONG_PTR) remote, mark + 2);
            send_all(jobs_in, job, (DWORD) strlen(job));
            feed(data_in, line);
            CloseHandle(data_in);
        }
    }
    fclose(jobs);
    CloseHandle(jobs_in);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    return (int) code;
}
