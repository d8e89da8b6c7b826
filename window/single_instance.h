#pragma once
// Second starts: a program that is started while an instance of it is
// already running hands its command-line paths over to that instance and
// ends without showing a window.

#include <windows.h>

#include <string>
#include <vector>

#include "app/program_profile.h"

// The name of the program's single-instance mutex.
std::string InstanceMutexName(const ProgramProfile& profile);

// The main window of a running instance of this program: class "UiForm",
// captioned with the program's window caption; null when there is none.
HWND FindInstanceWindow(const ProgramProfile& profile);

// Claims the program's single-instance mutex. mutexOut receives its handle
// (null when it could not be created); the first instance keeps it open for
// its whole life, since the mutex exists only while a handle on it is open.
// Returns the running instance's main window when another process held the
// mutex already, waiting up to waitMs for that window while the other
// instance may still be starting; returns null when this process is the
// first instance (also when no such window showed up in time).
HWND FindRunningInstance(const ProgramProfile& profile, HANDLE& mutexOut, unsigned waitMs = 5000);

// The program's claim on being its first instance, held for the process's
// life: a first instance keeps it until it ends; a second start asks it for
// the running instance's window and hands its arguments over.
class SingleInstance {
public:
    explicit SingleInstance(const ProgramProfile& profile, unsigned waitMs = 5000);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The main window of the instance that was running already; null in the first instance.
    HWND runningInstanceWindow() const { return running_; }

private:
    HANDLE mutex_ = nullptr;
    HWND running_ = nullptr;
};

// The second start's hand-over: resolves the arguments (relative paths
// against this process's current folder, short names into long ones), posts
// the restore request to the running instance, executes one macro per path
// on the program's DDE service (each after the previous one was accepted)
// and brings the running instance's window to the foreground. The caller then
// ends the process.
void HandOverToRunningInstance(HWND running, const ProgramProfile& profile, const std::vector<std::string>& args);
